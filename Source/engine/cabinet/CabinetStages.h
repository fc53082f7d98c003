#pragma once

#include "devices/SpeakerReactiveLoad.h"
#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "pyravin_core/services/Result.h"
#include "pyravin_core/text/String.h"

#include <algorithm>
#include <cstdint>

/**
 * The cabinet stage of the chain in its pass-through form: processors with the parameter and metadata layout
 * of the built-in microphone-position cabinet and of the one-slot user impulse-response stage, which copy
 * their input. They hold the chain's cabinet settings (so that a preset keeps them) until the convolving
 * cabinets replace them, and the user impulse-response stage already checks the paths it is given.
 */
class PassThroughCabinet : public Pyravin::ProgrammableSpecializedAudioProcessor<float>
{
public:
    /** Parameters the chain sets: 1 to 4 microphone X, Y, Z and angle, 5 resonance, 6 high-pass, 19 low-pass,
        21 phase, 22 level. */
    static constexpr int numParameters = 23;

    PassThroughCabinet(const Pyravin::String& name, float sampleRate, int parameterCount = numParameters)
        : Pyravin::ProgrammableSpecializedAudioProcessor<float>(name, parameterCount, 2, 2, sampleRate)
    {
    }

protected:
    using Pyravin::ProgrammableSpecializedAudioProcessor<float>::onProcessMono;
    using Pyravin::ProgrammableSpecializedAudioProcessor<float>::onProcessStereo;

    void onProcessMono(const float* in, float* out, int n) override { copy(in, out, n); }
    void onProcessStereo(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                         int n) override
    {
        copy(inLeft, outLeft, n);
        copy(inRight, outRight, n);
    }

    static void copy(const float* in, float* out, int n) noexcept
    {
        if (in != out)
            std::copy(in, in + n, out);
    }
};

/**
 * The cabinet library as the chain sees it: cabinets by name, their loading, their loudspeaker load and the
 * hand-over of a loaded cabinet's impulse-response grid to the two built-in cabinets of one cabinet slot. The
 * empty library holds no cabinet, so every model name gives the transparent cabinet and the default load.
 */
class KavaroCabinetLibrary
{
public:
    virtual ~KavaroCabinetLibrary() = default;
    virtual bool containsCabinet(const Pyravin::String&) const { return false; }
    virtual int getCabinetIndex(const Pyravin::String&) const { return -1; }
    virtual Pyravin::Result loadCabinet(int) { return Pyravin::Result(false, "KO", 0); }
    virtual Pyravin::SpeakerReactiveLoad getSpeakerLoad(int) const;
    /** Gives both processors the grid of cabinet index, or the transparent grid for -1. */
    virtual void applyCabinet(int, PassThroughCabinet&, PassThroughCabinet&) {}

    /** The load of the transparent cabinet, which every cabinet that cannot be used falls back to. */
    static Pyravin::SpeakerReactiveLoad getDefaultSpeakerLoad() noexcept
    {
        return {0.0, 4.0, 0.001, 0.001, 0.001, 14382.0, 0.0105, 1e-12, 1e-12, 1e-12, 1e-12};
    }
};
