/*
 * Tests the uniformly partitioned FFT convolver, whose kernel is cut into segments of a
 * power-of-two size. Most tests build a convolver from a kernel, a block size and a trimming
 * threshold, stream a signal through process and compare the result with numpy or with a shifted
 * copy of the input. The rest read back the kernel length, segment size and partition count. Since
 * process keeps input spectra and an overlap between calls, the tests also cover what copying,
 * resizing and clearing do to that state.
 */
#include "ConvolutionReference.h"

#include "pyravin_audio/convolution/FFTConvolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

using namespace Pyravin;
using Convolver = FFTConvolver<float, InstructionSet::SSE2>;

namespace
{
/** Runs the convolver over the input in calls whose lengths cycle through the given list. */
std::vector<float> runInCalls(Convolver& convolver, const std::vector<float>& input,
                              const std::vector<int>& calls)
{
    std::vector<float> output(input.size());
    size_t position = 0;
    for (size_t c = 0; position < input.size(); ++c)
    {
        // The last call takes what is left: 701 samples in calls of 300 run as 300, 300 and 101.
        const int n = std::min(calls[c % calls.size()], static_cast<int>(input.size() - position));
        convolver.process(input.data() + position, output.data() + position, n);
        position += static_cast<size_t>(n);
    }
    return output;
}

// Used as a kernel, this delays a signal by position samples. The position must lie in 0 to length
// - 1, as it is not checked.
std::vector<float> impulseAt(int length, int position)
{
    std::vector<float> signal(static_cast<size_t>(length), 0.0f);
    signal[static_cast<size_t>(position)] = 1.0f;
    return signal;
}
} // namespace

TEST(FFTConvolver, RandomKernelsMatchNumpyConvolutionOverEveryBlockSplit)
{
    // The lengths 63, 64 and 65 fall on both sides of a full 64-tap segment, and 20000 taps need
    // many partitions at every block size used.
    const auto cases = PyravinTest::makeConvolutionCases(1, 700, {1, 2, 63, 64, 65, 300, 1000, 4097, 20000});
    for (const auto& c : cases)
    {
        for (const int block : {1, 7, 64, 300, 512})
        {
            // Threshold 0 keeps every sample, so the kernel is the reference's kernel exactly.
            Convolver convolver(c.kernel.data(), static_cast<int>(c.kernel.size()), block, 0.0f);
            const auto output = runInCalls(convolver, c.input, {block});
            // Scaled by the kernel's magnitude sum, so long kernels with larger outputs get a
            // proportionate margin.
            const double tolerance = 1e-5 * c.kernelMagnitudeSum;
            for (size_t t = 0; t < output.size(); ++t)
                ASSERT_NEAR(output[t], c.expected[t], tolerance)
                    << "kernel " << c.kernel.size() << ", block " << block << ", sample " << t;
        }
    }
}

// Output must not depend on how the signal is cut into calls. One call with the whole input is the
// yardstick for varied calls, for the scalar instruction set and for in-place processing, and is
// itself held to numpy, so a fault shared by all of them still shows.
TEST(FFTConvolver, CallLengthsAndInPlaceProcessingGiveTheSameOutput)
{
    const auto cases = PyravinTest::makeConvolutionCases(2, 3000, {1500});
    const auto& c = cases.at(0);
    for (const int block : {64, 100})
    {
        Convolver whole(c.kernel.data(), 1500, block, 0.0f);
        const auto reference = runInCalls(whole, c.input, {static_cast<int>(c.input.size())});

        FFTConvolver<float, InstructionSet::Scalar> scalar(c.kernel.data(), 1500, block, 0.0f);
        std::vector<float> scalarOutput(c.input.size());
        scalar.process(c.input.data(), scalarOutput.data(), static_cast<int>(c.input.size()));

        Convolver split(c.kernel.data(), 1500, block, 0.0f);
        const auto varying = runInCalls(split, c.input, {1, 7, 64, 300, 3, 128, 512});

        Convolver inPlace(c.kernel.data(), 1500, block, 0.0f);
        std::vector<float> buffer = c.input;
        for (size_t position = 0, k = 0; position < buffer.size(); ++k)
        {
            // Call lengths cycle through 1, 38, 75, 112 and 149, so calls end inside segments as
            // well as spanning them.
            const int n =
                std::min<int>(static_cast<int>(k % 5) * 37 + 1, static_cast<int>(buffer.size() - position));
            inPlace.process(buffer.data() + position, buffer.data() + position, n);
            position += static_cast<size_t>(n);
        }
        for (size_t t = 0; t < reference.size(); ++t)
        {
            ASSERT_NEAR(varying[t], reference[t], 1e-5 * 750) << "block " << block << " sample " << t;
            ASSERT_NEAR(buffer[t], reference[t], 1e-5 * 750) << "block " << block << " sample " << t;
            ASSERT_NEAR(scalarOutput[t], reference[t], 1e-5 * 750) << "block " << block << " sample " << t;
            ASSERT_NEAR(reference[t], c.expected[t], 1e-5 * c.kernelMagnitudeSum) << "sample " << t;
        }
    }
}

TEST(FFTConvolver, DefaultConvolverPassesItsInputAndShiftedDiracsDelayAcrossPartitions)
{
    const auto input = PyravinTest::makeConvolutionCases(3, 2000, {1}).at(0).input;
    Convolver identity;
    EXPECT_EQ(identity.getSegmentSize(), 64);
    EXPECT_EQ(identity.getKernelLength(), 64);
    const auto passed = runInCalls(identity, input, {1, 100, 7, 64, 300});
    for (size_t t = 0; t < input.size(); ++t)
        ASSERT_NEAR(passed[t], input[t], 1e-6f) << t;

    // With 64-tap segments, 63 is the last tap of the first partition and 64 the first of the
    // second, while 511 is the last tap of the eighth. An error in the order of the stored input
    // spectra would shift or lose these outputs.
    for (const int delay : {0, 63, 64, 65, 200, 511})
    {
        const auto kernel = impulseAt(600, delay);
        Convolver delayer(kernel.data(), 600, 64, 0.0f);
        const auto output = runInCalls(delayer, input, {1, 7, 64, 300});
        for (size_t t = 0; t < input.size(); ++t)
        {
            const float expected =
                t >= static_cast<size_t>(delay) ? input[t - static_cast<size_t>(delay)] : 0.0f;
            ASSERT_NEAR(output[t], expected, 1e-6f) << "delay " << delay << " sample " << t;
        }
    }
}

// The kept length runs to the last sample whose magnitude reaches the threshold's magnitude, but
// is not cut below 64. A kernel of 200 that is quiet from 120 keeps 120, while one of 100 that is
// quiet from 50 keeps 64 rather than 50.
TEST(FFTConvolver, TrimsTrailingSamplesBelowTheThresholdKeepingAtLeast64)
{
    struct Case
    {
        int length;
        int quietFrom;
        float quietValue;
        float threshold;
        int expectedLength;
    };
    const Case cases[] = {
        {100, 50, 1e-7f, 1e-6f, 64},    // a quiet tail is dropped down to the 64 kept samples
        {100, 99, 1e-6f, 1e-6f, 100},   // a sample equal to the threshold stays
        {40, 0, 0.0f, 1e-6f, 40},       // short kernels stay whole, even silent ones
        {100, 50, 1e-7f, 0.0f, 100},    // threshold 0 trims nothing
        {200, 120, 1e-7f, -1e-6f, 120}, // the threshold's magnitude counts
        {100, 100, 0.0f, 1e-6f, 100},   // nothing quiet
    };
    for (const Case& c : cases)
    {
        std::vector<float> kernel(static_cast<size_t>(c.length), 0.5f);
        // Where quietFrom equals the length the range is empty and the kernel stays at 0.5
        // throughout.
        std::fill(kernel.begin() + c.quietFrom, kernel.end(), c.quietValue);
        Convolver convolver(kernel.data(), c.length, 64, c.threshold);
        EXPECT_EQ(convolver.getKernelLength(), c.expectedLength) << c.length << " from " << c.quietFrom;
        // Trimming may only shorten the kernel; the samples that remain must be unchanged.
        EXPECT_TRUE(std::equal(kernel.begin(), kernel.begin() + c.expectedLength, convolver.getKernel()));
    }
}

TEST(FFTConvolver, SegmentSizesAndPartitionCountsFollowTheBlockSize)
{
    struct Case
    {
        int blockSize;
        int kernelLength;
        int segmentSize;
        int numSegments;
    };
    const Case cases[] = {{64, 64, 64, 1},       {65, 64, 128, 1}, {1, 64, 1, 64}, {100, 1000, 128, 8},
                          {512, 20000, 512, 40}, {0, 10, 1, 10},   {-5, 3, 1, 3},  {4096, 100, 4096, 1}};
    for (const Case& c : cases)
    {
        const std::vector<float> kernel(static_cast<size_t>(c.kernelLength), 0.25f);
        Convolver convolver(kernel.data(), c.kernelLength, c.blockSize, 0.0f);
        EXPECT_EQ(convolver.getSegmentSize(), c.segmentSize) << c.blockSize;
        // Convolving S samples with S taps yields 2S - 1 samples, so a transform of 2S avoids
        // wrap-around. A real signal of that length has S + 1 distinct bins.
        EXPECT_EQ(convolver.getFFTSize(), 2 * c.segmentSize) << c.blockSize;
        EXPECT_EQ(convolver.getNumBins(), c.segmentSize + 1) << c.blockSize;
        EXPECT_EQ(convolver.getNumSegments(), c.numSegments) << c.blockSize;
    }
}

TEST(FFTConvolver, ANewBlockSizeRestartsFromSilenceAndCopiesStartClear)
{
    const auto c = PyravinTest::makeConvolutionCases(4, 500, {300}).at(0);
    Convolver source(c.kernel.data(), 300, 64, 0.0f);
    std::vector<float> scratch(256);
    source.process(c.input.data(), scratch.data(), 256); // history that must not carry over

    Convolver copy(source);
    Convolver assigned;
    assigned = source;
    // The source has already processed 256 samples, so it too must drop its history here to match
    // numpy from sample 0, as the two copies do.
    source.setBlockSize(32, true);
    EXPECT_EQ(source.getSegmentSize(), 32);
    for (Convolver* fresh : {&copy, &assigned, &source})
    {
        const auto output = runInCalls(*fresh, c.input, {64});
        for (size_t t = 0; t < output.size(); ++t)
            ASSERT_NEAR(output[t], c.expected[t], 1e-5 * c.kernelMagnitudeSum) << t;
    }
}

// Separates the overlap from the rest of the convolver's state. The 64-tap kernel fits in one
// partition, so the second call's output can come only from the overlap when its input is silent.
TEST(FFTConvolver, ClearingTheOverlapDropsOnlyTheTailOfTheLastSegment)
{
    // Kernel 1.0 at 40, input 1.0 at 30, segment 64: output sample 70 is the overlap half of the first
    // segment's inverse transform, added in the second segment.
    const auto kernel = impulseAt(64, 40);
    const auto input = impulseAt(64, 30);
    const std::vector<float> silence(64, 0.0f);
    std::vector<float> out(64);
    for (const bool clear : {false, true})
    {
        Convolver convolver(kernel.data(), 64, 64, 0.0f);
        convolver.process(input.data(), out.data(), 64);
        if (clear)
            convolver.clearOverlap();
        convolver.process(silence.data(), out.data(), 64);
        // Sample 70 of the stream is index 70 - 64 = 6 of the second call.
        EXPECT_NEAR(out[6], clear ? 0.0f : 1.0f, 1e-6f);
    }
}

// With no partitions the output must still be written: the buffer is shared and starts at 1.0, so
// returning early would leave the input in it.
TEST(FFTConvolver, AnEmptyKernelGivesSilence)
{
    Convolver convolver(nullptr, 0, 64, 0.0f);
    EXPECT_EQ(convolver.getNumSegments(), 0);
    std::vector<float> buffer(100, 1.0f);
    convolver.process(buffer.data(), buffer.data(), 100);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](float v) { return v == 0.0f; }));
}
