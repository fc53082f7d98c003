/*
 * Checks a splitter that feeds the same input to two branches and adds up their outputs, each
 * weighted by its gain. If exactly one gain is nonzero, that branch runs alone; with two nonzero
 * gains both run. The test branches count their samples and add the count to the output, which
 * reveals whether a branch ran and how far its state has advanced. The other tests cover latency
 * and the settings handed on to the branches.
 */
#include "pyravin_audio/graph/SpecializedAudioProcessorSplitterMerger.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

using namespace Pyravin;

namespace
{
/** A branch with memory: every sample out = factor * in + the number of samples it has processed before, so a
    branch that did not run keeps its count. Stereo: left as mono, right = -(factor * inRight). */
class CountingBranch : public SpecializedAudioProcessor<float>
{
public:
    explicit CountingBranch(float factorToUse)
        : SpecializedAudioProcessor<float>(2, 2, 44100.0f), factor(factorToUse)
    {
    }

    float factor;
    // Serves as counter and as offset in the output, so a test that compares two runs has to reset
    // it in between.
    int processed = 0;
    float latency = 0.0f;
    // Lets a test look at the splitter at the very moment the new block size reaches this branch.
    std::function<void(int)> onBlockSize;

protected:
    using SpecializedAudioProcessor<float>::onProcessMono;
    using SpecializedAudioProcessor<float>::onProcessStereo;

    void onProcessMono(const float* in, float* out, int n) override
    {
        // For the input {1, 2} a fresh branch gives (1, 3) with factor 1 and (10, 21) with factor
        // 10.
        for (int i = 0; i < n; ++i)
            out[i] = factor * in[i] + static_cast<float>(processed++);
    }

    void onProcessStereo(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                         int n) override
    {
        for (int i = 0; i < n; ++i)
        {
            // Read before outLeft is written, so the result holds even if that output shares
            // memory with the right input.
            const float right = -(factor * inRight[i]);
            outLeft[i] = factor * inLeft[i] + static_cast<float>(processed++);
            outRight[i] = right;
        }
    }

    void onBlockSizeChange(int size) override
    {
        // Calling an empty std::function would throw, and only one test sets it.
        if (onBlockSize)
            onBlockSize(size);
    }

    float onLatencyRequested() const override { return latency; }
};

using Splitter = SpecializedAudioProcessorSplitterMerger<float, 2>;

// The splitter receives addresses of members, so it does not own its branches.
struct SplitterMerger : ::testing::Test
{
    CountingBranch first{1.0f};
    CountingBranch second{10.0f};
    Splitter splitter{1, 1, 44100.0f};

    SplitterMerger()
    {
        splitter.setBranchProcessor(0, &first);
        splitter.setBranchProcessor(1, &second);
        splitter.setBlockSize(4);
    }

    std::vector<float> run(std::vector<float> in)
    {
        std::vector<float> out(in.size(), -99.0f);
        splitter.processMono(in.data(), out.data(), static_cast<int>(in.size()));
        return out;
    }
};
} // namespace

TEST_F(SplitterMerger, GainsChooseWhichBranchesRunAndWeightTheirSum)
{
    struct Case
    {
        float gain0, gain1;
        std::vector<float> expected; // for the input {1, 2}
        int firstProcessed, secondProcessed;
    };
    // Each case starts from fresh branches.
    const Case cases[] = {
        {1.0f, 0.0f, {1, 3}, 2, 0},           // branch 0 alone, straight into the output
        {0.0f, 1.0f, {10, 21}, 0, 2},         // branch 1 alone
        {0.25f, 0.75f, {7.75f, 16.5f}, 2, 2}, // 0.25 * (1, 3) + 0.75 * (10, 21)
        {-1.0f, 0.5f, {4.0f, 7.5f}, 2, 2},    // a negative gain inverts its branch
        {0.0f, 0.0f, {0, 0}, 0, 2},           // keeps the solo branch of gains (0, 0.5), silenced
    };
    // Only the branches start afresh. The splitter keeps its gains and solo branch from case to
    // case, so the last row depends on the one before it.
    for (const Case& c : cases)
    {
        first.processed = 0;
        second.processed = 0;
        // Gain 0 is set before gain 1. In the last row this passes through (0, 0.5), which makes
        // branch 1 the solo branch before its gain drops to 0 too.
        splitter.setBranchGain(0, c.gain0);
        splitter.setBranchGain(1, c.gain1);
        EXPECT_EQ(run({1, 2}), c.expected) << c.gain0 << ", " << c.gain1;
        EXPECT_EQ(first.processed, c.firstProcessed);
        EXPECT_EQ(second.processed, c.secondProcessed);
    }
}

TEST_F(SplitterMerger, SoloBranchFollowsTheApplicationsGainOrder)
{
    // Balance 1: gain 0 becomes 0, then gain 1 becomes 1.
    splitter.setBranchGain(0, 0.0f);
    splitter.setBranchGain(1, 1.0f);
    EXPECT_TRUE(splitter.isSolo());
    EXPECT_EQ(splitter.getSoloBranch(), 1);

    // Both silent afterwards: branch 1 still runs, into silence.
    splitter.setBranchGain(1, 0.0f);
    // With both gains at 0 nothing selects another branch, so the previous choice stands.
    EXPECT_EQ(splitter.getSoloBranch(), 1);
    EXPECT_EQ(run({1, 2}), (std::vector<float>{0, 0}));
    // The silenced branch still advances its state by two samples, while the other one stands
    // still.
    EXPECT_EQ(second.processed, 2);
    EXPECT_EQ(first.processed, 0);

    // A NaN gain counts as set.
    splitter.setBranchGain(0, std::numeric_limits<float>::quiet_NaN());
    // NaN compares unequal to 0, so both gains now count as nonzero and both branches have to run.
    splitter.setBranchGain(1, 0.5f);
    EXPECT_FALSE(splitter.isSolo());
}

TEST_F(SplitterMerger, InPlaceProcessingMatchesSeparateBuffers)
{
    splitter.setBranchGain(0, 0.25f);
    splitter.setBranchGain(1, 0.75f);
    std::vector<float> left{1, 2}, right{3, 4};
    std::vector<float> outLeft(2), outRight(2);
    splitter.processStereo(left.data(), right.data(), outLeft.data(), outRight.data(), 2);

    // The counts are part of the left output, so both runs must start from 0 to be comparable.
    first.processed = 0;
    second.processed = 0;
    // Both branches need the original input, so the first one's result must not overwrite it
    // before the second has read it.
    splitter.processStereo(left.data(), right.data(), left.data(), right.data(), 2);
    EXPECT_EQ(left, outLeft);
    EXPECT_EQ(right, outRight);
    EXPECT_EQ(outRight, (std::vector<float>{-23.25f, -31.0f})); // -(0.25 * 3 + 0.75 * 30), ...
}

TEST_F(SplitterMerger, LatencyIsTheFirstBranchs)
{
    first.latency = 12.0f;
    second.latency = 500.0f;
    // Neither the larger value, 500, nor the sum is reported.
    EXPECT_EQ(splitter.getLatency(), 12.0f);
}

TEST_F(SplitterMerger, SettingsReachBothBranchesAndBuffersGrowFirst)
{
    splitter.setSampleRate(48000.0f);
    splitter.setBpm(90.0f);
    EXPECT_EQ(first.getSampleRate(), 48000.0f);
    EXPECT_EQ(second.getBpm(), 90.0f);

    int capacitySeenByBranch = 0;
    // Records the capacity from inside the branch's callback. It must already be 700 there, which
    // shows that the splitter enlarges its buffers before telling the branches.
    second.onBlockSize = [&](int) { capacitySeenByBranch = splitter.getTemporaryBufferCapacity(); };
    EXPECT_EQ(splitter.getTemporaryBufferCapacity(), 512);
    splitter.setBlockSize(700);
    EXPECT_EQ(capacitySeenByBranch, 700);
    EXPECT_EQ(first.getBlockSize(), 700);

    // A processor put into a branch later starts from the splitter's settings.
    CountingBranch late(2.0f);
    // Replaces the second branch. The new processor was built for 44100 Hz and gets the rate,
    // block size and tempo without any further setter call.
    splitter.setBranchProcessor(1, &late);
    EXPECT_EQ(late.getSampleRate(), 48000.0f);
    EXPECT_EQ(late.getBlockSize(), 700);
    EXPECT_EQ(late.getBpm(), 90.0f);
}
