#pragma once

#include "pyravin_audio/cabinet/IRCabinetProcessor.h"

#include <atomic>
#include <cstring>

namespace Pyravin
{

/**
 * Two cabinet channels with a pan between them: mono runs the first channel; mono-to-stereo splits the
 * first channel's output into left x (1 - panning) and right x panning; stereo runs the first channel on the
 * left and the second on the right input, then pans the same way; stereo-to-dual-mono runs both without
 * the pan. Mono-to-dual-mono keeps the framework's routine.
 */
template <typename T, InstructionSet IS>
class IRCabinetDualChannelProcessor : public SpecializedAudioProcessor<T>
{
public:
    using Channel = IRCabinetProcessor<T, IS>;

    explicit IRCabinetDualChannelProcessor(float sampleRate)
        : SpecializedAudioProcessor<T>(2, 2, sampleRate), channels{Channel(44100.0f), Channel(44100.0f)}
    {
        for (Channel& channel : channels)
            channel.setSampleRate(sampleRate);
    }

    Channel& getChannel(int index) noexcept { return channels[index]; }
    const Channel& getChannel(int index) const noexcept { return channels[index]; }

    /** Share of the right output, 0 (all left) .. 1 (all right). */
    void setPanning(float value) noexcept { panning.store(value, std::memory_order_relaxed); }
    float getPanning() const noexcept { return panning.load(std::memory_order_relaxed); }

protected:
    using SpecializedAudioProcessor<T>::onSampleRateChange;
    using SpecializedAudioProcessor<T>::onBlockSizeChange;
    using SpecializedAudioProcessor<T>::onProcessMono;
    using SpecializedAudioProcessor<T>::onProcessMonoToStereo;
    using SpecializedAudioProcessor<T>::onProcessStereo;
    using SpecializedAudioProcessor<T>::onProcessStereoToDualMono;

    void onSampleRateChange(float rate) override
    {
        for (Channel& channel : channels)
            channel.setSampleRate(rate);
    }

    void onBlockSizeChange(int blockSize) override
    {
        for (Channel& channel : channels)
            channel.setBlockSize(blockSize);
    }

    void onMemoryReset() override
    {
        for (Channel& channel : channels)
            channel.resetMemory();
    }

    void onProcessMono(const float* in, float* out, int numSamples) override
    {
        channels[0].processMono(in, out, numSamples);
    }

    void onProcessMonoToStereo(const float* in, float* outLeft, float* outRight, int numSamples) override
    {
        channels[0].processMono(in, outLeft, numSamples);
        if (numSamples > 0)
            std::memcpy(outRight, outLeft, static_cast<size_t>(numSamples) * sizeof(float));
        pan(outLeft, outRight, numSamples);
    }

    void onProcessStereo(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                         int numSamples) override
    {
        channels[0].processMono(inLeft, outLeft, numSamples);
        channels[1].processMono(inRight, outRight, numSamples);
        pan(outLeft, outRight, numSamples);
    }

    void onProcessStereoToDualMono(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                   int numSamples) override
    {
        channels[0].processMono(inLeft, outLeft, numSamples);
        channels[1].processMono(inRight, outRight, numSamples);
    }

private:
    void pan(float* left, float* right, int numSamples) const noexcept
    {
        const float p = panning.load(std::memory_order_relaxed);
        for (int i = 0; i < numSamples; ++i)
        {
            left[i] *= 1.0f - p;
            right[i] *= p;
        }
    }

    Channel channels[2];
    std::atomic<float> panning{0.0f};
};

} // namespace Pyravin
