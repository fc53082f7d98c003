/*
 * Turns normalised control values into gains and engine settings, and runs audio through a pair of
 * plate engines between an input and an output gain. A value change becomes a processing mode, a
 * stored gain or a published engine setting. The three process callbacks first take what was
 * published, then scale the input into the output buffers, let the crossfader work there in place,
 * and scale the result. Switching off, by the effect's own switch or the master's, either starts a
 * temporary tail or asks for a memory clear at the next block.
 */
#include "models/reverb/PlateReverb.h"

#include <cmath>

namespace Pyravin
{

namespace
{
struct ParameterSpec
{
    const char* name;
    float start;
    float end;
    // A position from 0 to 1 within start to end, not a value in their unit: 0.5 on the input
    // level's -18 to 18 means 0 dB.
    float defaultValue;
    int engineId;
};

// Rows are looked up by Parameter value, so their order must match the enum. A new enum entry
// without a row still compiles, but leaves a null name and engine id 0 instead of -1.
constexpr ParameterSpec parameterSpecs[PlateReverb::numParameters] = {
    {"Status", 0.0f, 1.0f, 1.0f, -1},
    {"Input Level", -18.0f, 18.0f, 0.5f, -1},
    {"Output Level", -18.0f, 18.0f, 0.5f, -1},
    {"Dry Level", 0.0f, 1.0f, 1.0f, GriesingerPlateReverb<double>::dryLevelId},
    {"Wet Level", 0.0f, 1.0f, 0.5f, GriesingerPlateReverb<double>::wetLevelId},
    {"Pre Delay", 5.0f, 200.0f, 0.0f, GriesingerPlateReverb<double>::preDelayId},
    {"Early Reflections", 0.0f, 1.0f, 0.0f, GriesingerPlateReverb<double>::earlyReflectionsLevelId},
    {"Damping", 0.0f, 1.0f, 0.5f, GriesingerPlateReverb<double>::dampingId},
    {"Density", 0.0f, 1.0f, 0.7f, GriesingerPlateReverb<double>::decayDiffusionId},
    {"Time", 0.45f, 0.75f, 0.5f, GriesingerPlateReverb<double>::decayId},
    {"Modulation Depth", 0.0f, 1.0f, 0.0f, GriesingerPlateReverb<double>::modulationDepthId},
    {"Modulation Rate", 0.0f, 1.0f, 0.0f, GriesingerPlateReverb<double>::modulationRateId},
    {"HPF Frequency", 10.0f, 1000.0f, 0.0f, GriesingerPlateReverb<double>::highPassFrequencyId},
    {"LPF Frequency", 100.0f, 22050.0f, 1.0f, GriesingerPlateReverb<double>::lowPassFrequencyId},
    {"Tail Spillover", 0.0f, 1.0f, 0.0f, -1},
};

/** 10^(dB / 20) in single precision, as the level controls have always computed it. */
double gainOfDecibels(float dB) noexcept
{
    // 0 dB gives 1, 18 dB gives about 7.94 and -18 dB about 0.126.
    return static_cast<double>(std::pow(10.0f, 0.05f * dB));
}

// The buffers may be the same one: a sample is read before its own slot is written.
void scale(const double* in, double* out, double gain, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = in[i] * gain;
}
} // namespace

PlateReverb::PlateReverb(const String& name, float sampleRate)
    : ProgrammableSpecializedAudioProcessor<double>(name, numParameters, 2, 2, sampleRate),
      // Both engines start at the processor's rate: a later change to the same rate is no change at all.
      crossfader(new Engine(Engine::Properties(), sampleRate), new Engine(Engine::Properties(), sampleRate),
                 500.0f, ScaleType::Taper)
{
    // The tail length and the mode that follows it are set before any parameter is registered, so
    // they are in place when a hook first asks for TemporaryTail.
    setTemporaryProcessingModeSettings(tailMillis, ProcessingMode::Bypass, false);
    for (int i = 0; i < numParameters; ++i)
    {
        const ParameterSpec& spec = parameterSpecs[i];
        registerParameter(i, String(spec.name), spec.defaultValue,
                          Range<float>{spec.start, spec.end, ScaleType::Linear, 0.0f, 0.0f, true, true});
    }
    reloadProgram();
    // Settings published up to here reach the engines now instead of waiting for the first block.
    takePendingChanges();
}

// An index outside the table gives the same -1 as a parameter without an engine setting, so
// callers can't tell the two apart.
int PlateReverb::engineIdOf(int parameter) noexcept
{
    return parameter >= 0 && parameter < numParameters ? parameterSpecs[parameter].engineId : -1;
}

void PlateReverb::onParameterValueChange(int index, float value)
{
    // This bound also keeps the table lookup below in range, as "Tail Spillover" is the last
    // parameter.
    if (index < 0 || index >= tailSpilloverParameter)
        return; // "Tail Spillover" is read when the effect is switched off
    const Range<float>& range = getParameterRange(index);
    // With the linear range, "Time" at 0.5 becomes 0.45 + 0.5 * 0.3 = 0.6.
    const float x = range.toReal(value);
    switch (index)
    {
    case statusParameter:
        if (value >= 0.5f)
            setProcessingMode(ProcessingMode::Process);
        else if (isOn(tailSpilloverParameter))
            setProcessingMode(ProcessingMode::TemporaryTail);
        else
        {
            // Without the clear, what the engines still hold would sound again when the effect is
            // switched back on.
            setProcessingMode(ProcessingMode::Bypass);
            requestMemoryClear();
        }
        break;
    case inputLevelParameter:
        inputLevelGain.store(gainOfDecibels(x), std::memory_order_relaxed);
        break;
    case outputLevelParameter:
        outputLevelGain.store(gainOfDecibels(x), std::memory_order_relaxed);
        break;
    default:
        // The cases above and the early return take out the rows with engine id -1, so a real
        // engine id is published here. A new parameter handled by the model needs its own case.
        pendingSettings.publish(parameterSpecs[index].engineId, static_cast<double>(x));
        break;
    }
}

void PlateReverb::takePendingChanges() noexcept
{
    // Reading and lowering the flag in one step keeps a request that arrives during the reset for
    // the next block. The acquire pairs with the release in requestMemoryClear().
    if (clearRequested.exchange(false, std::memory_order_acquire))
        crossfader.resetMemory();
    // The values were floats before they were published, so narrowing them back loses nothing.
    pendingSettings.take([this](int id, double value)
                         { crossfader.setParameter(id, static_cast<float>(value)); });
}

void PlateReverb::onSampleRateChange(float newSampleRate)
{
    // Settings made before the change are in force at the old rate first; the engines then carry their
    // coefficients and lengths over to the new rate.
    takePendingChanges();
    crossfader.setSampleRate(newSampleRate);
}

void PlateReverb::onBlockSizeChange(int newBlockSize)
{
    crossfader.setBlockSize(newBlockSize);
}

void PlateReverb::onMemoryReset()
{
    // The reset below does the work of a waiting request, which would otherwise clear the engines
    // a second time at the next block.
    clearRequested.store(false, std::memory_order_relaxed);
    crossfader.resetMemory();
}

void PlateReverb::onMasterProcessingModeAboutToChange(ProcessingMode::Value mode, bool immediate)
{
    if (mode != ProcessingMode::Bypass)
        return;
    // An immediate change leaves no time for a tail, so it takes the clearing path even with
    // spillover on.
    if (isOn(tailSpilloverParameter) && !immediate)
        setProcessingMode(ProcessingMode::TemporaryTail);
    else
        requestMemoryClear();
}

void PlateReverb::onMasterProcessingModeChange(ProcessingMode::Value mode)
{
    // A tail started by the master switch leaves the own mode at TemporaryTail or, once it has rung out, at
    // Bypass; when the section comes back the effect follows its own switch again.
    if (mode == ProcessingMode::Process && isOn(statusParameter))
        setProcessingMode(ProcessingMode::Process);
}

// The dry level is an engine setting, so the input and output gains act on the dry signal as well
// as on the reverb.
void PlateReverb::onProcessMono(const double* in, double* out, int numSamples)
{
    takePendingChanges();
    scale(in, out, getInputLevelGain(), numSamples);
    crossfader.process(out, out, numSamples);
    scale(out, out, getOutputLevelGain(), numSamples);
}

void PlateReverb::onProcessMonoToStereo(const double* in, double* outLeft, double* outRight, int numSamples)
{
    takePendingChanges();
    scale(in, outLeft, getInputLevelGain(), numSamples);
    // The left output serves as both the engine's input and its left result; the right one is
    // first written here, so it can be scaled only afterwards.
    crossfader.process(outLeft, outLeft, outRight, numSamples);
    const double gain = getOutputLevelGain();
    scale(outLeft, outLeft, gain, numSamples);
    scale(outRight, outRight, gain, numSamples);
}

void PlateReverb::onProcessStereo(const double* inLeft, const double* inRight, double* outLeft,
                                  double* outRight, int numSamples)
{
    takePendingChanges();
    // Each gain is loaded once per block, so a change from another thread can't give the two
    // channels different levels.
    const double inputGain = getInputLevelGain();
    scale(inLeft, outLeft, inputGain, numSamples);
    scale(inRight, outRight, inputGain, numSamples);
    crossfader.process(outLeft, outRight, outLeft, outRight, numSamples);
    const double gain = getOutputLevelGain();
    scale(outLeft, outLeft, gain, numSamples);
    scale(outRight, outRight, gain, numSamples);
}

} // namespace Pyravin
