#pragma once

#include "pyravin_core/services/Result.h"

#include <cstdint>

namespace Pyravin
{

/**
 * Root of every audio processor: the sample rate and the block size, with a veto hook before a change and
 * two changed hooks after it (new value; previous and new value), and the three operations on the signal
 * memory (filter states, delay lines, envelopes) that derived classes implement in hooks.
 *
 * The setters run while the processor is being configured, never concurrently with its processing.
 */
class AudioComponent
{
public:
    explicit AudioComponent(float sampleRate) noexcept : sampleRate(sampleRate) {}
    virtual ~AudioComponent() = default;

    AudioComponent(const AudioComponent&) = delete;
    AudioComponent& operator=(const AudioComponent&) = delete;

    /** Does nothing when the rate equals the stored one (a NaN never does); the veto hook may refuse. */
    virtual void setSampleRate(float newSampleRate);

    /** The largest number of samples the owner passes in one processing call. */
    virtual void setBlockSize(int newBlockSize);

    virtual void resetMemory() { onMemoryReset(); }

    /** Copies the signal memory of another instance of the same concrete class into this one. */
    virtual void copyMemory(const AudioComponent& source) { onMemoryCopy(source); }

    /** Copies what a crossfade from the source needs; a plain copy unless the class says otherwise. */
    virtual void copyMemoryForCrossfade(const AudioComponent& source) { onMemoryCopyForCrossfade(source); }

    float getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }

protected:
    virtual Result onSampleRateChangeRequested(float newSampleRate);
    virtual Result onBlockSizeChangeRequested(int newBlockSize);
    virtual void onSampleRateChange(float /*newSampleRate*/) {}
    virtual void onSampleRateChange(float /*previousSampleRate*/, float /*newSampleRate*/) {}
    virtual void onBlockSizeChange(int /*newBlockSize*/) {}
    virtual void onBlockSizeChange(int /*previousBlockSize*/, int /*newBlockSize*/) {}
    virtual void onMemoryReset() {}
    virtual void onMemoryCopy(const AudioComponent& /*source*/) {}
    virtual void onMemoryCopyForCrossfade(const AudioComponent& source) { onMemoryCopy(source); }

private:
    float sampleRate;
    int32_t blockSize = 0;
};

} // namespace Pyravin
