/*
 * Sends short mono blocks through a crossfader and checks which of its two instances supplies the
 * output, when a parameter value reaches each of them and how long a fade lasts. Setting a
 * crossfaded parameter changes the value the crossfader reports, while the instances follow
 * through a fade carried out by the processed blocks. When the fade ends, the active and standby
 * instances swap roles and hold the same value again. The fixture's fade is four samples long, so
 * expected outputs can be written down as quarters.
 */
#include "pyravin_audio/crossfade/SpecializedAudioProcessorCrossfader.h"
#include "GraphTestModels.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Pyravin;
using namespace GraphTesting;

namespace
{
using Level = LevelModel<float>;
using Crossfader = SpecializedAudioProcessorCrossfader<float>;

// The evenly spaced weights expected in the tests below depend on this scale.
constexpr ScaleType linear = static_cast<ScaleType>(0);

// The first instance starts in the active role, the second on standby. Tests drive the crossfader
// and use the two pointers only to look at what has reached each instance.
struct ProcessorCrossfaderFixture : ::testing::Test
{
    // 4 ms at 1 kHz: a fade of 4 samples.
    Level* first = new Level(1000.0f);
    Level* second = new Level(1000.0f);
    Crossfader crossfader{first, second, 4.0f, linear};

    ProcessorCrossfaderFixture()
    {
        // Without this registration a new value would go to both instances at once and no fade
        // would start.
        crossfader.addCrossfadedParameter(0);
        // A block as long as the fade, so one default run() covers a whole fade.
        crossfader.setBlockSize(4);
    }

    // The output starts at -99, so a sample the crossfader fails to write shows up in the
    // comparison.
    std::vector<float> run(int n = 4)
    {
        std::vector<float> in(static_cast<std::size_t>(n), 0.0f), out(static_cast<std::size_t>(n), -99.0f);
        crossfader.processMono(in.data(), out.data(), n);
        return out;
    }
};
} // namespace

TEST_F(ProcessorCrossfaderFixture, LinearFadeOfFourSamplesHasWeightsInQuarters)
{
    EXPECT_EQ(crossfader.getFadeLength(), 4);
    crossfader.setParameterValue(0, 1.0f);
    // The crossfader holds the new value at once; the active instance keeps its old one until the fade ends.
    EXPECT_EQ(crossfader.getParameterValue(0), 1.0f);
    EXPECT_EQ(first->getParameterValue(0), 0.0f);

    // Fading from level 0 to level 1 makes each sample equal to the weight i / 4. The full weight
    // of 1 is first heard in the next block.
    EXPECT_EQ(run(), (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
    EXPECT_FALSE(crossfader.isFading());
    // Both instances must agree after a fade, since the next one starts from this value.
    EXPECT_EQ(first->getParameterValue(0), 1.0f);
    EXPECT_EQ(second->getParameterValue(0), 1.0f);
    EXPECT_EQ(&crossfader.getActiveInstance(), second);
    EXPECT_EQ(first->memoryResets, 1); // the instance that left the active role is cleared
    EXPECT_EQ(run(), (std::vector<float>{1, 1, 1, 1}));
}

TEST_F(ProcessorCrossfaderFixture, ValueEqualToTheActiveOneStartsNoFade)
{
    crossfader.setParameterValue(0, 0.0f);
    run();
    EXPECT_FALSE(crossfader.isFading());
    // The standby instance is not run at all while no fade is in progress.
    EXPECT_EQ(second->blocks, 0);
}

TEST_F(ProcessorCrossfaderFixture, ValuesArrivingDuringAFadeWaitAndOnlyTheNewestFollows)
{
    // Blocks of half the fade length leave a gap in mid-fade where new values can arrive.
    crossfader.setBlockSize(2);
    crossfader.setParameterValue(0, 1.0f);
    EXPECT_EQ(run(2), (std::vector<float>{0.0f, 0.25f}));
    crossfader.setParameterValue(0, 0.2f);
    crossfader.setParameterValue(0, 0.4f);
    EXPECT_EQ(run(2), (std::vector<float>{0.5f, 0.75f})); // the first fade ends undisturbed
    // The waiting value does not start its fade within the block that ends the first one; the next
    // block does that.
    EXPECT_FALSE(crossfader.isFading());
    const std::vector<float> next = run(2);
    EXPECT_TRUE(crossfader.isFading());
    // At weight 0.25 this is 0.75 * 1 + 0.25 * 0.4 = 0.85. Had 0.2 been taken instead, it would be
    // 0.8.
    EXPECT_FLOAT_EQ(next[1], 1.0f - 0.25f * 0.6f); // one fade from 1 towards the newest value 0.4
    run(2);
    EXPECT_EQ(run(2), (std::vector<float>{0.4f, 0.4f}));
}

TEST_F(ProcessorCrossfaderFixture, TwoCrossfadedParametersShareOneFadeAndOthersArriveAtOnce)
{
    crossfader.addCrossfadedParameter(1);
    crossfader.setParameterValue(0, 1.0f);
    crossfader.setParameterValue(1, 0.3f);
    // One block of four samples completes the change of both parameters, so the fades do not run
    // one after the other.
    run();
    EXPECT_FALSE(crossfader.isFading());
    EXPECT_EQ(first->getParameterValue(1), 0.3f);
    EXPECT_EQ(second->getParameterValue(1), 0.3f);

    // Not crossfaded: both at once, also during a fade.
    Level* third = new Level();
    Level* fourth = new Level();
    // 100 ms is far longer than the block of 4 samples below, so the fade is still running when
    // parameter 1 is set.
    Crossfader other(third, fourth, 100.0f, linear);
    other.addCrossfadedParameter(0);
    other.setBlockSize(4);
    other.setParameterValue(0, 1.0f);
    std::vector<float> buffer(4);
    other.processMono(buffer.data(), buffer.data(), 4);
    ASSERT_TRUE(other.isFading());
    other.setParameterValue(1, 0.7f);
    EXPECT_EQ(third->getParameterValue(1), 0.7f);
    EXPECT_EQ(fourth->getParameterValue(1), 0.7f);
}

TEST(ProcessorCrossfaderLength, FadeKeepsItsDurationAcrossRateChanges)
{
    Crossfader crossfader(new Level(), new Level(), 200.0f, linear);
    // 200 ms at 44100 Hz is 0.2 * 44100 = 8820 samples; doubling the rate doubles the count.
    EXPECT_EQ(crossfader.getFadeLength(), 8820);
    crossfader.setSampleRate(88200.0f);
    EXPECT_EQ(crossfader.getFadeLength(), 17640);
    EXPECT_EQ(crossfader.getActiveInstance().getSampleRate(), 88200.0f);
    EXPECT_EQ(crossfader.getStandbyInstance().getSampleRate(), 88200.0f);
}

TEST(ProcessorCrossfaderLength, FadeBuffersGrowToThePowerOfTwoOfTheBlockSize)
{
    Crossfader crossfader(new Level(), new Level(), 10.0f, linear);
    EXPECT_EQ(crossfader.getFadeBufferCapacity(), 0);
    const struct
    {
        // The capacity is the block size rounded up to a power of two, and it never shrinks: 513
        // needs 1024, and the later 100 leaves it there.
        int blockSize, capacity;
    } steps[] = {{300, 512}, {512, 512}, {513, 1024}, {100, 1024}};
    for (const auto& step : steps)
    {
        crossfader.setBlockSize(step.blockSize);
        EXPECT_EQ(crossfader.getFadeBufferCapacity(), step.capacity) << step.blockSize;
    }
}

TEST(ProcessorCrossfaderMirror, MirrorsTheFirstInstanceAndReportsNoLatency)
{
    auto* first = new TestModel<float>("model", 1, 2, 1.0f);
    auto* second = new TestModel<float>("model", 1, 2, 1.0f);
    first->latency = 64.0f;
    Crossfader crossfader(first, second, 200.0f, linear);
    EXPECT_EQ(crossfader.getName().toStdString(), "model");
    EXPECT_EQ(crossfader.getNumParameters(), 2);
    EXPECT_EQ(crossfader.getMetadataValue("Colour"), Variant("Purple"));
    // The 64 set on the first instance is not passed on.
    EXPECT_EQ(crossfader.getLatency(), 0.0f);
    EXPECT_TRUE(crossfader.isRoutingModeSupported(Routing::MonoToStereo));
    EXPECT_FALSE(crossfader.isRoutingModeSupported(Routing::Stereo));

    // The second instance has no limit set here, so its unchanged 0.5 shows that a value refused
    // by the first is not handed to it. Otherwise the two would drift apart.
    first->vetoAbove = 0.9f;
    EXPECT_FALSE(crossfader.setParameterValue(1, 0.95f));
    EXPECT_EQ(second->getParameterValue(1), 0.5f);

    crossfader.setProcessingMode(Mode::Bypass);
    EXPECT_EQ(second->getProcessingMode(), Mode::Bypass);
}

TEST_F(ProcessorCrossfaderFixture, InPlaceFadeMatchesSeparateBuffers)
{
    crossfader.setParameterValue(0, 1.0f);
    // Input values unlike any expected level, so samples left over from the input would be
    // noticed.
    std::vector<float> buffer{5, 6, 7, 8};
    crossfader.processMono(buffer.data(), buffer.data(), 4);
    EXPECT_EQ(buffer, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
}
