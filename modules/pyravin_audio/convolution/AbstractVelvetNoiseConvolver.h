#pragma once

#include <cstdint>

namespace Pyravin
{

/**
 * Settings of a velvet-noise kernel (Järveläinen and Karjalainen, "Reverberation modeling using velvet
 * noise", 2007): one pulse of +1 or -1 at a random position in every cell of a regular grid of
 * fs / density samples, normalised and shaped by an exponential decay. The owner writes the settings and
 * calls onParametersUpdate; implementations build the kernel and hand it to the audio thread.
 */
template <typename T>
class AbstractVelvetNoiseConvolver
{
public:
    virtual ~AbstractVelvetNoiseConvolver() = default;

    /** Stores the rate and rebuilds the kernel: its length in milliseconds stays. */
    virtual void setSampleRate(float rate)
    {
        sampleRate = rate;
        onParametersUpdate();
    }
    virtual void setBlockSize(int blockSize) = 0;
    virtual void resetMemory() = 0;
    virtual void onParametersUpdate() = 0;

    float sampleRate = 44100.0f;
    /** Pulses per second. */
    int32_t density = 16000;
    float lengthMs = 400.0f;
    /** Time constant of the envelope as a fraction of the kernel length. */
    float decay = 0.23f;
    /** Seed of the position generator; the sign generator uses seed + 1. */
    int32_t seed = 1;
};

} // namespace Pyravin
