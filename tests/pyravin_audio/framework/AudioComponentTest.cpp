/*
 * Checks how a component reacts to sample rate and block size changes and to memory operations. A
 * spy subclass overrides the protected hooks and writes each setting change and reset to a log, so
 * comparing the log with a list tests both which hooks ran and their order. A change first asks a
 * request hook, which may refuse it. When it is accepted, the one-argument hook runs and then the
 * hook that also receives the previous value.
 */
#include "pyravin_audio/processors/AudioComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Pyravin::AudioComponent;
using Pyravin::Result;

namespace
{
class SpyComponent : public AudioComponent
{
public:
    SpyComponent() : AudioComponent(44100.0f) {}

    std::vector<std::string> log;
    // When true, both request hooks return a failed Result, which vetoes the change.
    bool refuse = false;
    // Counts memory copies, which are kept out of the log.
    int copiedFrom = 0;

protected:
    Result onSampleRateChangeRequested(float rate) override
    {
        log.push_back("rateRequested " + std::to_string(int(rate)));
        return refuse ? Result(false, "no", 7) : Result::OK;
    }
    Result onBlockSizeChangeRequested(int size) override
    {
        log.push_back("sizeRequested " + std::to_string(size));
        return refuse ? Result(false, "no", 7) : Result::OK;
    }
    void onSampleRateChange(float rate) override { log.push_back("rate " + std::to_string(int(rate))); }
    void onSampleRateChange(float previous, float rate) override
    {
        log.push_back("rate " + std::to_string(int(previous)) + " -> " + std::to_string(int(rate)));
    }
    void onBlockSizeChange(int size) override { log.push_back("size " + std::to_string(size)); }
    void onBlockSizeChange(int previous, int size) override
    {
        log.push_back("size " + std::to_string(previous) + " -> " + std::to_string(size));
    }
    void onMemoryReset() override { log.push_back("reset"); }
    void onMemoryCopy(const AudioComponent&) override { ++copiedFrom; }
};
} // namespace

TEST(AudioComponent, AcceptedChangesCallTheVetoThenBothChangedHooksInOrder)
{
    SpyComponent c;
    // The block size starts at 0, which is why the last log entry below reads "size 0 -> 256".
    EXPECT_EQ(c.getBlockSize(), 0);
    c.setSampleRate(48000.0f);
    c.setBlockSize(256);
    EXPECT_EQ(c.log, (std::vector<std::string>{"rateRequested 48000", "rate 48000", "rate 44100 -> 48000",
                                               "sizeRequested 256", "size 256", "size 0 -> 256"}));
    EXPECT_EQ(c.getSampleRate(), 48000.0f);
    EXPECT_EQ(c.getBlockSize(), 256);
}

TEST(AudioComponent, UnchangedValuesCallNoHookAndRefusalsKeepTheValue)
{
    SpyComponent c;
    // 44100 is the rate the spy was built with, so even the request hook stays silent.
    c.setSampleRate(44100.0f);
    EXPECT_TRUE(c.log.empty());

    c.refuse = true;
    c.setSampleRate(96000.0f);
    c.setBlockSize(64);
    // After a refusal the log holds the requests alone: neither changed hook runs, and the getters
    // keep returning the old values.
    EXPECT_EQ(c.log, (std::vector<std::string>{"rateRequested 96000", "sizeRequested 64"}));
    EXPECT_EQ(c.getSampleRate(), 44100.0f);
    EXPECT_EQ(c.getBlockSize(), 0);

    // A NaN never equals the stored rate, so it reaches the veto.
    c.log.clear();
    c.setSampleRate(std::nanf(""));
    EXPECT_EQ(c.log.size(), 1u);
}

TEST(AudioComponent, MemoryOperationsReachTheirHooksAndACrossfadeCopyIsAPlainCopy)
{
    SpyComponent a;
    SpyComponent b;
    a.resetMemory();
    a.copyMemory(b);
    a.copyMemoryForCrossfade(b);
    EXPECT_EQ(a.log, (std::vector<std::string>{"reset"}));
    // Both kinds of copy arrive at onMemoryCopy, so the count is 2, while the log shows the reset
    // alone.
    EXPECT_EQ(a.copiedFrom, 2);
}
