#pragma once

#include "pyravin_audio/processors/SpecializedAudioProcessor.h"
#include "pyravin_core/containers/OwnedPointersArray.h"
#include "pyravin_core/containers/Uncopyable.h"
#include "pyravin_core/math/FiniteSamples.h"
#include "pyravin_dsp/oversampling/PolyphaseOversampler.h"

#include <algorithm>

namespace Pyravin
{

/**
 * Runs the processors it owns at 2, 4 or 8 times its own sample rate through the polyphase half-band stages
 * of PolyphaseOversampler. Processor 0 takes mono and the left channel, processor 1 the right channel. Rate,
 * block size, memory resets, tempo and time information are passed on to them at the oversampled rate; the
 * latency is that of the stages plus processor 0's, in samples of the wrapper's own rate.
 *
 * The owner constructs it, inserts the processors, sets their rate (sampleRate x factor), chooses the factor
 * and sets a block size before processing blocks of at most that size; configuration runs between blocks.
 *
 * No NaN or infinity enters a stage's memory: a non-finite input sample enters as 0, and a processor whose
 * oversampled output holds one has it replaced by 0 and its memory reset before the down stages see it. The
 * checks run once per block over the buffers, outside the processors' own loops.
 */
template <typename T, InstructionSet Set>
class PolyphaseIIROversamplerWrapper : public SpecializedAudioProcessor<T>, private Uncopyable
{
public:
    using Oversampler = PolyphaseOversampler<T, Set>;

    PolyphaseIIROversamplerWrapper(const Array<PolyphaseIIRPrototype<T>>& prototypes, float sampleRate)
        : SpecializedAudioProcessor<T>(2, 2, sampleRate), oversampler(prototypes)
    {
    }

    ~PolyphaseIIROversamplerWrapper() override = default;

    /** 2^stageCount; the owner clamps its choice of factor to it. */
    int getMaximumFactor() const noexcept { return oversampler.getMaximumFactor(); }
    int getOversamplingFactor() const noexcept { return oversampler.getOversamplingFactor(); }

    /** The wrapped processors, deleted with the wrapper; the owner fills it through insertLast. */
    OwnedPointersArray<AudioProcessor>& getProcessors() noexcept { return processors; }
    Oversampler& getOversampler() noexcept { return oversampler; }

    /** A new factor resets the stages (not the wrapped processors) and gives the processors the new rate
        and, once a block size is set, the new block size. The factor in force changes nothing. */
    void setOversamplingFactor(int factor)
    {
        if (!oversampler.setOversamplingFactor(factor))
            return;
        const int applied = oversampler.getOversamplingFactor();
        for (int i = 0; i < processors.size(); ++i)
            if (AudioProcessor* processor = processors[i])
            {
                processor->setSampleRate(this->getSampleRate() * static_cast<float>(applied));
                if (this->getBlockSize() > 0)
                    processor->setBlockSize(this->getBlockSize() * applied);
            }
    }

protected:
    using SpecializedAudioProcessor<T>::onSampleRateChange;
    using SpecializedAudioProcessor<T>::onBlockSizeChange;
    using SpecializedAudioProcessor<T>::onProcessMono;
    using SpecializedAudioProcessor<T>::onProcessStereo;

    void onSampleRateChange(float newSampleRate) override
    {
        for (int i = 0; i < processors.size(); ++i)
            if (AudioProcessor* processor = processors[i])
                processor->setSampleRate(static_cast<float>(factor()) * newSampleRate);
    }

    void onBlockSizeChange(int newBlockSize) override
    {
        oversampler.prepare(newBlockSize);
        for (int i = 0; i < processors.size(); ++i)
            if (AudioProcessor* processor = processors[i])
                processor->setBlockSize(newBlockSize * factor());
    }

    void onMemoryReset() override
    {
        oversampler.resetMemory();
        for (int i = 0; i < processors.size(); ++i)
            if (AudioProcessor* processor = processors[i])
                processor->resetMemory();
    }

    float onLatencyRequested() const override
    {
        float latency = oversampler.getLatency();
        if (processors.size() > 0 && processors[0] != nullptr)
            latency += processors[0]->getLatency() / static_cast<float>(factor());
        return latency;
    }

    void onBpmChange(float bpm) override
    {
        for (int i = 0; i < processors.size(); ++i)
            if (AudioProcessor* processor = processors[i])
                processor->setBpm(bpm);
    }

    void onTimeInfoChange(const TimeInfo* info) override
    {
        for (int i = 0; i < processors.size(); ++i)
            if (AudioProcessor* processor = processors[i])
                processor->setTimeInfo(info);
    }

    void onProcessMono(const T* in, T* out, int n) override
    {
        AudioProcessor* processor = processors.size() > 0 ? processors[0] : nullptr;
        if (processor == nullptr)
        {
            std::fill(out, out + n, T(0));
            return;
        }
        const T* source = finiteInput(in, out, n);
        oversampler.processMono(source, out, n,
                                [processor](const T* x, T* y, int m)
                                {
                                    processor->processMono(x, y, m);
                                    if (replaceNonFiniteByZero(y, m))
                                        processor->resetMemory();
                                });
    }

    void onProcessStereo(const T* inL, const T* inR, T* outL, T* outR, int n) override
    {
        AudioProcessor* left = processors.size() > 0 ? processors[0] : nullptr;
        AudioProcessor* right = processors.size() > 1 ? processors[1] : nullptr;
        if (left == nullptr || right == nullptr)
        {
            std::fill(outL, outL + n, T(0));
            std::fill(outR, outR + n, T(0));
            return;
        }
        const T* sourceL = finiteInput(inL, outL, n);
        const T* sourceR = finiteInput(inR, outR, n);
        oversampler.processStereo(sourceL, sourceR, outL, outR, n,
                                  [left, right](const T* xL, const T* xR, T* yL, T* yR, int m)
                                  {
                                      left->processMono(xL, yL, m);
                                      right->processMono(xR, yR, m);
                                      if (replaceNonFiniteByZero(yL, m))
                                          left->resetMemory();
                                      if (replaceNonFiniteByZero(yR, m))
                                          right->resetMemory();
                                  });
    }

private:
    /** The input itself when it is finite, else a copy in out (the output buffer, which the stages may share
        with the input) with every non-finite sample replaced by 0. */
    static const T* finiteInput(const T* in, T* out, int n) noexcept
    {
        if (allFinite(in, n))
            return in;
        if (in != out)
            std::copy(in, in + n, out);
        replaceNonFiniteByZero(out, n);
        return out;
    }

    int factor() const noexcept { return oversampler.getOversamplingFactor(); }

    Oversampler oversampler;
    OwnedPointersArray<AudioProcessor> processors;
};

} // namespace Pyravin
