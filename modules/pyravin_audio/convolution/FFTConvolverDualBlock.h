#pragma once

#include "pyravin_audio/convolution/FFTConvolver.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace Pyravin
{

/**
 * Zero-latency convolution with a long kernel in two block sizes (Gardner's non-uniform partitioning
 * reduced to two rates). The kernel is cut into three consecutive parts, each run by a uniformly
 * partitioned convolver:
 *   head   kernel[0, T)   at the head block size, every call;
 *   middle kernel[T, 2T)  at the head block size, over the input of the running tail block, its output
 *                         added one tail block (T samples) later;
 *   tail   kernel[2T, L)  at the tail block size T, once per completed tail block, its output added two
 *                         tail blocks (2T samples) later.
 * The delays equal the offsets of the parts in the kernel, so the sum is the undelayed convolution with
 * the whole kernel. process() allocates nothing; calls to one object come from one thread at a time.
 */
template <typename T, InstructionSet IS>
class FFTConvolverDualBlock
{
public:
    using Stage = FFTConvolver<T, IS>;

    /** Head block 64, tail block 2048, kernel = the unit impulse (head part only). */
    FFTConvolverDualBlock()
    {
        inputCopy.resize(64);
        setKernelAndBlockSize(64, 2048, Stage::dirac, Stage::diracLength);
    }

    FFTConvolverDualBlock(const FFTConvolverDualBlock&) = default;
    FFTConvolverDualBlock(FFTConvolverDualBlock&&) noexcept = default;
    FFTConvolverDualBlock& operator=(const FFTConvolverDualBlock&) = default;
    FFTConvolverDualBlock& operator=(FFTConvolverDualBlock&&) noexcept = default;
    virtual ~FFTConvolverDualBlock() = default;

    /** Clears the running state and, when both sizes are nonzero, splits the kernel (copied) for the two
        block sizes: the smaller becomes the head block size and the larger the tail block size, each
        rounded up to a power of two. A kernel that needs fewer parts than the previous one drops the
        former middle and tail parts. A zero size only clears. */
    void setKernelAndBlockSize(int headSize, int tailSize, const T* kernel, int length)
    {
        clearState();
        if (headSize == 0 || tailSize == 0)
            return;
        int h = headSize < 0 ? 1 : headSize;
        int t = tailSize;
        if (h > t)
            std::swap(h, t);
        headBlockSize = nextPowerOfTwo(h);
        tailBlockSize = nextPowerOfTwo(t);
        const int tb = tailBlockSize;
        length = std::max(length, 0);

        headLength = std::min(length, tb);
        setStage(headStage, headBlockSize, kernel, headLength);
        if (inputCopy.getCount() < tb)
            inputCopy.resize(tb);

        middleLength = 0;
        tailLength = 0;
        if (length > headLength)
        {
            middleLength = std::min(length - headLength, headLength);
            setStage(middleStage, headBlockSize, kernel + headLength, middleLength);
            middleNext.resize(tb);
            middleNow.resize(tb);
            if (headLength + middleLength < length)
            {
                tailLength = length - headLength - middleLength;
                setStage(tailStage, tb, kernel + headLength + middleLength, tailLength);
                tailNext.resize(tb);
                tailNow.resize(tb);
                tailStageInput.resize(tb);
            }
        }
        if (middleLength == 0)
            dropPart(middleStage, middleNext, middleNow);
        if (tailLength == 0)
        {
            dropPart(tailStage, tailNext, tailNow);
            tailStageInput = Vector<T>();
        }
        if (middleNow.getCount() > 0 || tailNow.getCount() > 0)
            tailBlockInput.resize(tb);
        else
            tailBlockInput = Vector<T>();
        clearState();
    }

    /** Convolves count samples; input and output may be the same buffer. Calls longer than the tail
        block size are taken in pieces. */
    void process(const T* input, T* output, int count) noexcept
    {
        while (count > 0)
        {
            const int n = std::min(count, inputCopy.getCount());
            processPiece(input, output, n);
            input += n;
            output += n;
            count -= n;
        }
    }

    /** Runs the tail stage over one completed tail block, on the calling thread. */
    virtual void processAsync() noexcept
    {
        tailStage.process(tailStageInput.getData(), tailNext.getData(), tailBlockSize);
    }

    /** Nothing to wait for: processAsync computes at once. */
    virtual void joinAsync() noexcept {}

    /** The memory reset: stage overlaps, the tail buffers and the position in the tail block are cleared;
        kernels and sizes stay. */
    void clearState() noexcept
    {
        headStage.clearOverlap();
        middleStage.clearOverlap();
        tailStage.clearOverlap();
        for (Vector<T>* buffer :
             {&tailBlockInput, &middleNext, &tailNext, &middleNow, &tailNow, &tailStageInput})
            std::fill(buffer->begin(), buffer->end(), T(0));
        blockFill = 0;
    }

    /** Head, middle and tail kernels concatenated: the whole kernel. */
    std::vector<T> getKernel() const
    {
        std::vector<T> whole;
        whole.reserve(static_cast<size_t>(headLength + middleLength + tailLength));
        whole.insert(whole.end(), headStage.getKernel(), headStage.getKernel() + headLength);
        if (middleLength > 0)
            whole.insert(whole.end(), middleStage.getKernel(), middleStage.getKernel() + middleLength);
        if (tailLength > 0)
            whole.insert(whole.end(), tailStage.getKernel(), tailStage.getKernel() + tailLength);
        return whole;
    }

    int getHeadBlockSize() const noexcept { return headBlockSize; }
    int getTailBlockSize() const noexcept { return tailBlockSize; }
    int getHeadLength() const noexcept { return headLength; }
    int getMiddleLength() const noexcept { return middleLength; }
    int getTailLength() const noexcept { return tailLength; }

private:
    static int nextPowerOfTwo(int x) noexcept
    {
        return static_cast<int>(std::bit_ceil(static_cast<unsigned>(x)));
    }

    static void setStage(Stage& stage, int blockSize, const T* samples, int n)
    {
        stage = Stage(samples, n, blockSize, 0.0f);
    }

    void dropPart(Stage& stage, Vector<T>& next, Vector<T>& now)
    {
        stage = Stage(nullptr, 0, headBlockSize, 0.0f);
        next = Vector<T>();
        now = Vector<T>();
    }

    void processPiece(const T* input, T* output, int count) noexcept
    {
        std::memcpy(inputCopy.getData(), input, static_cast<size_t>(count) * sizeof(T));
        headStage.process(input, output, count);
        if (tailBlockInput.getCount() == 0)
            return;

        const T* source = inputCopy.getData();
        int done = 0;
        while (done < count)
        {
            const int n = std::min(count - done, headBlockSize - (blockFill % headBlockSize));
            if (middleNow.getCount() > 0)
            {
                const T* part = middleNow.getData() + blockFill;
                for (int i = 0; i < n; ++i)
                    output[done + i] += part[i];
            }
            if (tailNow.getCount() > 0)
            {
                const T* part = tailNow.getData() + blockFill;
                for (int i = 0; i < n; ++i)
                    output[done + i] += part[i];
            }
            std::memcpy(tailBlockInput.getData() + blockFill, source + done,
                        static_cast<size_t>(n) * sizeof(T));
            blockFill += n;

            if (middleNow.getCount() > 0 && blockFill % headBlockSize == 0)
            {
                const int start = blockFill - headBlockSize;
                middleStage.process(tailBlockInput.getData() + start, middleNext.getData() + start,
                                    headBlockSize);
                if (blockFill == tailBlockSize)
                    std::swap(middleNow, middleNext);
            }
            if (tailNow.getCount() > 0 && blockFill == tailBlockSize &&
                tailStageInput.getCount() == tailBlockSize && tailNext.getCount() == tailBlockSize)
            {
                joinAsync();
                std::swap(tailNow, tailNext);
                std::memcpy(tailStageInput.getData(), tailBlockInput.getData(),
                            static_cast<size_t>(tailBlockSize) * sizeof(T));
                processAsync();
            }
            if (blockFill == tailBlockSize)
                blockFill = 0;
            done += n;
        }
    }

    Stage headStage;
    Stage middleStage;
    Stage tailStage;
    Vector<T> tailBlockInput;
    Vector<T> middleNext;
    Vector<T> tailNext;
    Vector<T> middleNow;
    Vector<T> tailNow;
    Vector<T> tailStageInput;
    int headBlockSize = 64;
    int tailBlockSize = 2048;
    int headLength = 0;
    int middleLength = 0;
    int tailLength = 0;
    int blockFill = 0;
    Vector<T> inputCopy;
};

} // namespace Pyravin
