#pragma once

#include "pyravin_audio/convolution/AbstractVelvetNoiseConvolver.h"
#include "pyravin_audio/convolution/FFTConvolverDualBlock.h"
#include "pyravin_audio/convolution/VelvetNoiseKernel.h"
#include "pyravin_core/threads/ConcurrentObject.h"

#include <atomic>
#include <vector>

namespace Pyravin
{

/**
 * Velvet-noise kernel convolved by the two-stage convolver. Writers (onParametersUpdate, setBlockSize,
 * resetMemory) build a complete convolver on their own thread from the kernel and sizes they keep, and
 * publish it through a triple buffer, which never hands the writer the instance the audio thread runs.
 * The audio thread adopts the latest publication at the start of its block (process), and carries out a
 * requested memory reset there too.
 */
template <typename T>
class VelvetNoiseFFTConvolver : public AbstractVelvetNoiseConvolver<T>
{
public:
    using Convolver = FFTConvolverDualBlock<float, InstructionSet::SSE2>;

    static constexpr int defaultHeadBlockSize = 64;
    static constexpr int defaultTailBlockSize = 2048;

    /** Rebuilds the convolver for a new head block size; the kernel stays. */
    void setBlockSize(int blockSize) override
    {
        headBlockSize = blockSize;
        publish();
    }

    /** The running state of the convolver in use is cleared at the start of the next block. */
    void resetMemory() override { resetRequested.store(true, std::memory_order_release); }

    void onParametersUpdate() override
    {
        kernel =
            makeVelvetNoiseKernel(this->sampleRate, this->density, this->lengthMs, this->decay, this->seed);
        publish();
    }

    /** Audio thread: adopts the latest kernel, then convolves count samples. */
    void process(const float* input, float* output, int count) noexcept
    {
        Convolver& convolver = exchange.acquire();
        if (resetRequested.exchange(false, std::memory_order_acq_rel))
            convolver.clearState();
        convolver.process(input, output, count);
    }

    /** The kernel of the last publication (writer side). */
    const std::vector<float>& getKernel() const noexcept { return kernel; }
    int getHeadBlockSize() const noexcept { return headBlockSize; }
    int getTailBlockSize() const noexcept { return tailBlockSize; }

private:
    void publish()
    {
        // A silent one-sample kernel stands in when the settings leave no pulse.
        static constexpr float silence[1] = {0.0f};
        const bool empty = kernel.empty();
        exchange.getSpare().setKernelAndBlockSize(headBlockSize, tailBlockSize,
                                                  empty ? silence : kernel.data(),
                                                  empty ? 1 : static_cast<int>(kernel.size()));
        exchange.publish();
    }

    ConcurrentObject<Convolver> exchange;
    std::vector<float> kernel;
    int headBlockSize = defaultHeadBlockSize;
    int tailBlockSize = defaultTailBlockSize;
    std::atomic<bool> resetRequested{false};
};

} // namespace Pyravin
