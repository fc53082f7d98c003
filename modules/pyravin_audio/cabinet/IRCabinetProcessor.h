#pragma once

#include "pyravin_audio/convolution/FFTConvolver.h"
#include "pyravin_audio/crossfade/DelayMixer.h"
#include "pyravin_audio/crossfade/ProcessorCrossfader.h"
#include "pyravin_audio/processors/SpecializedAudioProcessor.h"
#include "pyravin_core/containers/AutoPointer.h"
#include "pyravin_core/containers/ObjectAllocator.h"
#include "pyravin_core/threads/ConcurrentObject.h"
#include "pyravin_dsp/factorizer/FilterFactorizerWrapper.h"
#include "pyravin_dsp/filters/SpeakerResonanceFilter.h"
#include "pyravin_dsp/filters/VicanekFilter.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <vector>

namespace Pyravin
{

/**
 * One mono cabinet channel: a blend with a speaker-resonance filter (fourth-order loudspeaker model run as
 * factorized sections), a crossfaded delay, the input level, the FFT convolution with the cabinet impulse
 * response, a matched second-order high-pass and low-pass (Vicanek) run in double precision, and the output
 * level.
 *
 * Thread hand-over: kernels and filter coefficients are built on the thread that sets them and published
 * through triple buffers, which never give the writer back the instance the audio thread runs; the audio
 * thread adopts the latest of each at the start of its next block. Levels and the resonance amount are
 * atomics read once per block. The writer keeps the kernel it published last, so a block-size change
 * repartitions the newest kernel even before the audio thread has adopted it.
 */
template <typename T, InstructionSet IS>
class IRCabinetProcessor : public SpecializedAudioProcessor<T>
{
    static_assert(std::is_same_v<T, float>, "the cabinet channel works on float samples");

public:
    using Convolver = FFTConvolver<float, IS>;
    using ResonanceFilter = IIRFilter<float, 4, TDFII, BilinearTransform>;
    using ResonanceWrapper = FilterFactorizerWrapper<float, ResonanceFilter, 4>;
    using DelayCrossfader = ProcessorCrossfader<DelayMixer<float>, float>;

    static constexpr float kernelThreshold = 1e-6f;
    /** Delays are reserved up to this length, so that a change never allocates on the audio thread. */
    static constexpr float maxDelayMillis = 50.0f;

    explicit IRCabinetProcessor(float sampleRate)
        : SpecializedAudioProcessor<T>(1, 1, sampleRate),
          resonanceFilter(
              AutoPointer<ResonanceFilter, ObjectAllocator>(new SpeakerResonanceFilter<float>(sampleRate)),
              ResonanceWrapper::AssociateFF, ResonanceWrapper::SortAscending,
              ResonanceWrapper::TransferMemory, ResonanceWrapper::LinearCrossfade, 1000.0f, false),
          delay(makeDelayMixer(sampleRate), makeDelayMixer(sampleRate), 10.0f, ScaleType::Linear),
          kernel(Convolver::dirac, Convolver::dirac + Convolver::diracLength)
    {
        delay.addCrossfadedParameter(DelayMixer<float>::DelayMillis);
        delay.addCrossfadedParameter(DelayMixer<float>::DelaySamples);
        delay.setParameter(DelayMixer<float>::Mix, 0.0f);
        setupFilter(highPassDesign, VicanekFilter<float>::highPass, 10.0f, sampleRate);
        setupFilter(lowPassDesign, VicanekFilter<float>::lowPass, 22000.0f, sampleRate);
        highPass = highPassDesign;
        lowPass = lowPassDesign;
        resonanceBuffer.resize(512);
    }

    /** Publishes a convolver for a copy of the kernel (trailing samples below 1e-6 dropped, at least 64
        kept), partitioned for the current block size. The audio thread switches at its next block. */
    void setKernel(const float* samples, int length)
    {
        kernel.assign(samples, samples + std::max(length, 0));
        publishKernel(kernelThreshold);
    }

    /** Publishes the 64-sample unit impulse (output = input). */
    void setDiracKernel()
    {
        kernel.assign(Convolver::dirac, Convolver::dirac + Convolver::diracLength);
        publishKernel(0.0f);
    }

    /** 0 switches the delay off (dry signal) and keeps its length; any other value makes the stage output
        the input delayed by ceil(ms x rate / 1000) samples, crossfaded over 10 ms unless crossfading is off
        (then at once). */
    void setDelayInMillis(float ms)
    {
        if (ms == 0.0f)
        {
            delay.setParameter(DelayMixer<float>::Mix, 0.0f);
            return;
        }
        delay.setParameter(DelayMixer<float>::Mix, 1.0f);
        if (delayCrossfading)
        {
            delay.setParameter(DelayMixer<float>::DelayMillis, ms);
            return;
        }
        delay.getActive().setParameter(DelayMixer<float>::DelayMillis, ms);
        delay.getStandby().setParameter(DelayMixer<float>::DelayMillis, ms);
    }

    /** Forgets the convolver's stored input as well as its overlap, so that the next output builds up from
        silence (a memory reset keeps the stored input). For the thread that processes, or while nothing
        processes; allocates nothing. */
    void clearConvolverHistory() noexcept { convolvers.getCurrent().clearState(); }

    /** Off: delay changes apply at once (for copies that are never processed concurrently). */
    void setDelayCrossfading(bool shouldCrossfade) noexcept { delayCrossfading = shouldCrossfade; }

    /** High-pass corner and dry/wet mix: out = (1 - mix) x + mix filtered(x). */
    void setHighPass(float frequencyHz, float mix)
    {
        updateFilter(highPassDesign, highPassCoefficients, frequencyHz, mix);
    }
    void setLowPass(float frequencyHz, float mix)
    {
        updateFilter(lowPassDesign, lowPassCoefficients, frequencyHz, mix);
    }

    /** Linear, before the convolution; its sign is the polarity. */
    void setInputLevel(float level) noexcept { inputLevel.store(level, std::memory_order_relaxed); }
    void setOutputLevel(float level) noexcept { outputLevel.store(level, std::memory_order_relaxed); }
    /** Share of the resonance-filtered signal, 0 (dry) .. 1. */
    void setResonanceAmount(float amount) noexcept
    {
        resonanceAmount.store(amount, std::memory_order_relaxed);
    }
    /** Flips the polarity flag and, when it changes, the sign of the input level. */
    void setPhaseInverted(bool inverted) noexcept
    {
        if (phaseInverted.exchange(inverted) != inverted)
            inputLevel.store(-inputLevel.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }

    float getInputLevel() const noexcept { return inputLevel.load(std::memory_order_relaxed); }
    float getOutputLevel() const noexcept { return outputLevel.load(std::memory_order_relaxed); }
    float getResonanceAmount() const noexcept { return resonanceAmount.load(std::memory_order_relaxed); }
    bool isPhaseInverted() const noexcept { return phaseInverted.load(); }
    const VicanekFilter<float>& getHighPassDesign() const noexcept { return highPassDesign; }
    const VicanekFilter<float>& getLowPassDesign() const noexcept { return lowPassDesign; }
    /** The kernel of the last publication (writer side), before trimming. */
    const std::vector<float>& getKernel() const noexcept { return kernel; }
    /** The block size the published convolvers are partitioned for. */
    int getConvolverBlockSize() const noexcept { return convolverBlockSize; }
    int getResonanceBufferCapacity() const noexcept { return static_cast<int>(resonanceBuffer.size()); }
    DelayCrossfader& getDelay() noexcept { return delay; }

protected:
    using SpecializedAudioProcessor<T>::onSampleRateChange;
    using SpecializedAudioProcessor<T>::onBlockSizeChange;
    using SpecializedAudioProcessor<T>::onProcessMono;

    void onSampleRateChange(float rate) override
    {
        highPassDesign.sampleRate = rate;
        lowPassDesign.sampleRate = rate;
        updateFilter(highPassDesign, highPassCoefficients, highPassDesign.frequency, highPassDesign.mix);
        updateFilter(lowPassDesign, lowPassCoefficients, lowPassDesign.frequency, lowPassDesign.mix);
        resonanceFilter.setSampleRate(rate);
        delay.setSampleRate(rate);
    }

    void onBlockSizeChange(int blockSize) override
    {
        convolverBlockSize = std::max(blockSize, 1);
        publishKernel(kernelThreshold);
        const auto p = static_cast<size_t>(std::bit_ceil(static_cast<unsigned>(convolverBlockSize)));
        if (resonanceBuffer.size() < p)
            resonanceBuffer.assign(p, 0.0f);
        delay.setBlockSize(convolverBlockSize);
    }

    void onMemoryReset() override
    {
        resonanceFilter.resetMemory();
        convolvers.getCurrent().clearOverlap();
        delay.resetMemory();
        highPass.resetMemory();
        lowPass.resetMemory();
    }

    void onProcessMono(const float* in, float* out, int numSamples) override
    {
        Convolver& convolver = convolvers.acquire();
        adoptCoefficients(highPassCoefficients, highPass);
        adoptCoefficients(lowPassCoefficients, lowPass);
        const float amount = resonanceAmount.load(std::memory_order_relaxed);
        const float level = inputLevel.load(std::memory_order_relaxed);
        const float gain = outputLevel.load(std::memory_order_relaxed);
        const int capacity = static_cast<int>(resonanceBuffer.size());
        int offset = 0;
        do
        {
            const int n = std::min(numSamples - offset, capacity);
            float* resonance = resonanceBuffer.data();
            resonanceFilter.process(in + offset, resonance, std::max(n, 0));
            float* y = out + offset;
            const float* x = in + offset;
            for (int i = 0; i < n; ++i)
                y[i] = x[i] * (1.0f - amount) + resonance[i] * amount;
            delay.process(y, y, std::max(n, 0));
            for (int i = 0; i < n; ++i)
                y[i] *= level;
            convolver.process(y, y, n);
            // Both filters with their memories in locals over the block: the same steps as their process().
            typename VicanekFilter<float>::Running high(highPass), low(lowPass);
            for (int i = 0; i < n; ++i)
                y[i] = low.process(high.process(y[i])) * gain;
            high.storeTo(highPass);
            low.storeTo(lowPass);
            offset += std::max(n, 0);
        } while (offset < numSamples);
    }

private:
    /** The designed coefficients of one filter, as the audio thread takes them over. */
    struct FilterCoefficients
    {
        double a1 = 0, a2 = 0, b0 = 1, b1 = 0, b2 = 0;
        float mix = 1.0f;
    };

    static DelayMixer<float>* makeDelayMixer(float sampleRate)
    {
        const int samples = static_cast<int>(std::floor(sampleRate / 100.0f));
        auto* mixer = new DelayMixer<float>(samples, sampleRate);
        mixer->reserveDelayMillis(maxDelayMillis);
        return mixer;
    }

    static void setupFilter(VicanekFilter<float>& filter, int32_t type, float frequency, float sampleRate)
    {
        filter.type = type;
        filter.sampleRate = sampleRate;
        filter.frequency = frequency;
        filter.Q = 0.70710677f;
        filter.updateCoefficients();
    }

    void updateFilter(VicanekFilter<float>& design, ConcurrentObject<FilterCoefficients>& exchange,
                      float frequency, float mix)
    {
        design.frequency = frequency;
        design.mix = mix;
        design.updateCoefficients();
        exchange.publish(
            FilterCoefficients{design.a1, design.a2, design.b0, design.b1, design.b2, design.mix});
    }

    static void adoptCoefficients(ConcurrentObject<FilterCoefficients>& exchange,
                                  VicanekFilter<float>& filter) noexcept
    {
        if (!exchange.hasNewState())
            return;
        const FilterCoefficients& c = exchange.acquire();
        filter.a1 = c.a1;
        filter.a2 = c.a2;
        filter.b0 = c.b0;
        filter.b1 = c.b1;
        filter.b2 = c.b2;
        filter.mix = c.mix;
    }

    void publishKernel(float threshold)
    {
        convolvers.getSpare() =
            Convolver(kernel.data(), static_cast<int>(kernel.size()), convolverBlockSize, threshold);
        convolvers.publish();
    }

    ResonanceWrapper resonanceFilter;
    ConcurrentObject<Convolver> convolvers;
    VicanekFilter<float> highPass;
    VicanekFilter<float> lowPass;
    DelayCrossfader delay;
    std::atomic<float> inputLevel{1.0f};
    std::atomic<float> outputLevel{1.0f};
    std::atomic<float> resonanceAmount{0.0f};
    std::atomic<bool> phaseInverted{false};
    std::vector<float> resonanceBuffer;

    // Writer side.
    std::vector<float> kernel;
    int convolverBlockSize = 64;
    bool delayCrossfading = true;
    VicanekFilter<float> highPassDesign;
    VicanekFilter<float> lowPassDesign;
    ConcurrentObject<FilterCoefficients> highPassCoefficients;
    ConcurrentObject<FilterCoefficients> lowPassCoefficients;
};

} // namespace Pyravin
