/*
 * Mixes a mono signal with its convolution by a generated noise kernel. Rate, block size and
 * kernel changes go to the convolver, which publishes a complete replacement that processing picks
 * up at its next piece, while the two levels reach the audio code through atomics. Each piece runs
 * in a fixed order: dry copy, convolution, weighted sum. The status parameter does not enter that
 * sum; it switches the processing mode of the base class.
 */
#pragma once

#include "pyravin_audio/convolution/VelvetNoiseFFTConvolver.h"
#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "pyravin_audio/processors/TemporaryBufferHolder.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace Pyravin
{

/**
 * Short late reflections: the input convolved with a decaying velvet-noise kernel (density 16000 pulses
 * per second, 400 ms, decay 0.23, seed 1 unless the owner changes the convolver's settings), mixed with
 * the dry input: out = wet (in * kernel) + dry in. Parameters: 0 "Status" (process from 0.5, else
 * bypass), 1 "Dry Level", 2 "Wet Level", all linear 0..1.
 */
template <typename T>
class VelvetNoiseReverbProcessor : public ProgrammableSpecializedAudioProcessor<T>
{
public:
    // The values double as registration indices and as the cases of onParameterValueChange, so
    // they must stay in step with the count of 3 given to the base constructor.
    enum Parameter
    {
        status = 0,
        dryLevelParameter = 1,
        wetLevelParameter = 2
    };

    VelvetNoiseReverbProcessor(const String& name, float sampleRate)
        : ProgrammableSpecializedAudioProcessor<T>(name, 3, 1, 1, sampleRate)
    {
        convolver.sampleRate = sampleRate;
        convolver.density = 16000;
        // Truncating to whole samples first makes the length in milliseconds match a whole kernel:
        // at 44100 Hz, 17640 samples give 400 ms.
        const auto samples = static_cast<int32_t>(0.4f * sampleRate);
        convolver.lengthMs = static_cast<float>(samples * 1000) / sampleRate;
        convolver.seed = 1;
        convolver.decay = 0.23f;
        // Must follow the settings above, since the kernel is generated from them here; at 44100
        // Hz a cell is ceil(44100 / 16000) = 3 samples, so 5880 pulses.
        convolver.onParametersUpdate();

        const Range<float> unit{};
        this->registerParameter(status, String("Status"), 1.0f, unit);
        this->registerParameter(dryLevelParameter, String("Dry Level"), 1.0f, unit);
        this->registerParameter(wetLevelParameter, String("Wet Level"), 0.5f, unit);
    }

    /** The kernel settings and generation; the owner may change the settings and call onParametersUpdate. */
    VelvetNoiseFFTConvolver<T>& getConvolver() noexcept { return convolver; }

    float getDryLevel() const noexcept { return dryLevel.load(std::memory_order_relaxed); }
    float getWetLevel() const noexcept { return wetLevel.load(std::memory_order_relaxed); }

protected:
    using ProgrammableSpecializedAudioProcessor<T>::onSampleRateChange;
    using ProgrammableSpecializedAudioProcessor<T>::onBlockSizeChange;
    using ProgrammableSpecializedAudioProcessor<T>::onProcessMono;

    void onSampleRateChange(float newSampleRate) override { convolver.setSampleRate(newSampleRate); }

    // Rebuilds the convolver as well as resizing the dry buffer. The convolver orders its two
    // sizes itself, so a block of 4096 becomes the tail size and 2048 the head size.
    void onBlockSizeChange(int newBlockSize) override
    {
        convolver.setBlockSize(newBlockSize);
        dryBuffer.setBlockSize(newBlockSize);
    }

    // Only raises a flag; the running state is cleared when the convolver next processes.
    void onMemoryReset() override { convolver.resetMemory(); }

    void onProcessMono(const float* in, float* out, int numSamples) override
    {
        if (numSamples <= 0)
            return;
        float* dry = dryBuffer.getBuffer(0);
        const int capacity = dryBuffer.getCapacity();
        // Levels are read once per call, so a change made meanwhile applies from the next call.
        const float dryGain = dryLevel.load(std::memory_order_relaxed);
        const float wetGain = wetLevel.load(std::memory_order_relaxed);
        // Blocks longer than the dry buffer are split: 1000 samples with a capacity of 512 run as
        // 512 and 488.
        for (int offset = 0; offset < numSamples; offset += capacity)
        {
            const int n = std::min(capacity, numSamples - offset);
            // The copy comes first because in and out may be the same buffer, and the convolver
            // overwrites out.
            std::memcpy(dry, in + offset, static_cast<size_t>(n) * sizeof(float));
            convolver.process(in + offset, out + offset, n);
            for (int i = 0; i < n; ++i)
                out[offset + i] = out[offset + i] * wetGain + dry[i] * dryGain;
        }
    }

    void onParameterValueChange(int index, float value) override
    {
        switch (index)
        {
        case status:
            this->setProcessingMode(value >= 0.5f ? AudioProcessor::ProcessingMode::Process
                                                  : AudioProcessor::ProcessingMode::Bypass);
            break;
        case dryLevelParameter:
            dryLevel.store(value, std::memory_order_relaxed);
            break;
        case wetLevelParameter:
            wetLevel.store(value, std::memory_order_relaxed);
            break;
        default:
            break;
        }
    }

private:
    VelvetNoiseFFTConvolver<T> convolver;
    // Relaxed order is enough, as each level is a lone value that guards no other data.
    std::atomic<float> dryLevel{1.0f};
    std::atomic<float> wetLevel{0.5f};
    TemporaryBufferHolder<float, 1> dryBuffer;
};

} // namespace Pyravin
