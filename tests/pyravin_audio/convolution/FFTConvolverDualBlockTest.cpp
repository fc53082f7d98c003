/*
 * Checks the convolver that splits a kernel into head, middle and tail parts, against numpy's
 * direct convolution and against a freshly built object. Reference cases come from
 * makeConvolutionCases, runInCalls feeds them through process in chosen call lengths, and
 * expectMatches compares the samples. The other checks read back the split lengths and the
 * reassembled kernel. The convolver carries history from call to call, so a test that needs a
 * clean start builds a new object or skips the first samples.
 */
#include "ConvolutionReference.h"

#include "pyravin_audio/convolution/FFTConvolverDualBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Pyravin;
using DualBlock = FFTConvolverDualBlock<float, InstructionSet::SSE2>;

namespace
{
// Cycles through the call lengths and cuts the last call to the samples that are left. The list
// must not be empty and must hold a positive length, or the position would not advance.
std::vector<float> runInCalls(DualBlock& convolver, const std::vector<float>& input,
                              const std::vector<int>& calls)
{
    std::vector<float> output(input.size());
    size_t position = 0;
    for (size_t c = 0; position < input.size(); ++c)
    {
        const int n = std::min(calls[c % calls.size()], static_cast<int>(input.size() - position));
        convolver.process(input.data() + position, output.data() + position, n);
        position += static_cast<size_t>(n);
    }
    return output;
}

// The tolerance grows with the sum of the kernel's magnitudes, because rounding errors scale with
// the kernel. A failed ASSERT leaves only this function, so callers have to test HasFatalFailure
// to stop.
void expectMatches(const std::vector<float>& output, const PyravinTest::ConvolutionCase& c, const char* what)
{
    const double tolerance = 1e-5 * c.kernelMagnitudeSum;
    for (size_t t = 0; t < output.size(); ++t)
        ASSERT_NEAR(output[t], c.expected[t], tolerance)
            << what << ", kernel " << c.kernel.size() << ", sample " << t;
}
} // namespace

TEST(FFTConvolverDualBlock, KernelsBelowBetweenAndAboveTheSplitPointsMatchNumpy)
{
    // Head 64 and tail 256: head only up to 256 taps, head and middle up to 512, all three beyond.
    const auto cases =
        PyravinTest::makeConvolutionCases(11, 1200, {1, 200, 256, 257, 400, 512, 513, 3000, 20000});
    struct Split
    {
        int head;
        int tail;
        std::vector<int> calls;
    };
    // The first split makes calls of exactly one head block, the second mixes calls shorter and
    // longer than the blocks, and the third uses sizes that are not powers of two, so its calls do
    // not line up with the rounded blocks.
    const Split splits[] = {{64, 256, {64}}, {64, 256, {1, 7, 64, 300, 512}}, {7, 300, {7, 1, 13}}};
    for (const auto& c : cases)
    {
        for (const Split& split : splits)
        {
            DualBlock convolver;
            convolver.setKernelAndBlockSize(split.head, split.tail, c.kernel.data(),
                                            static_cast<int>(c.kernel.size()));
            DualBlock inPlace = convolver; // a copy of an object whose kernel was just set
            const auto output = runInCalls(convolver, c.input, split.calls);
            expectMatches(output, c, "split");
            if (HasFatalFailure())
                return;

            // Input and output share one buffer here, so process must have read a sample before
            // its output overwrites it.
            std::vector<float> buffer = c.input;
            for (size_t position = 0; position < buffer.size();)
            {
                const int n = std::min(split.head, static_cast<int>(buffer.size() - position));
                inPlace.process(buffer.data() + position, buffer.data() + position, n);
                position += static_cast<size_t>(n);
            }
            expectMatches(buffer, c, "in place copy");
            if (HasFatalFailure())
                return;
        }
    }
}

// Block sizes are rounded up to powers of two and swapped if the head is the larger. With tail
// block T, the head takes the first T taps, the middle the next T and the tail the rest: 100/3000
// becomes 128/4096, and 10000 taps split into 4096, 4096 and 1808.
TEST(FFTConvolverDualBlock, SplitsTheKernelIntoPartsAndReassemblesIt)
{
    struct Case
    {
        int head;
        int tail;
        int length;
        int headBlock;
        int tailBlock;
        int headLength;
        int middleLength;
        int tailLength;
    };
    const Case cases[] = {
        {64, 2048, 64, 64, 2048, 64, 0, 0},
        {64, 2048, 2049, 64, 2048, 2048, 1, 0},
        {64, 2048, 4096, 64, 2048, 2048, 2048, 0},
        {64, 2048, 4101, 64, 2048, 2048, 2048, 5},
        {4096, 256, 5000, 256, 4096, 4096, 904, 0},
        {100, 3000, 10000, 128, 4096, 4096, 4096, 1808},
        {-3, 16, 40, 1, 16, 16, 16, 8},
    };
    for (const Case& c : cases)
    {
        std::vector<float> kernel(static_cast<size_t>(c.length));
        // The ramp repeats every 97 samples, which divides no power of two, so a part put back one
        // block off would differ from the original.
        for (size_t i = 0; i < kernel.size(); ++i)
            kernel[i] = static_cast<float>(i % 97) - 48.0f;
        DualBlock convolver;
        convolver.setKernelAndBlockSize(c.head, c.tail, kernel.data(), c.length);
        EXPECT_EQ(convolver.getHeadBlockSize(), c.headBlock) << c.head << "/" << c.tail;
        EXPECT_EQ(convolver.getTailBlockSize(), c.tailBlock) << c.head << "/" << c.tail;
        EXPECT_EQ(convolver.getHeadLength(), c.headLength) << c.length;
        EXPECT_EQ(convolver.getMiddleLength(), c.middleLength) << c.length;
        EXPECT_EQ(convolver.getTailLength(), c.tailLength) << c.length;
        EXPECT_EQ(convolver.getKernel(), kernel) << c.length;
    }
}

TEST(FFTConvolverDualBlock, DefaultObjectPassesItsInputAndAZeroSizeOnlyClears)
{
    const auto c = PyravinTest::makeConvolutionCases(12, 5000, {1}).at(0);
    DualBlock identity;
    const auto passed = runInCalls(identity, c.input, {2048, 1, 300});
    for (size_t t = 0; t < passed.size(); ++t)
        ASSERT_NEAR(passed[t], c.input[t], 1e-6f) << t;

    std::vector<float> impulse(3000, 0.0f);
    impulse[2048 * 0 + 2 * 256 + 5] = 1.0f; // kernel position 2T + 5 with T = 256
    DualBlock delayer;
    delayer.setKernelAndBlockSize(64, 256, impulse.data(), 3000);
    // A head size of 0 must leave the kernel and its split in place, so the 3000 - 2 * 256 = 2488
    // tail taps are still there afterwards.
    delayer.setKernelAndBlockSize(0, 256, nullptr, 0);
    EXPECT_EQ(delayer.getTailLength(), 3000 - 512);
    EXPECT_EQ(delayer.getKernel(), impulse);
}

TEST(FFTConvolverDualBlock, ResplittingToAShorterKernelDropsTheFormerMiddleAndTail)
{
    const auto cases = PyravinTest::makeConvolutionCases(13, 3000, {5000, 100, 300});
    DualBlock convolver;
    convolver.setKernelAndBlockSize(64, 128, cases[0].kernel.data(), 5000);
    std::vector<float> scratch(1000);
    // With T = 128 the 5000 taps fill all three parts, and this run gives each of them history.
    // The 100-tap kernel that follows needs only the head, and the 300-tap one splits into 128,
    // 128 and 44.
    convolver.process(cases[0].input.data(), scratch.data(), 1000);
    for (size_t i = 1; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        convolver.setKernelAndBlockSize(64, 128, c.kernel.data(), static_cast<int>(c.kernel.size()));
        EXPECT_EQ(convolver.getKernel(), c.kernel);
        // The old history is cleared too, apart from held input spectra, so compare after the kernel's
        // length has passed.
        DualBlock fresh;
        fresh.setKernelAndBlockSize(64, 128, c.kernel.data(), static_cast<int>(c.kernel.size()));
        const auto output = runInCalls(convolver, c.input, {64});
        const auto expected = runInCalls(fresh, c.input, {64});
        // Sample 600 is twice the length of the longer of the two kernels, so what the earlier
        // signal left behind has died away by then.
        for (size_t t = 600; t < output.size(); ++t)
            ASSERT_NEAR(output[t], expected[t], 1e-5 * c.kernelMagnitudeSum)
                << "kernel " << c.kernel.size() << " " << t;
    }
}
