#pragma once

#include "pyravin_audio/processors/SpecializedAudioProcessor.h"
#include "pyravin_audio/processors/TemporaryBufferHolder.h"

#include <algorithm>
#include <atomic>

namespace Pyravin
{

/**
 * Feeds one input to NumBranches processors in parallel and returns the gain-weighted sum of their outputs.
 *
 * While every gain is non-zero all branches run into work buffers and are summed (the internal routines);
 * otherwise only the solo branch runs, straight into the outputs, and is scaled by its gain, while the other
 * branches keep their state. The solo branch is the first one with a non-zero gain; when every gain is zero
 * it stays what it was, and its output is scaled to silence. Branches, gains and the routine choice are each
 * replaced by one store, so they may change while blocks run. Branch processors are not owned.
 */
template <typename T, int NumBranches>
class SpecializedAudioProcessorSplitterMerger : public SpecializedAudioProcessor<T>
{
    static_assert(NumBranches >= 2);

public:
    SpecializedAudioProcessorSplitterMerger(int numInputChannels, int numOutputChannels, float sampleRate)
        : SpecializedAudioProcessor<T>(numInputChannels, numOutputChannels, sampleRate)
    {
        for (auto& gain : gains)
            gain.store(0.5f);
        chooseRoutines();
    }

    /** Passes the splitter's settings on to the processor, then puts it into the branch. */
    void setBranchProcessor(int branch, AudioProcessor* processor)
    {
        if (this->getSampleRate() > 0.0f)
            processor->setSampleRate(this->getSampleRate());
        if (this->getBlockSize() > 0)
            processor->setBlockSize(this->getBlockSize());
        if (this->getBpm() > 0.0f)
            processor->setBpm(this->getBpm());
        branches[branch].store(processor, std::memory_order_release);
    }

    /** Gains are taken as they come: a negative gain inverts the branch, a NaN counts as non-zero. */
    void setBranchGain(int branch, float gain)
    {
        gains[branch].store(gain, std::memory_order_relaxed);
        chooseRoutines();
    }

    AudioProcessor* getBranchProcessor(int branch) const noexcept { return branches[branch].load(); }
    float getBranchGain(int branch) const noexcept { return gains[branch].load(); }
    bool isSolo() const noexcept { return solo.load(); }
    int getSoloBranch() const noexcept { return soloBranch.load(); }
    int getTemporaryBufferCapacity() const noexcept { return buffers.getCapacity(); }

protected:
    void onSampleRateChange(float rate) override
    {
        for (auto& branch : branches)
            branch.load()->setSampleRate(rate);
    }

    void onBlockSizeChange(int size) override
    {
        buffers.setBlockSize(size);
        for (auto& branch : branches)
            branch.load()->setBlockSize(size);
    }

    void onMemoryReset() override
    {
        for (auto& branch : branches)
            branch.load()->resetMemory();
    }

    void onBpmChange(float bpm) override
    {
        for (auto& branch : branches)
            branch.load()->setBpm(bpm);
    }

    float onLatencyRequested() const override { return branches[0].load()->getLatency(); }

    using SpecializedAudioProcessor<T>::onProcessMono;
    using SpecializedAudioProcessor<T>::onProcessMonoToDualMono;
    using SpecializedAudioProcessor<T>::onProcessMonoToStereo;
    using SpecializedAudioProcessor<T>::onProcessStereo;
    using SpecializedAudioProcessor<T>::onProcessStereoToDualMono;

    void onProcessMono(const T* in, T* out, int numSamples) override
    {
        render(
            1, [&](AudioProcessor* branch, T* left, T*) { branch->processMono(in, left, numSamples); }, out,
            out, numSamples);
    }

    void onProcessMonoToDualMono(const T* in, T* outLeft, T* outRight, int numSamples) override
    {
        render(
            2,
            [&](AudioProcessor* branch, T* left, T* right)
            { branch->processMonoToDualMono(in, left, right, numSamples); },
            outLeft, outRight, numSamples);
    }

    void onProcessMonoToStereo(const T* in, T* outLeft, T* outRight, int numSamples) override
    {
        render(
            2,
            [&](AudioProcessor* branch, T* left, T* right)
            { branch->processMonoToStereo(in, left, right, numSamples); },
            outLeft, outRight, numSamples);
    }

    void onProcessStereo(const T* inLeft, const T* inRight, T* outLeft, T* outRight, int numSamples) override
    {
        render(
            2,
            [&](AudioProcessor* branch, T* left, T* right)
            { branch->processStereo(inLeft, inRight, left, right, numSamples); },
            outLeft, outRight, numSamples);
    }

    void onProcessStereoToDualMono(const T* inLeft, const T* inRight, T* outLeft, T* outRight,
                                   int numSamples) override
    {
        render(
            2,
            [&](AudioProcessor* branch, T* left, T* right)
            { branch->processStereoToDualMono(inLeft, inRight, left, right, numSamples); },
            outLeft, outRight, numSamples);
    }

private:
    /** Internal exactly when every gain is non-zero; otherwise solo on the first non-zero gain, if any. */
    void chooseRoutines() noexcept
    {
        int firstActive = -1;
        bool everyGainSet = true;
        for (int branch = 0; branch < NumBranches; ++branch)
        {
            const bool set = gains[branch].load(std::memory_order_relaxed) != 0.0f;
            if (set && firstActive < 0)
                firstActive = branch;
            everyGainSet = everyGainSet && set;
        }
        if (firstActive >= 0)
            soloBranch.store(firstActive);
        solo.store(!everyGainSet);
    }

    // The solo routine renders one branch into the outputs and scales them. The internal routine renders
    // every branch from the same inputs into work buffers before any output is written, so the outputs may
    // be the input buffers.
    template <typename RenderBranch>
    void render(int numOutputs, RenderBranch&& renderBranch, T* outLeft, T* outRight, int numSamples) noexcept
    {
        T* outputs[2] = {outLeft, outRight};
        if (solo.load())
        {
            const int branch = soloBranch.load();
            renderBranch(branches[branch].load(std::memory_order_acquire), outLeft, outRight);
            const T gain = static_cast<T>(gains[branch].load(std::memory_order_relaxed));
            for (int channel = 0; channel < numOutputs; ++channel)
                scale(outputs[channel], gain, numSamples);
            return;
        }

        T* sum[2] = {buffers.getBuffer(2), buffers.getBuffer(3)};
        T* part[2] = {buffers.getBuffer(0), buffers.getBuffer(1)};
        renderBranch(branches[0].load(std::memory_order_acquire), sum[0], sum[1]);
        const T firstGain = static_cast<T>(gains[0].load(std::memory_order_relaxed));
        for (int channel = 0; channel < numOutputs; ++channel)
            scale(sum[channel], firstGain, numSamples);
        for (int branch = 1; branch < NumBranches; ++branch)
        {
            renderBranch(branches[branch].load(std::memory_order_acquire), part[0], part[1]);
            const T gain = static_cast<T>(gains[branch].load(std::memory_order_relaxed));
            for (int channel = 0; channel < numOutputs; ++channel)
                addScaled(sum[channel], part[channel], gain, numSamples);
        }
        for (int channel = 0; channel < numOutputs; ++channel)
            std::copy(sum[channel], sum[channel] + numSamples, outputs[channel]);
    }

    static void scale(T* samples, T gain, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            samples[i] *= gain;
    }

    static void addScaled(T* destination, const T* source, T gain, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            destination[i] += gain * source[i];
    }

    std::atomic<AudioProcessor*> branches[NumBranches] = {};
    std::atomic<float> gains[NumBranches];
    std::atomic<int> soloBranch{0};
    std::atomic<bool> solo{false};
    TemporaryBufferHolder<T, 4> buffers;
};

} // namespace Pyravin
