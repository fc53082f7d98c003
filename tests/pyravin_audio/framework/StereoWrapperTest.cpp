/*
 * Checks a wrapper that builds a stereo processor from two mono instances, one for each channel.
 * Changes made through the wrapper go to both instances, while its name, its latency and the
 * decision on a refused value come from the left one. The left model adds 1 to its input and the
 * right one adds 2, so the output shows which instance handled a channel. The shared log shows
 * which of them were called.
 */
#include "GraphTestModels.h"
#include "pyravin_audio/graph/SpecializedAudioProcessorStereoWrapper.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Pyravin;
using namespace GraphTesting;

namespace
{
using Model = TestModel<double>;
using Wrapper = SpecializedAudioProcessorStereoWrapper<double>;

struct StereoWrapper : ::testing::Test
{
    // Declared before the models that write to it, so it is destroyed after the wrapper.
    std::vector<std::string> log;
    Model* left = new Model("left", 1, 1, 1.0, &log);
    Model* right = new Model("right", 1, 1, 2.0, &log);
    // The flag permits routings that make two outputs from one input.
    Wrapper wrapper{left, right, true};

    StereoWrapper() { wrapper.setBlockSize(8); }
};
} // namespace

TEST_F(StereoWrapper, MirrorsTheLeftInstanceAndPassesChangesToBoth)
{
    EXPECT_EQ(wrapper.getName().toStdString(), "left");
    EXPECT_EQ(wrapper.getNumParameters(), 2);
    EXPECT_EQ(wrapper.getParameterName(1).toStdString(), "Amount");
    EXPECT_EQ(wrapper.getMetadataValue("Colour"), Variant("Purple"));

    EXPECT_TRUE(wrapper.setParameterValue(1, 0.75f));
    // Both instances are checked, since a change that reached only one would make the channels
    // sound different.
    EXPECT_EQ(left->getParameterValue(1), 0.75f);
    EXPECT_EQ(right->getParameterValue(1), 0.75f);

    EXPECT_TRUE(wrapper.setMetadataValue("Colour", Variant("Greem")).isSuccess());
    EXPECT_EQ(right->getMetadataValue("Colour"), Variant("Greem"));

    wrapper.setSampleRate(48000.0f);
    wrapper.setBpm(100.0f);
    wrapper.resetMemory();
    EXPECT_EQ(right->getSampleRate(), 48000.0f);
    EXPECT_EQ(right->getBpm(), 100.0f);
    EXPECT_EQ(left->memoryResets, 1);
    EXPECT_EQ(right->memoryResets, 1);
}

TEST_F(StereoWrapper, AChangeTheLeftInstanceVetoesIsRefusedEverywhere)
{
    // Only the left instance gets a limit. The right one would have no reason to refuse 0.95, so
    // its unchanged 0.5 shows the value was never passed on.
    left->vetoAbove = 0.9f;
    EXPECT_FALSE(wrapper.setParameterValue(1, 0.95f));
    EXPECT_EQ(wrapper.getParameterValue(1), 0.5f);
    EXPECT_EQ(left->getParameterValue(1), 0.5f);
    EXPECT_EQ(right->getParameterValue(1), 0.5f);
}

TEST_F(StereoWrapper, EachInstanceProcessesItsOwnChannel)
{
    std::vector<double> inLeft{1, 2}, inRight{10, 20}, outLeft(2), outRight(2);
    wrapper.processStereo(inLeft.data(), inRight.data(), outLeft.data(), outRight.data(), 2);
    EXPECT_EQ(outLeft, (std::vector<double>{2, 3}));
    EXPECT_EQ(outRight, (std::vector<double>{12, 22}));

    // Mono leaves the right instance alone.
    log.clear();
    wrapper.processMono(inLeft.data(), outLeft.data(), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"left:mono"}));

    // Mono-to-stereo in place: the right instance still sees the unprocessed input.
    std::vector<double> buffer{1, 2};
    // The left output overwrites the input here. If the right instance read the buffer afterwards,
    // it would see {2, 3} and give {4, 5} instead of {3, 4}.
    wrapper.processMonoToStereo(buffer.data(), buffer.data(), outRight.data(), 2);
    EXPECT_EQ(buffer, (std::vector<double>{2, 3}));
    EXPECT_EQ(outRight, (std::vector<double>{3, 4}));

    // One result goes to both outputs. Had the right instance processed its own channel, outRight
    // would be {3, 4} rather than {2, 3}.
    wrapper.processMonoToDualMono(inLeft.data(), outLeft.data(), outRight.data(), 2);
    EXPECT_EQ(outRight, outLeft);
}

TEST_F(StereoWrapper, RoutingsWithOneInputNeedTheFlag)
{
    // Differs from the fixture's wrapper only in the flag. Plain mono and the routings with two
    // inputs do not depend on it.
    Wrapper withoutFlag(new Model("l", 1, 1), new Model("r", 1, 1), false);
    const struct
    {
        Routing::Value routing;
        bool withFlag, without;
    } cases[] = {{Routing::Mono, true, true},
                 {Routing::MonoToDualMono, true, false},
                 {Routing::MonoToStereo, true, false},
                 {Routing::Stereo, true, true},
                 {Routing::StereoToDualMono, true, true}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(wrapper.isRoutingModeSupported(c.routing), c.withFlag) << c.routing;
        EXPECT_EQ(withoutFlag.isRoutingModeSupported(c.routing), c.without) << c.routing;
    }
}

TEST_F(StereoWrapper, ModesAndLatencyFollowTheInstances)
{
    left->latency = 7.0f;
    right->latency = 99.0f;
    // The right instance's 99 is ignored, although it is larger.
    EXPECT_EQ(wrapper.getLatency(), 7.0f);

    wrapper.setProcessingMode(Mode::Bypass);
    EXPECT_EQ(left->getProcessingMode(), Mode::Bypass);
    EXPECT_EQ(right->getProcessingMode(), Mode::Bypass);
    wrapper.setMasterProcessingMode(Mode::Mute, false);
    EXPECT_EQ(right->getMasterProcessingMode(), Mode::Mute);
    // Both modes return to Process, so the Bypass checked at the end can only come from the left
    // instance.
    wrapper.setMasterProcessingMode(Mode::Process, false);
    wrapper.setProcessingMode(Mode::Process);
    wrapper.setRoutingMode(Routing::Stereo);
    EXPECT_EQ(right->getRoutingMode(), Routing::Stereo);

    // The left instance's own change is copied back through the wrapper to both.
    left->setProcessingMode(Mode::Bypass);
    // The left instance was changed directly, not through the wrapper's setter, so this call is
    // needed to bring the wrapper and the right instance into line.
    wrapper.synchronizeProcessingMode();
    EXPECT_EQ(wrapper.getProcessingMode(), Mode::Bypass);
    EXPECT_EQ(right->getProcessingMode(), Mode::Bypass);
}
