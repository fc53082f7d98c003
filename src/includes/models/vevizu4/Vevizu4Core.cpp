/*
 * Runs one cabinet voice: a kernel-based cabinet, then optional late reflections, then three peak
 * filters in series. Parameter changes arrive in onParameterValueChange, which passes each one to
 * the stage it belongs to. Peak designs and the reflections switch are first kept on the setting
 * side, then copied into a spare Stages object and published as a whole by publishStages.
 * onProcessMono acquires one such set at the start of a block and uses it to the end, so a block
 * never mixes two sets of coefficients. Panning is outside that set and crosses over as a single
 * atomic.
 */
#include "models/vevizu4/Vevizu4Core.h"

#include <algorithm>
#include <cmath>

namespace Pyravin
{

namespace
{
// One row of the parameter table. The default is a place within start..end, not a value in the
// parameter's units: on a linear scale 0.5 of 40..4000 is 2020, and 0.045 of 0.1..20 is 0.9955, so
// a peak starts with a Q close to 1.
struct ParameterSpec
{
    int index;
    const char* name;
    float start, end;
    float defaultValue; // normalised
    ScaleType scaleType;
    float curve;
};

// clang-format off
constexpr ParameterSpec parameterSpecs[] = {
    // index name                 range              default  curve
    {0,  "Status",           0.0f,    1.0f,      1.0f,   ScaleType::Linear, 0.0f},
    {1,  "X",               -1.0f,    1.0f,      0.5f,   ScaleType::Linear, 0.0f},
    {2,  "Y",               -1.0f,    1.0f,      0.5f,   ScaleType::Linear, 0.0f},
    {3,  "Z",                0.0f,    1.0f,      0.0f,   ScaleType::Linear, 0.0f},
    {4,  "W",                0.0f,    1.0f,      0.0f,   ScaleType::Linear, 0.0f},
    {5,  "Resonance",        0.0f,    1.0f,      0.0f,   ScaleType::Linear, 0.0f},
    {6,  "HPF",             10.0f,  400.0f,      0.0f,   ScaleType::Linear, 0.0f},
    {7,  "Peak 1 Status",    0.0f,    1.0f,      1.0f,   ScaleType::Linear, 0.0f},
    {8,  "Peak 1 Freq",     40.0f, 4000.0f,      0.5f,   ScaleType::Linear, 0.0f},
    {9,  "Peak 1 Gain",    -18.0f,   18.0f,      0.5f,   ScaleType::Linear, 0.0f},
    {10, "Peak 1 Q",         0.1f,   20.0f,      0.045f, ScaleType::Linear, 0.0f},
    {11, "Peak 2 Status",    0.0f,    1.0f,      1.0f,   ScaleType::Linear, 0.0f},
    {12, "Peak 2 Freq",   1000.0f, 10000.0f,     0.5f,   ScaleType::Linear, 0.0f},
    {13, "Peak 2 Gain",    -18.0f,   18.0f,      0.5f,   ScaleType::Linear, 0.0f},
    {14, "Peak 2 Q",         0.1f,   20.0f,      0.045f, ScaleType::Linear, 0.0f},
    {15, "Peak 3 Status",    0.0f,    1.0f,      1.0f,   ScaleType::Linear, 0.0f},
    {16, "Peak 3 Freq",   4000.0f, 22000.0f,     0.5f,   ScaleType::Linear, 0.0f},
    {17, "Peak 3 Gain",    -18.0f,   18.0f,      0.5f,   ScaleType::Linear, 0.0f},
    {18, "Peak 3 Q",         0.1f,   20.0f,      0.045f, ScaleType::Linear, 0.0f},
    {19, "LPF",           6000.0f, 22050.0f,     1.0f,   ScaleType::Linear, 0.0f},
    {20, "Delay",            0.0f,   20.0f,      0.0f,   ScaleType::Taper,  9.0f},
    {21, "Phase",            0.0f,    1.0f,      0.0f,   ScaleType::Linear, 0.0f},
    {22, "Level",          -18.0f,   18.0f,      0.5f,   ScaleType::Linear, 0.0f},
    {23, "Panning",          0.0f,    1.0f,      0.5f,   ScaleType::Linear, 0.0f},
    {24, "Late Reflections", 0.0f,    1.0f,      0.0f,   ScaleType::Linear, 0.0f},
};
// clang-format on

float decibelsToGain(float db) noexcept
{
    // Dividing by 20 makes this an amplitude gain: 18 dB gives about 7.94 and 0 dB gives exactly
    // 1, the value publishStages compares against to find unused peaks.
    return std::pow(10.0f, db * 0.05f);
}

bool isOn(float normalised) noexcept
{
    return normalised >= 0.5f; // NaN: off
}
} // namespace

Vevizu4Core::Vevizu4Core(const IRHandler* grid, float sampleRate)
    : ProgrammableSpecializedAudioProcessor<float>(String("Vevizu4 Core"), numParameters, 1, 2, sampleRate),
      radialCabinet(grid, sampleRate, areaSize, 0.0f, 0.0f),
      lateReflections(String("Vevizu4 Late Reflections"), sampleRate)
{
    // Any later peak change recalculates a whole design from its fields, so each design gets its
    // rate, type and starting shape before parameters are registered and the program is loaded.
    for (VicanekFilter<float>& peak : peakDesigns)
    {
        peak.sampleRate = sampleRate;
        peak.frequency = 1000.0f;
        peak.Q = 0.70710677f;
        peak.type = VicanekFilter<float>::peaking;
        peak.updateCoefficients();
    }
    auto& reflections = lateReflections.getConvolver();
    reflections.density = 16000;
    reflections.lengthMs = 400.0f;
    reflections.decay = 0.23f;
    reflections.seed = 1;
    reflections.onParametersUpdate();

    registerParameters(*this);
    reloadProgram();
}

void Vevizu4Core::registerParameters(ProgrammableComponent& component)
{
    for (const ParameterSpec& spec : parameterSpecs)
    {
        const Range<float> range{spec.start, spec.end, spec.scaleType, spec.curve, 0.0f, true, true};
        component.registerParameter(spec.index, String(spec.name), spec.defaultValue, range);
    }
}

// Maps -1..1 on both axes to 0..areaSize: x = 0.5 gives 300 and y = 0.5 gives 100. It writes the
// two coordinates and nothing more; the caller has to call refreshState for the move to take
// effect.
void Vevizu4Core::setPosition(float x, float y)
{
    // The area's centre is (200, 200); Y grows downwards in the area and upwards on the control.
    const float originX = 0.0f, originY = 0.0f;
    radialCabinet.positionX = (2.0f * originX + (x + 1.0f) * areaSize) * 0.5f;
    radialCabinet.positionY = ((y - 1.0f) * areaSize - 2.0f * originY) * -0.5f;
}

// Each of the four stores comes back through onParameterValueChange, where movingMicrophone holds
// back the refresh. Without the flag a single move would refresh the cabinet at every coordinate,
// three times at a position nobody asked for.
void Vevizu4Core::setMicrophone(float x, float y, float z, float w)
{
    movingMicrophone = true;
    setParameterValue(xParameter, x);
    setParameterValue(yParameter, y);
    setParameterValue(zParameter, z);
    setParameterValue(wParameter, w);
    movingMicrophone = false;
    radialCabinet.refreshState();
}

void Vevizu4Core::onParameterValueChange(int index, float value)
{
    // value is the normalised setting, while r is the same setting in the parameter's own units. r
    // is read from the store, so the store must already hold the new value when this is called.
    const float r = getParameterValueInRange(index);
    auto& channel = radialCabinet.getChannel();
    switch (index)
    {
    case statusParameter:
        setProcessingMode(isOn(value) ? ProcessingMode::Process : ProcessingMode::Bypass);
        return;
    case xParameter:
    case yParameter:
    case zParameter:
    case wParameter:
        // Both X and Y come from the store, so the position never mixes an old and a new coordinate.
        setPosition(getParameterValueInRange(xParameter), getParameterValueInRange(yParameter));
        radialCabinet.z = getParameterValue(zParameter);
        radialCabinet.w = getParameterValue(wParameter);
        if (!movingMicrophone)
            radialCabinet.refreshState();
        return;
    case resonanceParameter:
        channel.setResonanceAmount(value);
        return;
    case hpfParameter:
        channel.setHighPass(r, 1.0f);
        return;
    case lpfParameter:
        channel.setLowPass(r, 1.0f);
        return;
    case delayParameter:
        channel.setDelayInMillis(r);
        return;
    case phaseParameter:
        channel.setPhaseInverted(isOn(value));
        return;
    case levelParameter:
        channel.setOutputLevel(decibelsToGain(r));
        return;
    case panningParameter:
        panning.store(value, std::memory_order_relaxed);
        return;
    case lateReflectionsParameter:
        // The full control setting gives a wet level of 0.5. At exactly 0 the stage is switched
        // off as well, so it costs nothing in onProcessMono.
        lateReflections.setParameterValue(VelvetNoiseReverbProcessor<float>::wetLevelParameter, 0.5f * value);
        lateReflectionsOn = value > 0.0f;
        publishStages();
        return;
    default:
        break;
    }
    // What is left are the peaks, four consecutive indexes each. Index 13 gives (13 - 7) / 4 = 1
    // and (13 - 7) % 4 = 2, the gain of the second peak.
    if (index < firstPeakParameter || index >= firstPeakParameter + 4 * numPeaks)
        return;
    VicanekFilter<float>& peak = peakDesigns[(index - firstPeakParameter) / 4];
    switch ((index - firstPeakParameter) % 4)
    {
    case 0:
        // Switching a peak off sets its mix to 0 and leaves gain and Q alone, so the settings
        // return when it is switched on again.
        peak.mix = isOn(value) ? 1.0f : 0.0f;
        break;
    case 1:
        peak.frequency = r;
        break;
    case 2:
        peak.gain = decibelsToGain(r);
        break;
    default:
        peak.Q = r;
        break;
    }
    peak.updateCoefficients();
    publishStages();
}

void Vevizu4Core::publishStages()
{
    // Every field of the spare is written here, so nothing depends on what it held before.
    Stages& next = stages.getSpare();
    next.peaks = false;
    for (int k = 0; k < numPeaks; ++k)
    {
        const VicanekFilter<float>& design = peakDesigns[k];
        next.peak[k] = PeakCoefficients{design.b0, design.b1, design.b2, design.a1, design.a2, design.mix};
        // One peak with a gain other than 1 switches on the whole series, even if that peak's mix
        // is 0.
        next.peaks = next.peaks || !(design.gain == 1.0f); // a NaN gain counts as a change too
    }
    next.lateReflections = lateReflectionsOn;
    peakFiltersOn = next.peaks;
    stages.publish();
}

void Vevizu4Core::processPeakFilters(const Stages& active, float* buffer, int numSamples) noexcept
{
    for (int k = 0; k < numPeaks; ++k)
    {
        const PeakCoefficients& c = active.peak[k];
        // The memory is worked on as a local copy and written back after the block, so the next
        // block continues where this one ended.
        PeakMemory m = peakMemories[k];
        const double mix = c.mix;
        for (int i = 0; i < numSamples; ++i)
        {
            const double x = buffer[i];
            const double y = c.b0 * x + (c.b1 * m.x1 + c.b2 * m.x2) - c.a1 * m.y1 - c.a2 * m.y2;
            // The blend goes to the buffer, but the memory below keeps the unblended x and y. The
            // recursion therefore does not depend on the mix, and the next section reads the
            // blended result.
            buffer[i] = static_cast<float>((1.0 - mix) * x + mix * y);
            m.x2 = m.x1;
            m.x1 = x;
            m.y2 = m.y1;
            m.y1 = y;
        }
        peakMemories[k] = m;
    }
}

void Vevizu4Core::onProcessMono(const float* in, float* out, int numSamples)
{
    const Stages& active = stages.acquire();
    radialCabinet.processMono(in, out, numSamples);
    if (active.lateReflections)
        lateReflections.processMono(out, out, numSamples);
    if (active.peaks && numSamples > 0)
        processPeakFilters(active, out, numSamples);
}

void Vevizu4Core::onProcessMonoToStereo(const float* in, float* outLeft, float* outRight, int numSamples)
{
    // The left output first serves as the mono buffer. In the loop the right sample must be taken
    // before the left one is scaled, and the two outputs must be different buffers. The gains add
    // up to 1: panning 0.75 gives 0.25 left and 0.75 right.
    onProcessMono(in, outLeft, numSamples);
    const float right = panning.load(std::memory_order_relaxed);
    const float left = 1.0f - right;
    for (int i = 0; i < numSamples; ++i)
    {
        outRight[i] = outLeft[i] * right;
        outLeft[i] *= left;
    }
}

void Vevizu4Core::onSampleRateChange(float newSampleRate)
{
    radialCabinet.setSampleRate(newSampleRate);
    lateReflections.setSampleRate(newSampleRate);
    // Peak coefficients depend on the rate, so all three are recalculated and then published
    // together in one set.
    for (VicanekFilter<float>& peak : peakDesigns)
    {
        peak.sampleRate = newSampleRate;
        peak.updateCoefficients();
    }
    publishStages();
}

void Vevizu4Core::onBlockSizeChange(int newBlockSize)
{
    radialCabinet.setBlockSize(newBlockSize);
    lateReflections.setBlockSize(newBlockSize);
}

void Vevizu4Core::onMemoryReset()
{
    radialCabinet.resetMemory();
    lateReflections.resetMemory();
    // Clears the signal history of the peaks; their coefficients stay as published.
    for (PeakMemory& memory : peakMemories)
        memory = PeakMemory{};
}

} // namespace Pyravin
