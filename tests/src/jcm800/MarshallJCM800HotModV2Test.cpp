/*
 * Exercises an amplifier processor from outside: every test builds its own instances, sets
 * parameters by index, pushes sample blocks through the mono entry point, and reads either the
 * output or the solver core and filters behind it. Component values in the core are read after a
 * block has run, while modes, latency and pending filter sets are read straight after the setter.
 * Processor state carries over from one block to the next, so the order of setters and runs is
 * part of what a test states. Many expected values are compared exactly, which pins the model's
 * numbers.
 */
#include "models/generation4/jcm800/MarshallJCM800HotModV2.h"

#include "models/generation4/jcm800/MarshallJCM800HotModV2Data.h"

#include "pyravin_core/logging/ConsoleLogger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <vector>

namespace Pyravin
{
namespace
{
using Amp = MarshallJCM800HotModV2;
using Mode = Amp::CircuitMode;
using Core = Amp::Core;
namespace Data = MarshallJCM800HotModV2Data;

std::unique_ptr<Amp> makeAmp(float rate = 44100.0f)
{
    return std::make_unique<Amp>(String("Amplifier"), rate);
}

/** Runs a block through the processor's mono entry point. */
std::vector<double> run(Amp& amp, const std::vector<double>& input)
{
    // Output goes to a separate buffer of the same length, so callers can feed one input to
    // several amplifiers.
    std::vector<double> output(input.size());
    amp.processMono(input.data(), output.data(), static_cast<int>(input.size()));
    return output;
}

// The phase starts at zero on every call, so the first sample is 0 and two calls do not join into
// one continuous tone.
std::vector<double> sine(double hz, double amplitude, float rate, int count)
{
    std::vector<double> x(static_cast<size_t>(count));
    for (int n = 0; n < count; ++n)
        x[static_cast<size_t>(n)] = amplitude * std::sin(2.0 * M_PI * hz * n / rate);
    return x;
}

TEST(MarshallJCM800HotModV2, ParametersAndConstruction)
{
    auto amp = makeAmp();
    const char* names[] = {"Status", "Gain",     "Bass",         "Middle",       "Treble",
                           "Volume", "Presence", "Hot Mod Gain", "Hot Mod Deep", "Circuit Mode"};
    const float defaults[] = {1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f};
    // Fatal on a mismatch, because the loop below indexes ten names and defaults.
    ASSERT_EQ(amp->getNumParameters(), 10);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(amp->getParameterName(i).toStdString(), names[i]);
        EXPECT_EQ(amp->getParameterDefaultValue(i), defaults[i]);
        EXPECT_EQ(amp->getParameterRange(i).start, 0.0f);
        EXPECT_EQ(amp->getParameterRange(i).end, 1.0f);
    }

    const Core& core = amp->getCore();
    // The output node is chosen per lane: the first three lanes read the vg2 node, the fourth
    // reads vk2.
    const int32_t outputs[4] = {Core::vg2Node, Core::vg2Node, Core::vg2Node, Core::vk2Node};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(core.outputNodeIndex[k], outputs[k]);
        EXPECT_EQ(core.stepFactor.get(k), 0.72);
    }
    EXPECT_EQ(core.maxIterations, 9);
    // The stored input starts at a large non-zero value with a stored output of 0; the memory
    // reset test expects this same pair again.
    EXPECT_EQ(amp->getDCFilter().getX1(), 258.05874203689046);
    EXPECT_EQ(amp->getDCFilter().getY1(), 0.0);
    EXPECT_EQ(amp->getCircuitMode(), Mode::Head);
    EXPECT_EQ(amp->getProcessingMode(), AudioProcessor::ProcessingMode::Process);
    EXPECT_EQ(amp->getOutputScalingFactor(Mode::Head), 0.0008);
    EXPECT_EQ(amp->getOutputScalingFactor(Mode::Preamp), 0.25);
    EXPECT_EQ(amp->getOutputScalingFactor(Mode::PowerAmp), 0.0005);

    // 441 samples are 10 ms at 44.1 kHz; the 6615 below are 150 ms.
    EXPECT_EQ(amp->getTonestack().crossfadeLength, 441);
    EXPECT_EQ(amp->getTonestack().rootChangeThreshold, 1000.0);
    for (const int tap : {0, 2})
    {
        auto& network = amp->getPowerAmpReactive(tap);
        EXPECT_EQ(network.crossfadeLength, 6615);
        EXPECT_EQ(network.rootChangeThreshold, 2.0);
        EXPECT_EQ(network.crossfadePolicy, Amp::PowerAmpWrapper::CurvedCrossfade);
        EXPECT_EQ(network.filterMemoryResetPolicy, Amp::PowerAmpWrapper::ResetOnCrossfade);
    }
}

TEST(MarshallJCM800HotModV2, ParameterMapping)
{
    auto amp = makeAmp();
    const Core& core = amp->getCore();
    // One silent sample is enough to bring a new setting into the core, so each case runs it
    // before reading conductances.
    const std::vector<double> one(1, 0.0);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // Gain: the two legs of the 1 Mohm pot, as conductances of stage 0.
    struct GainCase
    {
        float value;
        double taper;
    };
    // The taper is 0.1 at half travel and 0.55 at three quarters, halfway between 0.1 and 1. The
    // ends stop at 0.005 and 0.995, so neither leg of the pot reaches zero resistance and both
    // conductances stay finite. A NaN given directly to the taper function lands on the upper end.
    const GainCase gains[] = {
        {0.5f, 0.10000000149011612}, {0.0f, 0.004999999888241291}, {1.0f, 0.9950000047683716},
        {0.75f, 0.550000011920929},  {nan, 0.9950000047683716},
    };
    for (const GainCase& c : gains)
    {
        amp->setParameterValue(Amp::gainParameter, c.value);
        EXPECT_EQ(static_cast<double>(Amp::gainTaperOf(c.value)), c.taper) << c.value;
        run(*amp, one);
        // The component applies a NaN as the parameter's default.
        const double applied = std::isnan(c.value)
                                   ? Amp::gainTaperOf(amp->getParameterDefaultValue(Amp::gainParameter))
                                   : c.taper;
        // At half travel the taper of 0.1 splits the pot into 900 kohm for gs2 and 100 kohm for
        // gsh. For the NaN case the same pair is expected, since the parameter falls back to 0.5
        // before the taper is applied.
        EXPECT_EQ(core.gs2.get(0), 1.0 / ((1.0 - applied) * 1000000.0)) << c.value;
        EXPECT_EQ(core.gsh.get(0), 1.0 / (applied * 1000000.0)) << c.value;
    }

    // Hot-mod switches, on at 0.5 and above; NaN is their default, on.
    struct SwitchCase
    {
        float value;
        double grid, load, coupling;
    };
    // The rows 0.5 and 0.4999 sit on either side of the threshold, so a comparison that excluded
    // 0.5 would fail the first row.
    const SwitchCase switches[] = {{0.5f, 1.0 / 1100000.0, 1.0 / 268000.0, 6.9000000000000006e-09},
                                   {0.4999f, 1.0 / 200000.0, 1.0 / 203000.0, 2.2000000000000003e-09},
                                   {nan, 1.0 / 1100000.0, 1.0 / 268000.0, 6.9000000000000006e-09},
                                   {1.0f, 1.0 / 1100000.0, 1.0 / 268000.0, 6.9000000000000006e-09}};
    for (const SwitchCase& c : switches)
    {
        // Both switches take the same value, so a row checks their joint effect and does not tell
        // which switch drives which component.
        amp->setParameterValue(Amp::hotModGainParameter, c.value);
        amp->setParameterValue(Amp::hotModDeepParameter, c.value);
        run(*amp, one);
        EXPECT_EQ(core.gg2.get(2), c.grid) << c.value;
        EXPECT_EQ(core.gl2.get(1), c.load) << c.value;
        EXPECT_EQ(core.cc2.get(1), c.coupling) << c.value;
        EXPECT_EQ(core.cc1.get(2), c.coupling) << c.value;
    }

    // Status.
    amp->setParameterValue(Amp::statusParameter, 0.4999f);
    // Read without running a block: the processing mode follows the setter at once.
    EXPECT_EQ(amp->getProcessingMode(), AudioProcessor::ProcessingMode::Bypass);
    amp->setParameterValue(Amp::statusParameter, 0.5f);
    EXPECT_EQ(amp->getProcessingMode(), AudioProcessor::ProcessingMode::Process);

    // Circuit mode: thirds of the range; outside it and NaN held to the nearest end, never an index beyond 2.
    struct ModeCase
    {
        float value;
        Mode::Value mode;
    };
    // The float nearest to one third. Its lower neighbour must still select Head while the value
    // itself selects Preamp, which fixes the boundary as inclusive at the upper mode.
    const float third = 0.3333333432674408f;
    const ModeCase modes[] = {{0.0f, Mode::Head},
                              {std::nextafter(third, 0.0f), Mode::Head},
                              {third, Mode::Preamp},
                              {0.6666666865348816f, Mode::PowerAmp},
                              {1.0f, Mode::PowerAmp},
                              {-0.5f, Mode::Head},
                              {7.0f, Mode::PowerAmp},
                              {nan, Mode::Head},
                              {std::numeric_limits<float>::infinity(), Mode::PowerAmp}};
    for (const ModeCase& c : modes)
    {
        amp->setParameterValue(Amp::circuitModeParameter, c.value);
        EXPECT_EQ(amp->getCircuitMode(), c.mode) << c.value;
    }
}

TEST(MarshallJCM800HotModV2, FilterChangesArePublishedOnlyWhenCoefficientsChange)
{
    // At 48 kHz the 9600 samples below last 200 ms, against 7200 samples for the longest
    // crossfade.
    auto amp = makeAmp(48000.0f);
    // Longer than every crossfade (150 ms): the audio side has taken over whatever was published.
    const std::vector<double> settle(9600, 0.0);
    run(*amp, settle);
    auto& tonestack = amp->getTonestack();
    auto& tap0 = amp->getPowerAmpReactive(0);
    auto& tap2 = amp->getPowerAmpReactive(2);
    // The checks that follow only mean something if no set is pending from construction, hence the
    // fatal assertions.
    ASSERT_FALSE(tonestack.coefficientSets.hasNewState());
    ASSERT_FALSE(tap0.coefficientSets.hasNewState());

    // Values that leave the coefficients bit-identical publish nothing.
    amp->setParameterValue(Amp::presenceParameter, 0.5f);
    amp->setParameterValue(Amp::trebleParameter, 0.5f);
    amp->setParameterValue(Amp::middleParameter, 1.5f); // clamped like 1.0 ...
    // The step from 0.5 to the clamped 1.0 does change the coefficients, so this run takes over
    // that set before the repeated value is tested.
    run(*amp, settle);
    amp->setParameterValue(Amp::middleParameter, 1.0f); // ... so this one changes nothing
    EXPECT_FALSE(tonestack.coefficientSets.hasNewState());
    EXPECT_FALSE(tap0.coefficientSets.hasNewState());
    EXPECT_FALSE(tap2.coefficientSets.hasNewState());

    // The flags are read before any block runs, because processing would take the new sets over
    // and clear them.
    amp->setParameterValue(Amp::presenceParameter, 0.8f);
    EXPECT_TRUE(tap0.coefficientSets.hasNewState());
    EXPECT_TRUE(tap2.coefficientSets.hasNewState());
    amp->setParameterValue(Amp::bassParameter, 0.2f);
    EXPECT_TRUE(tonestack.coefficientSets.hasNewState());
    // Clears the pending sets, so that the flags below can come only from the new load.
    run(*amp, settle);

    // A new load is published to both networks whatever it is.
    amp->setSpeakerLoad(SpeakerReactiveLoad::defaultLoad());
    EXPECT_TRUE(tap0.coefficientSets.hasNewState());
    EXPECT_TRUE(tap2.coefficientSets.hasNewState());
    EXPECT_FALSE(tonestack.coefficientSets.hasNewState());
}

TEST(MarshallJCM800HotModV2, LatencyIsThePreampChainDelay)
{
    // The head contains the preamp chain and reports its 3 samples; the power amp alone reports
    // none.
    auto amp = makeAmp(192000.0f);
    amp->setParameterValue(Amp::circuitModeParameter, 0.0f);
    EXPECT_EQ(amp->getLatency(), 3.0f);
    amp->setParameterValue(Amp::circuitModeParameter, 0.5f);
    EXPECT_EQ(amp->getLatency(), 3.0f);
    amp->setParameterValue(Amp::circuitModeParameter, 1.0f);
    EXPECT_EQ(amp->getLatency(), 0.0f);

    // The preamp's answer to a step starts exactly three samples late: until then the output is that of
    // silence (the idle point's own settling, around 1e-9, is the same in both).
    auto delayed = makeAmp(192000.0f);
    auto silent = makeAmp(192000.0f);
    delayed->setParameterValue(Amp::circuitModeParameter, 0.5f);
    silent->setParameterValue(Amp::circuitModeParameter, 0.5f);
    // The step begins at index 2, so with a delay of 3 its first effect belongs at index 5.
    // Samples 0 to 4 must match the silent amplifier, and sample 5 must differ by far more than
    // the 1e-9 tolerance.
    std::vector<double> step(8, 0.0);
    for (size_t n = 2; n < step.size(); ++n)
        step[n] = 0.5;
    const auto y = run(*delayed, step);
    const auto idle = run(*silent, std::vector<double>(step.size(), 0.0));
    for (size_t n = 0; n < 5; ++n)
        EXPECT_NEAR(y[n], idle[n], 1e-9) << n;
    EXPECT_GT(std::abs(y[5] - idle[5]), 1e-6);
}

TEST(MarshallJCM800HotModV2, RateChangeKeepsCrossfadeDurations)
{
    auto amp = makeAmp(44100.0f);
    // Lengths are held in samples and must be recomputed: 10 ms becomes 480 and 150 ms becomes
    // 7200. Left at 441, the tone stack's fade would shrink to about 9.2 ms.
    amp->setSampleRate(48000.0f);
    EXPECT_EQ(amp->getTonestack().crossfadeLength, 480);
    EXPECT_EQ(amp->getPowerAmpReactive(0).crossfadeLength, 7200);
    EXPECT_EQ(amp->getPowerAmpReactive(2).crossfadeLength, 7200);
    EXPECT_EQ(amp->getCore().sampleRate, 48000.0f);
    EXPECT_EQ(amp->getDCFilter().getSampleRate(), 48000.0);
    EXPECT_EQ(amp->getInputFilter().getSampleRate(), 48000.0f);
    const auto y = run(*amp, sine(1000.0, 0.2, 48000.0f, 4800));
    for (const double v : y)
        ASSERT_TRUE(std::isfinite(v));
}

TEST(MarshallJCM800HotModV2, MemoryResetReturnsToIdle)
{
    auto amp = makeAmp(96000.0f);
    // A loud tone of about 21 ms moves filters and solver away from rest, so the checks below
    // cannot pass on untouched state.
    run(*amp, sine(200.0, 1.0, 96000.0f, 2000));
    amp->resetMemory();
    EXPECT_EQ(amp->getDCFilter().getX1(), 258.05874203689046);
    EXPECT_EQ(amp->getDCFilter().getY1(), 0.0);
    // The last solution and lane inputs return to 0, whereas the node's previous value returns to
    // its entry in the idle table.
    EXPECT_EQ(amp->getCore().lastSolution.vk2.get(3), 0.0);
    EXPECT_EQ(amp->getCore().laneInputs.get(1), 0.0);
    EXPECT_EQ(amp->getCore().nodes[Core::vp1Node].previous.get(0), Data::idlePoints[0][0]);
}

TEST(MarshallJCM800HotModV2, FiniteOutputInEveryCircuitModeWithoutStartStep)
{
    for (const float mode : {0.0f, 0.5f, 1.0f})
    {
        for (const float rate : {44100.0f, 192000.0f})
        {
            auto amp = makeAmp(rate);
            amp->setParameterValue(Amp::circuitModeParameter, mode);
            // The first block of a fresh instance must already be quiet, so the idle voltages may
            // not show up as a step at the output.
            const auto silence = run(*amp, std::vector<double>(64, 0.0));
            for (const double v : silence)
                EXPECT_LT(std::abs(v), 1e-6) << "mode " << mode << " rate " << rate;
            // A tenth of a second at either rate, which is 100 cycles of the tone, on the same
            // instance that has just played silence.
            const auto y = run(*amp, sine(1000.0, 0.5, rate, static_cast<int>(rate / 10)));
            double peak = 0.0;
            for (const double v : y)
            {
                // Tested before the peak is updated, because std::max(peak, NaN) returns peak and
                // would hide the bad sample.
                ASSERT_TRUE(std::isfinite(v)) << "mode " << mode;
                peak = std::max(peak, std::abs(v));
            }
            // Guards against an output that is finite merely because it is muted.
            EXPECT_GT(peak, 1e-3) << "mode " << mode << " rate " << rate;
        }
    }
}

TEST(MarshallJCM800HotModV2, NonFiniteSamplesAreSilenceAndProcessingRecovers)
{
    for (const float mode : {0.0f, 1.0f})
    {
        auto amp = makeAmp(48000.0f);
        auto reference = makeAmp(48000.0f);
        amp->setParameterValue(Amp::circuitModeParameter, mode);
        reference->setParameterValue(Amp::circuitModeParameter, mode);
        auto x = sine(440.0, 0.3, 48000.0f, 4800);
        auto withNaN = x;
        // The reference gets zeros at the same two positions, so the outputs agree only if each
        // bad sample is treated as silence.
        withNaN[100] = std::numeric_limits<double>::quiet_NaN();
        withNaN[101] = std::numeric_limits<double>::infinity();
        x[100] = x[101] = 0.0;
        const auto y = run(*amp, withNaN);
        const auto expected = run(*reference, x);
        for (size_t n = 0; n < y.size(); ++n)
        {
            ASSERT_TRUE(std::isfinite(y[n])) << n;
            // Covers the samples after the bad ones too: a NaN kept in a filter or solver memory
            // would spread into later output.
            ASSERT_NEAR(y[n], expected[n], 1e-12) << n;
        }
    }
}

TEST(MarshallJCM800HotModV2, HeadEqualsPreampIntoPowerAmpBitForBit)
{
    // The head runs the tone stack and the grid-drive network as one cascade: it must give what the preamp
    // followed by the power amp gives, also while either network crossfades to new settings.
    constexpr float rate = 192000.0f;
    // The head stays in its default mode. At the default scales the chain would give 0.25 * 0.0005
    // = 0.000125 against the head's 0.0008, so all three get unit scales below.
    auto head = makeAmp(rate), preamp = makeAmp(rate), powerAmp = makeAmp(rate);
    preamp->setParameterValue(Amp::circuitModeParameter, 0.5f);
    powerAmp->setParameterValue(Amp::circuitModeParameter, 1.0f);
    // Unit output scales, so that the modes' outputs compose exactly.
    for (Amp* amp : {head.get(), preamp.get(), powerAmp.get()})
        for (const auto mode : {Mode::Head, Mode::Preamp, Mode::PowerAmp})
            amp->setOutputScalingFactor(mode, 1.0);
    const auto x = sine(330.0, 0.5, rate, 12000);
    // The sizes add up to 858 samples per five rounds and include a single-sample block, so the
    // result may not depend on how the signal is cut.
    const int blockSizes[] = {256, 1, 37, 64, 500};
    size_t offset = 0;
    for (int round = 0; offset < x.size(); ++round)
    {
        // The new bass goes to the head and to the preamp, which holds the tone stack in the split
        // chain. Round 3 starts at sample 294, in the middle of the tone.
        if (round == 3)
            for (Amp* amp : {head.get(), preamp.get()})
                amp->setParameterValue(Amp::bassParameter, 0.9f);
        // Presence belongs to the power amp half. Round 40 starts at sample 8 * 858 = 6864; a 150
        // ms fade lasts 28800 samples at this rate, so the remaining 5136 fall within it.
        if (round == 40)
            for (Amp* amp : {head.get(), powerAmp.get()})
                amp->setParameterValue(Amp::presenceParameter, 0.1f);
        // Trims the last block to the 488 samples that are left.
        const size_t n = std::min(static_cast<size_t>(blockSizes[round % 5]), x.size() - offset);
        const std::vector<double> block(x.begin() + static_cast<long>(offset),
                                        x.begin() + static_cast<long>(offset + n));
        const auto y = run(*head, block);
        const auto expected = run(*powerAmp, run(*preamp, block));
        // Comparing bytes also tells 0.0 from -0.0, which a numeric comparison treats as equal.
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(std::memcmp(&y[i], &expected[i], sizeof(double)), 0)
                << "sample " << offset + i << ": " << y[i] << " against " << expected[i];
        offset += n;
    }
}

TEST(MarshallJCM800HotModV2, DestructionLogsTheSolverStateAtDebugLevelOnly)
{
    ConsoleLogger& logger = ConsoleLogger::getInstance();
    // The logger is shared by the whole process, so its level is saved here and put back at the
    // end.
    const LogLevel before = logger.getMinimumLevel();
    for (const LogLevel level : {INFO, DEBUG})
    {
        logger.setMinimumLevel(level);
        auto amp = makeAmp();
        // The expected text is built from the nodes' previous values while the amplifier still
        // exists.
        const std::string dump = [&]
        {
            Core::VoltageState last;
            for (int node = 0; node < Core::numNodes; ++node)
                last[node] = amp->getCore().nodes[node].previous;
            return last.toString().toStdString();
        }();
        // Capture starts after construction, so only what the destructor prints is compared.
        testing::internal::CaptureStdout();
        // This is the smart pointer's reset: it destroys the amplifier and so triggers the log
        // line.
        amp.reset();
        std::cout.flush();
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, level == DEBUG ? "[DEBUG] " + dump + "\r\n" : std::string()) << level;
    }
    logger.setMinimumLevel(before);
}

} // namespace
} // namespace Pyravin
