#pragma once

#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"

#include <algorithm>

/**
 * The tuner and noise-gate stages of the application's front end in their pass-through form: processors with
 * the parameter layout the application drives ("Status", "Mute", "Sensitivity"; "Status", "Threshold",
 * "Attack", "Decay") that copy their input, the tuner muting it while it is on and muted. The pitch detector
 * and the gate replace them.
 */
class PassThroughStage : public Pyravin::ProgrammableSpecializedAudioProcessor<double>
{
public:
    PassThroughStage(const Pyravin::String& name, int numParameters, float sampleRate)
        : Pyravin::ProgrammableSpecializedAudioProcessor<double>(name, numParameters, 2, 2, sampleRate)
    {
    }

protected:
    virtual bool isMuted() const noexcept { return false; }

    using Pyravin::ProgrammableSpecializedAudioProcessor<double>::onProcessMono;
    using Pyravin::ProgrammableSpecializedAudioProcessor<double>::onProcessStereo;

    void onProcessMono(const double* in, double* out, int n) override { pass(in, out, n); }
    void onProcessStereo(const double* inLeft, const double* inRight, double* outLeft, double* outRight,
                         int n) override
    {
        pass(inLeft, outLeft, n);
        pass(inRight, outRight, n);
    }

private:
    void pass(const double* in, double* out, int n) const noexcept
    {
        if (isMuted())
            std::fill(out, out + n, 0.0);
        else if (in != out)
            std::copy(in, in + n, out);
    }
};

class PassThroughTuner : public PassThroughStage
{
public:
    PassThroughTuner(const Pyravin::String& name, float sampleRate) : PassThroughStage(name, 3, sampleRate)
    {
        registerParameter(0, "Status", 0.0f, Pyravin::Range<float>{});
        registerParameter(1, "Mute", 0.0f, Pyravin::Range<float>{});
        registerParameter(2, "Sensitivity", 0.5f, Pyravin::Range<float>{});
    }

protected:
    bool isMuted() const noexcept override
    {
        return getParameterValue(0) >= 0.5f && getParameterValue(1) >= 0.5f;
    }
};

class PassThroughNoiseGate : public PassThroughStage
{
public:
    PassThroughNoiseGate(const Pyravin::String& name, float sampleRate)
        : PassThroughStage(name, 4, sampleRate)
    {
        registerParameter(0, "Status", 0.0f, Pyravin::Range<float>{});
        registerParameter(1, "Threshold", 0.4f, Pyravin::Range<float>{-90.0f, 0.0f});
        registerParameter(2, "Attack", 0.1f, Pyravin::Range<float>{0.01f, 50.0f});
        registerParameter(3, "Decay", 0.25f, Pyravin::Range<float>{1.0f, 200.0f});
    }
};
