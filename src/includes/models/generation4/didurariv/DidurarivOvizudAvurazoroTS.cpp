#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTS.h"

#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTapers.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTriodeModels.h"
#include "pyravin_core/platform/ProcessorFeatures.h"
#include "pyravin_core/platform/TargetSections.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define PYRAVIN_TS_AVX512 1
#endif

namespace Pyravin
{

namespace
{
constexpr double gainLegResistor = 4700.0;
constexpr double gainLegCapacitor = 47e-9;
constexpr double feedbackCapacitor = 51e-12;
constexpr double baseGainResistor = 51000.0;
constexpr double driveGainResistor = 500000.0;
constexpr double dcBlockerCutoffHz = 15.915494309189533; // 100 rad/s
constexpr float glideThreshold = 0.001f;
constexpr float glideCoefficient = 0.01f;

struct ParameterRow
{
    const char* name;
    float defaultValue;
};
constexpr ParameterRow parameterRows[DidurarivOvizudAvurazoroTS::numParameters] = {
    {"Status", 1.0f}, {"Drive", 0.0f}, {"Tone", 0.5f}, {"Level", 0.5f}};

AutoPointer<ParametricIIRFilter<double, 4, 3>> makeToneLevelCircuit(float sampleRate)
{
    return AutoPointer<ParametricIIRFilter<double, 4, 3>>(
        new DidurarivOvizudAvurazoroTSToneLevelCircuit(0.0, sampleRate));
}
} // namespace

DidurarivOvizudAvurazoroTS::DidurarivOvizudAvurazoroTS(const String& name, float sampleRate)
    : ProgrammableSpecializedAudioProcessor<double>(name, numParameters, 1, 1, sampleRate),
      inputBuffer(sampleRate),
      clippingStage(DidurarivOvizudAvurazoroTSDiodeModels::shockleyModel, baseGainResistor, gainLegResistor,
                    gainLegCapacitor, feedbackCapacitor, sampleRate),
      toneLevelSmoother(makeToneLevelCircuit(sampleRate), glideThreshold, glideCoefficient),
      outputBuffer(sampleRate), dcBlocker(dcBlockerCutoffHz, sampleRate)
{
    dcBlocker.setMemory(bias, 0.0, true);
    const Range<float> normalised{0.0f, 1.0f, ScaleType::Linear, 0.0f, 0.0f, true, true};
    for (int index = 0; index < numParameters; ++index)
        registerParameter(index, String(parameterRows[index].name), parameterRows[index].defaultValue,
                          normalised);
    reloadProgram();
    takeOverControls();
}

double DidurarivOvizudAvurazoroTS::gainResistorOf(float drive) noexcept
{
    return baseGainResistor +
           driveGainResistor * static_cast<double>(DidurarivOvizudAvurazoroTapers::twoSegment(drive));
}

void DidurarivOvizudAvurazoroTS::onParameterValueChange(int index, float value)
{
    switch (index)
    {
    case statusParameter:
        setProcessingMode(value >= 0.5f ? ProcessingMode::Process : ProcessingMode::Bypass);
        return;
    case driveParameter:
        stagedGainResistor.store(gainResistorOf(value), std::memory_order_relaxed);
        break;
    case toneParameter:
        stagedTone.store(value, std::memory_order_relaxed);
        break;
    case levelParameter:
        stagedLevel.store(value, std::memory_order_relaxed);
        break;
    default:
        return;
    }
    stagedVersion.fetch_add(1, std::memory_order_release);
}

void DidurarivOvizudAvurazoroTS::takeOverControls() noexcept
{
    const uint32_t version = stagedVersion.load(std::memory_order_acquire);
    if (version == takenVersion)
        return;
    takenVersion = version;
    const double resistor = stagedGainResistor.load(std::memory_order_relaxed);
    if (resistor != gainResistor)
    {
        gainResistor = resistor;
        clippingStage.setGainResistor(resistor);
    }
    const float tone = stagedTone.load(std::memory_order_relaxed);
    const float level = stagedLevel.load(std::memory_order_relaxed);
    if (tone != toneLevelSmoother.targets[0] || level != toneLevelSmoother.targets[1] ||
        !toneLevelSmoother.active)
    {
        toneLevelSmoother.targets[0] = tone;
        toneLevelSmoother.targets[1] = level;
        toneLevelSmoother.active = true;
    }
}

void DidurarivOvizudAvurazoroTS::onSampleRateChange(float newSampleRate)
{
    inputBuffer.setSampleRate(newSampleRate);
    outputBuffer.setSampleRate(newSampleRate);
    clippingStage.setSampleRate(newSampleRate);
    toneLevelSmoother.setSampleRate(newSampleRate);
    dcBlocker.setSampleRate(newSampleRate);
}

void DidurarivOvizudAvurazoroTS::onMemoryReset()
{
    inputBuffer.resetMemory();
    clippingStage.resetMemory();
    toneLevelSmoother.resetMemory();
    outputBuffer.resetMemory();
    dcBlocker.setMemory(bias, 0.0, true);
}

void DidurarivOvizudAvurazoroTS::onProcessMono(const double* input, double* output, int numSamples)
{
    takeOverControls();
#if PYRAVIN_TS_AVX512
    if (loopForm == LoopForm::best && ProcessorFeatures::hasAvx512VL())
    {
        processPartsWide(input, output, numSamples);
        return;
    }
#endif
    processPartsBaseline(input, output, numSamples);
}

[[gnu::always_inline]] inline void
DidurarivOvizudAvurazoroTS::processParts(const double* input, double* output, int numSamples) noexcept
{
    // The block in parts. While the clipping stage solves one part, the input buffer and the DC blocker
    // prepare the next part's samples, and the tone and level network and the output buffer shape the part
    // before it, whose clipped samples are final: three recurrences that do not wait for each other, whose
    // work then overlaps. The first part is prepared and the last one shaped on their own, so the parts
    // start short and grow (16, 32, then 64 samples; a part at most twice the one before it), and the
    // preparation runs two samples to the stage's one while the next part is the longer.
    // Every state the loop carries is a local, so that it stays in registers instead of going through
    // memory from sample to sample; the members take it back after the block (and around the rare sample
    // a member function solves).
    auto& network = *toneLevelSmoother.getFilter();
    constexpr int order = DidurarivOvizudAvurazoroTSToneLevelCircuit::order;
    double* const networkMemory = network.structure.getStateData();
    double tone[order];
    std::copy(networkMemory, networkMemory + order, tone);
    auto inputState = inputBuffer.getState();
    auto outputState = outputBuffer.getState();
    double dcInput = dcBlocker.getX1(), dcOutput = dcBlocker.getY1();
    const double dcGain = dcBlocker.getK();

    int next = 0; // the next sample to shape
    const auto shapeNext = [&]() __attribute__((always_inline))
    {
        // While the controls glide, through the smoother; settled, the network's own recurrence directly.
        double shaped;
        if (toneLevelSmoother.active) [[unlikely]]
        {
            std::copy(tone, tone + order, networkMemory);
            shaped = toneLevelSmoother.process(output[next]);
            std::copy(networkMemory, networkMemory + order, tone);
        }
        else
        {
            shaped = network.structure.template step<order>(output[next], network.digitalA, network.digitalB,
                                                            tone);
        }
        double buffered;
        if (!outputBuffer.processClosedForm(outputState, shaped + bias, buffered)) [[unlikely]]
        {
            outputBuffer.setState(outputState);
            buffered = outputBuffer.processByNewton(shaped + bias);
            outputState = outputBuffer.getState();
        }
        output[next] = buffered;
        ++next;
    };
    const auto prepare = [&](double x) __attribute__((always_inline))
    {
        double buffered;
        if (!inputBuffer.processClosedForm(inputState, x, buffered)) [[unlikely]]
        {
            inputBuffer.setState(inputState);
            buffered = inputBuffer.processByNewton(x);
            inputState = inputBuffer.getState();
        }
        return DCFilter::step(buffered, dcInput, dcOutput, dcGain);
    };
    constexpr int firstPart = 16, part = 64;
    double prepared[2][part]; // the part being solved and the next
    int first = 0, length = std::min(firstPart, numSamples);
    for (int j = 0; j < length; ++j)
        prepared[0][j] = prepare(input[j]);
    for (int index = 0; first < numSamples; index ^= 1)
    {
        const int nextFirst = first + length;
        const int nextLength = std::min(std::min(2 * length, part), numSamples - nextFirst);
        const double* const now = prepared[index];
        double* const upcoming = prepared[index ^ 1];
        const double* const upcomingInput = input + nextFirst;
        if (nextLength > length)
            clippingStage.processFrom<false>(
                [&, first ](int j) __attribute__((always_inline)) {
                    if (next < first)
                        shapeNext();
                    if (2 * j < nextLength)
                        upcoming[2 * j] = prepare(upcomingInput[2 * j]);
                    if (2 * j + 1 < nextLength)
                        upcoming[2 * j + 1] = prepare(upcomingInput[2 * j + 1]);
                    return now[j];
                },
                output + first, length);
        else
            clippingStage.processFrom<false>(
                [&, first ](int j) __attribute__((always_inline)) {
                    if (next < first)
                        shapeNext();
                    if (j < nextLength)
                        upcoming[j] = prepare(upcomingInput[j]);
                    return now[j];
                },
                output + first, length);
        first = nextFirst;
        length = nextLength;
    }
    while (next < numSamples)
        shapeNext();

    std::copy(tone, tone + order, networkMemory);
    inputBuffer.setState(inputState);
    outputBuffer.setState(outputState);
    dcBlocker.setMemory(dcInput, dcOutput, false);
}

// The loop's many states and coefficients outnumber the baseline's 16 vector registers; the spilled ones
// would go through memory from sample to sample. Pairing scalars into vectors only lengthens their paths.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("no-tree-slp-vectorize")
#endif
void DidurarivOvizudAvurazoroTS::processPartsBaseline(const double* input, double* output,
                                                      int numSamples) noexcept
{
    processParts(input, output, numSamples);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

#if PYRAVIN_TS_AVX512
// The same loop with AVX-512's 32 registers, where every state stays in one (no fused multiply-adds, so
// the samples are the baseline's bits).
PYRAVIN_BEGIN_AVX512VL_SECTION
#pragma GCC optimize("no-tree-slp-vectorize")
void DidurarivOvizudAvurazoroTS::processPartsWide(const double* input, double* output,
                                                  int numSamples) noexcept
{
    processParts(input, output, numSamples);
}
PYRAVIN_END_AVX512VL_SECTION
#endif

} // namespace Pyravin
