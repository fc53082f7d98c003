/*
 * Checks the base processor's modes, routings, temporary modes and channel bookkeeping through a
 * probe that logs hooks in hooks and processing callbacks in calls. The probe's arithmetic tells
 * the callbacks apart: mono gives 2x + 1, stereo gives 2x on the left and 3x on the right, and
 * stereo to dual mono gives the sum. An output therefore shows which path ran, or that the block
 * was bypassed or muted. A processor has its own mode and a master mode, and what a block does
 * depends on both.
 */
#include "ProbeProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace ProcessorTesting;

namespace
{
using Probe = ProbeProcessor<double>;

// The output starts at -7, a value no expected result contains, so a path that leaves the buffer
// unwritten shows up.
std::vector<double> runMono(Probe& p, std::vector<double> input)
{
    std::vector<double> out(input.size(), -7.0);
    p.processMono(input.data(), out.data(), static_cast<int>(input.size()));
    return out;
}
} // namespace

TEST(AudioProcessor, StartsInProcessMonoWithTheDefaultTempoAndTemporaryDuration)
{
    Probe p(1, 2, 44100.0f);
    EXPECT_EQ(p.getProcessingMode(), Mode::Process);
    EXPECT_EQ(p.getMasterProcessingMode(), Mode::Process);
    EXPECT_EQ(p.getRoutingMode(), Routing::Mono);
    EXPECT_EQ(p.getBpm(), 120.0f);
    // The default temporary duration is 250 ms: 44100 x 0.25 = 11025 samples, and 12000 at 48 kHz.
    EXPECT_EQ(p.getTemporaryDuration(), 11025);
    EXPECT_EQ(p.getTemporaryTargetMode(), Mode::Process);
    EXPECT_EQ(p.getTimeInfo(), nullptr);
    EXPECT_EQ(Probe(1, 1, 48000.0f).getTemporaryDuration(), 12000);
    // The construction's routing hook reaches the base's own empty hook, not the probe's.
    EXPECT_TRUE(p.hooks.empty());
}

// The output follows the master mode unless that is Process, in which case the own mode counts.
// Latency goes by another rule: it is 0 when either mode is Bypass. With master Mute and own
// Bypass the block is muted, yet the latency is 0.
TEST(AudioProcessor, EffectiveModeIsTheMasterModeUnlessThatIsProcess)
{
    struct Case
    {
        Mode::Value master;
        Mode::Value own;
        std::vector<double> expected; // for the input {1, 2}
        float latency;
    };
    const std::vector<Case> cases = {
        {Mode::Process, Mode::Process, {3, 5}, 4.5f},
        {Mode::Bypass, Mode::Process, {1, 2}, 0.0f},
        {Mode::Process, Mode::Mute, {0, 0}, 4.5f},
        {Mode::Mute, Mode::Bypass, {0, 0}, 0.0f},
        {Mode::Process, Mode::Bypass, {1, 2}, 0.0f},
        {Mode::Mute, Mode::Process, {0, 0}, 4.5f},
        {Mode::Process, Mode::TemporaryPostMute, {0, 0}, 4.5f},
    };
    for (const Case& c : cases)
    {
        Probe p;
        p.latency = 4.5f;
        // One second is far longer than the two-sample block, so the post-mute case is still in
        // its temporary phase when the output is read.
        p.setTemporaryProcessingModeSettings(1000.0f, Mode::TemporaryPostMute, false);
        p.setMasterProcessingMode(c.master, true);
        p.setProcessingMode(c.own);
        EXPECT_EQ(runMono(p, {1, 2}), c.expected) << c.master << " " << c.own;
        EXPECT_EQ(p.getLatency(), c.latency) << c.master << " " << c.own;
    }
}

TEST(AudioProcessor, EveryRoutingEntryPointReachesTheCallbackOfItsOwnRouting)
{
    Probe p;
    std::vector<double> inL = {1, 2}, inR = {10, 20}, outL(2), outR(2);
    p.processMonoToDualMono(inL.data(), outL.data(), outR.data(), 2);
    EXPECT_EQ(outL, (std::vector<double>{3, 5}));
    // Dual mono runs the mono callback once and gives both outputs the same samples.
    EXPECT_EQ(outR, outL);
    p.processMonoToStereo(inL.data(), outL.data(), outR.data(), 2);
    // Here the right side is one above the left, so a mere copy of the left channel would fail.
    EXPECT_EQ(outR, (std::vector<double>{4, 6}));
    p.processStereo(inL.data(), inR.data(), outL.data(), outR.data(), 2);
    EXPECT_EQ(outL, (std::vector<double>{2, 4}));
    EXPECT_EQ(outR, (std::vector<double>{30, 60}));
    p.processStereoToDualMono(inL.data(), inR.data(), outL.data(), outR.data(), 2);
    // Both inputs are summed: 1 + 10 = 11 and 2 + 20 = 22.
    EXPECT_EQ(outL, (std::vector<double>{11, 22}));
    // One callback per entry point, each with the full block length. Mono to stereo is logged as
    // "mono" as well.
    EXPECT_EQ(p.calls,
              (std::vector<Probe::Call>{{"mono", 2}, {"mono", 2}, {"stereo", 2}, {"stereoToDualMono", 2}}));
}

TEST(AudioProcessor, MultichannelEntryFollowsTheRoutingAndTheBypassAndMuteModes)
{
    struct Case
    {
        Routing::Value routing;
        Mode::Value mode;
        // Expected single samples of the three outputs; -1 means the output was left alone.
        std::vector<double> out0, out1, out2;
    };
    // Inputs: channel 0 = 1, channel 1 = 10, channel 2 = 100; outputs start at -1.
    const std::vector<Case> cases = {
        {Routing::Mono, Mode::Process, {3}, {-1}, {-1}},
        {Routing::MonoToDualMono, Mode::Process, {3}, {3}, {-1}},
        {Routing::MonoToStereo, Mode::Process, {3}, {3}, {-1}},
        {Routing::Stereo, Mode::Process, {2}, {30}, {-1}},
        {Routing::StereoToDualMono, Mode::Process, {11}, {11}, {-1}},
        {Routing::Stereo, Mode::Bypass, {1}, {10}, {-1}}, // two inputs have an output of the same index
        {Routing::Stereo, Mode::Mute, {0}, {0}, {0}},     // every output is zeroed
        {static_cast<Routing::Value>(7), Mode::Process, {0}, {0}, {0}}, // not a routing: mute
        {static_cast<Routing::Value>(-3), Mode::Process, {0}, {0}, {0}},
    };
    for (const Case& c : cases)
    {
        // Three outputs against two inputs, so the third shows whether a mode touches channels
        // outside the routing. Processing and bypass leave it at -1, muting does not.
        Probe p(2, 3);
        p.setRoutingMode(c.routing);
        p.setProcessingMode(c.mode);
        std::vector<double> i0 = {1}, i1 = {10}, o0 = {-1}, o1 = {-1}, o2 = {-1};
        const double* inputs[] = {i0.data(), i1.data()};
        double* outputs[] = {o0.data(), o1.data(), o2.data()};
        p.processMultichannel(inputs, outputs, 2, 3, 1);
        EXPECT_EQ(o0, c.out0) << c.routing << " " << c.mode;
        EXPECT_EQ(o1, c.out1) << c.routing << " " << c.mode;
        EXPECT_EQ(o2, c.out2) << c.routing << " " << c.mode;
    }
}

// While bypassed, a new routing is stored without calling the routing hook. Leaving bypass applies
// it, between the notice that the mode is about to change and the notice that it has changed.
TEST(AudioProcessor, RoutingInBypassTakesEffectAtTheNextRebinding)
{
    Probe p;
    p.setProcessingMode(Mode::Bypass);
    p.hooks.clear();
    p.setRoutingMode(Routing::Stereo);
    EXPECT_TRUE(p.hooks.empty());
    p.setProcessingMode(Mode::Process);
    // In these entries 10 is Process, 11 is Bypass and 3 is Stereo.
    EXPECT_EQ(p.hooks,
              (std::vector<std::string>{"modeAboutToChange 10 from 11", "routing 3", "modeChange 10"}));

    // The same routing again still rebinds and calls the hook.
    p.hooks.clear();
    p.setRoutingMode(Routing::Stereo);
    EXPECT_EQ(p.hooks, (std::vector<std::string>{"routing 3"}));

    std::vector<double> l = {1}, r = {10}, ol = {0}, orr = {0};
    const double* inputs[] = {l.data(), r.data()};
    double* outputs[] = {ol.data(), orr.data()};
    p.processMultichannel(inputs, outputs, 2, 2, 1);
    // The right output is 3 x 10 = 30, so the stereo callback is really bound and not just
    // reported by the hook.
    EXPECT_EQ(orr[0], 30.0);
}

// An unknown value is stored and returned by the getter, but the processing set up before it stays
// in force, for the own mode as for the master mode.
TEST(AudioProcessor, ModeValuesOutsideTheEnumerationLeaveTheEntryPointsAsTheyWere)
{
    for (int value : {-1, 0, 9, 15, 1000})
    {
        Probe p;
        // Starts from Mute because its zeros differ from processed output, from bypassed input and
        // from the -7 fill.
        p.setProcessingMode(Mode::Mute);
        p.setProcessingMode(static_cast<Mode::Value>(value));
        EXPECT_EQ(p.getProcessingMode(), value);
        EXPECT_EQ(runMono(p, {1, 2}), (std::vector<double>{0, 0})) << value;
        p.setMasterProcessingMode(static_cast<Mode::Value>(value), true);
        EXPECT_EQ(runMono(p, {1, 2}), (std::vector<double>{0, 0})) << value;
    }
}

// Without the immediate flag the master's bypass is announced and stored, but a running tail goes
// on. With the flag the bypass applies to the very next block.
TEST(AudioProcessor, MasterModeWaitsForARunningTemporaryModeUnlessImmediate)
{
    for (bool immediate : {false, true})
    {
        Probe p;
        p.setTemporaryProcessingModeSettings(1000.0f, Mode::Bypass, true);
        p.setProcessingMode(Mode::TemporaryTail);
        p.hooks.clear();
        p.setMasterProcessingMode(Mode::Bypass, immediate);
        EXPECT_EQ(p.hooks.front(), immediate ? "masterAboutToChange 11 immediate" : "masterAboutToChange 11");
        EXPECT_EQ(p.hooks.back(), "masterChange 11");
        // Drops earlier callbacks, so that the check below sees those of this one block.
        p.calls.clear();
        runMono(p, {1, 2});
        // The tail feeds the processor silence; bypass runs none of its callbacks.
        EXPECT_EQ(p.calls.empty(), immediate);
    }
}

TEST(AudioProcessor, TemporaryDurationKeepsItsMillisecondsAcrossRateChanges)
{
    Probe p(1, 1, 44100.0f);
    p.setSampleRate(88200.0f);
    // 250 ms at twice the rate is twice the samples: 88200 x 0.25 = 22050.
    EXPECT_EQ(p.getTemporaryDuration(), 22050);

    Probe q(1, 1, 44100.0f);
    // 1 ms at 44.1 kHz is about 44 samples, so the 10-sample block below ends inside the temporary
    // mode and the counter stands at 10.
    q.setTemporaryProcessingModeSettings(1.0f, Mode::Bypass, false);
    q.setProcessingMode(Mode::TemporaryTail);
    std::vector<double> x(10);
    q.processMono(x.data(), x.data(), 10);
    EXPECT_EQ(q.getTemporaryCounter(), 10);
    // The last argument restarts the counter: 100 ms gives 4410 samples, counted from 0 again.
    q.setTemporaryProcessingModeSettings(100.0f, Mode::Bypass, true);
    EXPECT_EQ(q.getTemporaryDuration(), 4410);
    EXPECT_EQ(q.getTemporaryCounter(), 0);
    EXPECT_EQ(q.getTemporaryTargetMode(), Mode::Bypass);
}

// A duration too long for an int becomes the largest int. A NaN, whether it comes from the
// duration or from the sample rate, gives 0 samples.
TEST(AudioProcessor, TemporaryDurationsSaturateInsteadOfOverflowing)
{
    Probe p(1, 1, 44100.0f);
    p.setTemporaryProcessingModeSettings(1e30f, Mode::Bypass, false);
    EXPECT_EQ(p.getTemporaryDuration(), INT32_MAX);
    p.setTemporaryProcessingModeSettings(std::nanf(""), Mode::Bypass, false);
    EXPECT_EQ(p.getTemporaryDuration(), 0);
    p.setTemporaryProcessingModeSettings(250.0f, Mode::Bypass, false);
    p.setSampleRate(std::nanf(""));
    EXPECT_EQ(p.getTemporaryDuration(), 0);
}

// Mono needs one input and one output, the two mono-to-two modes need a second output, and the
// stereo-input modes need two of both. Value 5 is not a routing and is refused for each channel
// count here.
TEST(AudioProcessor, RoutingSupportFollowsTheChannelCounts)
{
    struct Case
    {
        int inputs, outputs;
        std::vector<bool> supported; // Mono, MonoToDualMono, MonoToStereo, Stereo, StereoToDualMono, 5
    };
    const std::vector<Case> cases = {
        {1, 2, {true, true, true, false, false, false}},
        {2, 2, {true, true, true, true, true, false}},
        {1, 1, {true, false, false, false, false, false}},
        {2, 1, {true, false, false, false, false, false}},
        {1, 0, {false, false, false, false, false, false}},
        {0, 2, {false, false, false, false, false, false}},
    };
    for (const Case& c : cases)
    {
        Probe p(c.inputs, c.outputs);
        for (int mode = 0; mode < 6; ++mode)
            EXPECT_EQ(p.isRoutingModeSupported(static_cast<Routing::Value>(mode)), c.supported[size_t(mode)])
                << c.inputs << " in, " << c.outputs << " out, routing " << mode;
    }
}

TEST(AudioProcessor, ChannelCountsTempoTimeInfoAndSidechainRecords)
{
    Probe p(1, 1);
    AudioProcessor::SidechainBuffer record;
    record.integer = 5;
    record.flag = true;
    p.setSidechainInput(0, record);
    // Setting the same record again still calls the hook, hence two "sidechain 0" entries at the
    // end.
    p.setSidechainInput(0, record);
    EXPECT_EQ(p.getSidechainInput(0)->integer, 5);

    p.setNumInputChannels(2);
    EXPECT_EQ(p.getNumInputChannels(), 2);
    // Changing the number of inputs puts the records back to their defaults of -1, -1 and false,
    // so the 5 stored before is gone.
    EXPECT_EQ(p.getSidechainInput(0)->integer, -1);
    EXPECT_EQ(p.getSidechainInput(1)->real, -1.0f);
    EXPECT_FALSE(p.getSidechainInput(1)->flag);
    p.setNumInputChannels(1);
    EXPECT_EQ(p.getMonoInputChannel(), 0);

    // Indexes outside the input channels never reach the records.
    for (int index : {-1, 1, 1000})
    {
        p.setSidechainInput(index, record);
        EXPECT_EQ(p.getSidechainInput(index), nullptr);
    }

    // 120 is already the default tempo, so this call runs no hook; the change to 90 accounts for
    // the single "bpm" entry.
    p.setBpm(120.0f);
    p.setBpm(90.0f);
    EXPECT_EQ(p.getBpm(), 90.0f);

    Pyravin::TimeInfo info;
    p.setTimeInfo(&info);
    // The same address comes back, so the processor refers to the caller's object and holds no
    // copy.
    EXPECT_EQ(p.getTimeInfo(), &info);
    // The out-of-range sidechain calls, the channel count changes and the time info add nothing to
    // this list.
    EXPECT_EQ(p.hooks, (std::vector<std::string>{"sidechain 0", "sidechain 0", "bpm"}));
}
