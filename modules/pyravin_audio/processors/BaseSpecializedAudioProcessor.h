#pragma once

#include "pyravin_audio/processors/AudioProcessor.h"
#include "pyravin_core/memory/AlignedVector.h"

#include <bit>
#include <type_traits>
#include <vector>

namespace Pyravin
{

/**
 * A processor computing in sample type T (float or double) with one scratch buffer of T per input and per
 * output channel: 16-byte aligned, sized to the next power of two of the block size, zero-filled when made.
 * The scratch only grows, and only from setBlockSize and the channel-count hooks, which run while the
 * processor is not processing; processing calls use it as it is.
 */
template <typename T>
class BaseSpecializedAudioProcessor : public AudioProcessor
{
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>, "samples are float or double");

public:
    using SampleType = T;

    BaseSpecializedAudioProcessor(int numInputChannels, int numOutputChannels, float sampleRate)
        : AudioProcessor(numInputChannels, numOutputChannels, sampleRate),
          inputScratch(static_cast<size_t>(numInputChannels > 0 ? numInputChannels : 0)),
          outputScratch(static_cast<size_t>(numOutputChannels > 0 ? numOutputChannels : 0))
    {
    }

    ~BaseSpecializedAudioProcessor() override = default;

    /** Grows the scratch to the next power of two of the size first (sizes below 1 are ignored entirely),
        then the component's change protocol with the size itself. */
    void setBlockSize(int newBlockSize) override
    {
        if (newBlockSize < 1)
            return;
        const int needed = static_cast<int>(std::bit_ceil(static_cast<unsigned>(newBlockSize)));
        if (needed > capacity)
        {
            for (auto& buffer : inputScratch)
                buffer = freshBuffer(needed);
            for (auto& buffer : outputScratch)
                buffer = freshBuffer(needed);
            capacity = needed;
        }
        AudioProcessor::setBlockSize(newBlockSize);
    }

    /** Samples in every scratch buffer; 0 before the first block size. */
    int getScratchCapacity() const noexcept { return capacity; }
    int getNumAllocatedInputScratch() const noexcept { return static_cast<int>(inputScratch.size()); }
    int getNumAllocatedOutputScratch() const noexcept { return static_cast<int>(outputScratch.size()); }

    T* getInputScratch(int channel) noexcept { return inputScratch[static_cast<size_t>(channel)].getData(); }
    T* getOutputScratch(int channel) noexcept
    {
        return outputScratch[static_cast<size_t>(channel)].getData();
    }

protected:
    void onNumInputChannelsChange(int count) override { grow(inputScratch, count); }
    void onNumOutputChannelsChange(int count) override { grow(outputScratch, count); }

private:
    static Vector<T> freshBuffer(int samples)
    {
        Vector<T> buffer;
        buffer.resize(samples);
        return buffer;
    }

    void grow(std::vector<Vector<T>>& scratch, int count)
    {
        const size_t previous = scratch.size();
        if (count <= 0 || static_cast<size_t>(count) <= previous)
            return;
        scratch.resize(static_cast<size_t>(count));
        if (capacity > 0)
            for (size_t i = previous; i < scratch.size(); ++i)
                scratch[i] = freshBuffer(capacity);
    }

    std::vector<Vector<T>> inputScratch;
    std::vector<Vector<T>> outputScratch;
    int capacity = 0;
};

} // namespace Pyravin
