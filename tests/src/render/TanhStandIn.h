#pragma once

#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"

#include <cmath>

namespace Pyravin::RenderTest
{

/** A model-shaped stand-in for the render tool's tests: a mono tanh waveshaper with a DC blocker whose "Gain"
    parameter sets the drive (1 to 50 times), so its harmonic content rises with Gain as an amplifier's does.
   A reported latency lets the tests see how the renderer adds it to the oversampler's. */
class TanhStandIn : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    static constexpr float reportedLatency = 4.0f;

    explicit TanhStandIn(float sampleRate)
        : ProgrammableSpecializedAudioProcessor<double>("Tanh", 1, 1, 1, sampleRate)
    {
        registerParameter(0, "Gain", 0.5f, Range<float>{0.0f, 1.0f});
        reloadProgram();
    }

    void onParameterValueChange(int index, float value) override
    {
        if (index == 0)
            drive = 1.0 + 49.0 * static_cast<double>(value) * static_cast<double>(value);
    }

protected:
    void onProcessMono(const double* in, double* out, int n) override
    {
        // The shaper, then a one-pole DC blocker at 10 Hz: an odd curve still turns an asymmetric waveform
        // into some DC, which an amplifier's coupling capacitors remove.
        const double pole = std::exp(-2.0 * 3.141592653589793 * 10.0 / getSampleRate());
        for (int i = 0; i < n; ++i)
        {
            const double shaped = 0.5 * std::tanh(drive * in[i]);
            blocked = shaped - lastShaped + pole * blocked;
            lastShaped = shaped;
            out[i] = blocked;
        }
    }

    void onMemoryReset() override { lastShaped = blocked = 0.0; }

    float onLatencyRequested() const override { return reportedLatency; }

private:
    double drive = 1.0;
    double lastShaped = 0.0;
    double blocked = 0.0;
};

/** A linear stand-in: the input scaled by its "Level" parameter. */
class LevelStandIn : public ProgrammableSpecializedAudioProcessor<double>
{
public:
    explicit LevelStandIn(float sampleRate)
        : ProgrammableSpecializedAudioProcessor<double>("Level", 1, 1, 1, sampleRate)
    {
        registerParameter(0, "Level", 1.0f, Range<float>{0.0f, 1.0f});
        reloadProgram();
    }

    void onParameterValueChange(int index, float value) override
    {
        if (index == 0)
            level = value;
    }

protected:
    void onProcessMono(const double* in, double* out, int n) override
    {
        for (int i = 0; i < n; ++i)
            out[i] = level * in[i];
    }

private:
    double level = 1.0;
};

} // namespace Pyravin::RenderTest
