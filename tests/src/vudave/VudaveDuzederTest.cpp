/*
 * Exercises one amplifier processor from its control table down to the audio it produces. The
 * helpers build an instance, feed it a test signal in small blocks and measure the level, so most
 * tests set controls first, then run a signal, then look at the output or at the internal solvers
 * and filter networks. State lives in the processor and carries over from one run to the next, so
 * tests that need a clean start build a new instance or reset its memory. Tests that read solver
 * components without playing audio must first take the controls over explicitly. The last test
 * drives the model through the render tool instead, at a host rate of 48 kHz.
 */
#include "models/generation4/vudave/VudaveDuzeder.h"

#include "render/ModelRenderer.h"
#include "render/PluckedStringGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Pyravin
{
namespace
{
using Amp = VudaveDuzeder;
using Mode = Amp::CircuitMode;

// Selector values that land on positions 0, 1 and 2; the same three serve the channel and the
// circuit mode, as both selectors split their range alike.
constexpr float channelValues[3] = {0.0f, 0.5f, 1.0f};
constexpr float modeValues[3] = {0.0f, 0.5f, 1.0f};

// Gives the calling test sole ownership of a new processor with its controls at their defaults, so
// nothing carries over from another test.
std::unique_ptr<Amp> makeAmp(float rate = 44100.0f)
{
    return std::make_unique<Amp>(String("Vudave Duzeder"), rate);
}

/** Runs input through the processor's mono entry point in blocks of 64. */
std::vector<double> run(Amp& amp, const std::vector<double>& input)
{
    std::vector<double> output(input.size());
    // The last block is shorter when the length is no multiple of 64: 100 samples go in as 64 and
    // then 36. An empty input makes no call and returns an empty vector. The processor keeps its
    // state between blocks and between calls, so two runs in a row play as one longer signal.
    for (size_t start = 0; start < input.size(); start += 64)
    {
        const int n = static_cast<int>(std::min<size_t>(64, input.size() - start));
        amp.processMono(input.data() + start, output.data() + start, n);
    }
    return output;
}

// The phase starts at zero, so the first sample is 0 and the signal begins without a jump. The
// product is already a double when it is divided by the rate, so no integer division takes place.
std::vector<double> sine(double hz, double amplitude, float rate, int count)
{
    std::vector<double> x(static_cast<size_t>(count));
    for (int n = 0; n < count; ++n)
        x[static_cast<size_t>(n)] = amplitude * std::sin(2.0 * M_PI * hz * n / rate);
    return x;
}

// Callers pass a start index to leave the settling part out of the level. It must be below the
// size of the vector, because the divisor is the unsigned difference of the two.
double rms(const std::vector<double>& x, size_t from = 0)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += x[i] * x[i];
    return std::sqrt(sum / static_cast<double>(x.size() - from));
}

TEST(VudaveDuzeder, ParameterTableAndFreshState)
{
    auto amp = makeAmp();
    struct Case
    {
        const char* name;
        float defaultValue;
    };
    // The row number is the parameter index, so the rows must stay in the order of the processor's
    // parameters. Names are compared as text and defaults exactly.
    const Case table[Amp::numParameters] = {
        {"Status", 1.0f},        {"Channel", 1.0f},      {"Ch1 Volume", 0.5f},   {"Ch1 Bass", 0.5f},
        {"Ch1 Mid", 0.5f},       {"Ch1 Treble", 0.5f},   {"Ch2 Gain", 0.5f},     {"Ch2 Bass", 0.5f},
        {"Ch2 Mid", 0.5f},       {"Ch2 Treble", 0.5f},   {"Ch2 Volume", 0.5f},   {"Ch2 Mode", 0.0f},
        {"Ch3 Gain", 0.5f},      {"Ch3 Bass", 0.5f},     {"Ch3 Mid", 0.5f},      {"Ch3 Treble", 0.5f},
        {"Ch3 Volume", 0.5f},    {"Parameter 17", 0.5f}, {"Parameter 18", 0.5f}, {"Parameter 19", 0.5f},
        {"Master Select", 0.5f}, {"Master 1", 0.5f},     {"Master 2", 0.5f},     {"Presence", 0.5f},
        {"Deep", 0.5f},          {"Circuit Mode", 0.0f}};
    // Stops the test on a wrong count, so the loop below does not ask the processor for parameters
    // it lacks.
    ASSERT_EQ(amp->getNumParameters(), Amp::numParameters);
    for (int i = 0; i < Amp::numParameters; ++i)
    {
        EXPECT_EQ(amp->getParameterName(i).toStdString(), table[i].name) << i;
        EXPECT_EQ(amp->getParameterDefaultValue(i), table[i].defaultValue) << i;
        EXPECT_EQ(amp->getParameterRange(i).start, 0.0f) << i;
        EXPECT_EQ(amp->getParameterRange(i).end, 1.0f) << i;
    }

    // Defaults: channel 3, processing, head mode, "Ch2 Mode" off (the first two voicings pass).
    EXPECT_EQ(amp->getChannel(), 2);
    EXPECT_EQ(amp->getProcessingMode(), AudioProcessor::ProcessingMode::Process);
    EXPECT_EQ(amp->getCircuitMode(), Mode::Head);
    EXPECT_EQ(amp->getCh2Voicing(0).mix, 1.0f);
    EXPECT_EQ(amp->getCh2Voicing(1).mix, 1.0f);
    EXPECT_EQ(amp->getCh2Voicing(2).mix, 0.0f);
    EXPECT_EQ(amp->getCh3Voicing().mix, 1.0f);
    EXPECT_EQ(amp->getOutputScalingFactor(Mode::Head), 0.0023);
    EXPECT_EQ(amp->getOutputScalingFactor(Mode::Preamp), 0.25);
    EXPECT_EQ(amp->getOutputScalingFactor(Mode::PowerAmp), 0.0005);
    for (const int channel : {0, 1, 2})
        EXPECT_EQ(amp->getDcBlocker(channel).getY1(), 0.0);
    // The input memories start near 200 while the output memories start at zero. Channels 2 and 3
    // agree as far as 198.5913219120 and differ only after that, so the exact comparison also
    // tells these two apart.
    EXPECT_EQ(amp->getDcBlocker(0).getX1(), 200.37466897755027);
    EXPECT_EQ(amp->getDcBlocker(1).getX1(), 198.59132191207965);
    EXPECT_EQ(amp->getDcBlocker(2).getX1(), 198.5913219120992);

    amp->setParameterValue(Amp::ch2ModeParameter, 0.5f);
    // No audio runs in this test, so the hand-over that brings new voicing mixes into use is
    // called by hand before they are read. At 0.5 the mode already counts as on, which turns all
    // three mixes around.
    amp->takeOverControls();
    EXPECT_EQ(amp->getCh2Voicing(0).mix, 0.0f);
    EXPECT_EQ(amp->getCh2Voicing(1).mix, 0.0f);
    EXPECT_EQ(amp->getCh2Voicing(2).mix, 1.0f);

    // The switch point is 0.5 and belongs to the processing side: 0.49 bypasses, 0.5 processes.
    // The mode is read straight after the change, with no hand-over in between.
    amp->setParameterValue(Amp::statusParameter, 0.49f);
    EXPECT_EQ(amp->getProcessingMode(), AudioProcessor::ProcessingMode::Bypass);
    amp->setParameterValue(Amp::statusParameter, 0.5f);
    EXPECT_EQ(amp->getProcessingMode(), AudioProcessor::ProcessingMode::Process);
}

TEST(VudaveDuzeder, ChannelAndCircuitModeSelectorsClampTheirValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float value;
        int position;
    };
    // The positions match the value times three, cut to a whole number and held to 0..2: 0.33
    // gives 0.99 and so 0, 0.34 gives 1.02 and so 1, 0.67 gives 2.01 and so 2, and 1.0 gives 3,
    // held at 2. Values such as 1e30 do not fit an int, so the limit has to act before any
    // conversion. The position in the NaN row is not used.
    const Case cases[] = {{0.0f, 0},  {0.33f, 0}, {0.34f, 1},  {0.5f, 1},
                          {0.67f, 2}, {1.0f, 2},  {-0.5f, 0},  {nan, 0},
                          {1.5f, 2},  {1e30f, 2}, {-1e30f, 0}, {std::numeric_limits<float>::infinity(), 2}};
    auto amp = makeAmp();
    // A NaN is applied as the parameter's default.
    amp->setParameterValue(Amp::channelParameter, amp->getParameterDefaultValue(Amp::channelParameter));
    amp->setParameterValue(Amp::circuitModeParameter,
                           amp->getParameterDefaultValue(Amp::circuitModeParameter));
    // The two defaults differ: channel 1.0 is position 2, circuit mode 0.0 is position 0. In the
    // table NaN follows -0.5, which leaves the channel at 0, so finding 2 afterwards shows that
    // the default was applied and the old value was not kept.
    const int defaultChannel = amp->getChannel(), defaultCircuitMode = amp->getCircuitMode();
    for (const Case& c : cases)
    {
        amp->setParameterValue(Amp::channelParameter, c.value);
        amp->setParameterValue(Amp::circuitModeParameter, c.value);
        EXPECT_EQ(amp->getChannel(), std::isnan(c.value) ? defaultChannel : c.position) << c.value;
        EXPECT_EQ(amp->getCircuitMode(), std::isnan(c.value) ? defaultCircuitMode : c.position) << c.value;
        // The reported latency stays at 3 samples whatever the channel and mode, although the
        // channels answer after 0, 2 and 3 samples.
        EXPECT_EQ(amp->getLatency(), 3.0f) << c.value;
    }
}

TEST(VudaveDuzeder, ControlsSetTheirComponents)
{
    auto amp = makeAmp();
    amp->setParameterValue(Amp::ch2GainParameter, 0.0f);
    amp->setParameterValue(Amp::ch3GainParameter, 0.0f);
    amp->setParameterValue(Amp::ch1VolumeParameter, 0.0f);
    amp->takeOverControls();
    // "Ch2 Gain" is not held off the track's end: 1 ohm; "Ch3 Gain" at 0.005 of 1 MOhm; "Ch1 Volume"
    // 1100 ohm (0.005 of 220 kOhm) in parallel with 1 MOhm.
    EXPECT_EQ(amp->getCh2Core().components[Amp::Ch2Core::rgb].get(0), 1.0);
    // 0.005 of 1 MOhm is 5000 ohm, stored as 0.0002.
    EXPECT_NEAR(amp->getCh3Core().components[Amp::Ch3Core::rgb].get(0), 1.0 / 5000.0, 1e-10);
    // 1100 ohm in parallel with 1 MOhm is about 1098.8 ohm, stored as about 9.101e-4. This core
    // holds a plain number here, while the other two hold one value per lane, read with get().
    EXPECT_NEAR(amp->getCh1Core().components[Amp::Ch1Core::rv], 1.0 / (1100.0 * 1e6 / (1100.0 + 1e6)), 1e-9);

    // The mode is off by default, so it goes on first and then off again. The second group of
    // checks thus proves that the off values are written back and are not just left from
    // construction. Two of them return to exactly zero, while c25 keeps a small value.
    amp->setParameterValue(Amp::ch2ModeParameter, 1.0f);
    amp->takeOverControls();
    EXPECT_EQ(amp->getCh2Core().components[Amp::Ch2Core::ckb].get(0), 2.2e-6);
    EXPECT_EQ(amp->getCh2Core().components[Amp::Ch2Core::cka].get(1), 2.2e-6);
    EXPECT_EQ(amp->getCh2Core().components[Amp::Ch2Core::c25].get(0), 1e-6);
    amp->setParameterValue(Amp::ch2ModeParameter, 0.0f);
    amp->takeOverControls();
    EXPECT_EQ(amp->getCh2Core().components[Amp::Ch2Core::ckb].get(0), 0.0);
    EXPECT_EQ(amp->getCh2Core().components[Amp::Ch2Core::cka].get(1), 0.0);
    EXPECT_EQ(amp->getCh2Core().components[Amp::Ch2Core::c25].get(0), 1.2e-11);
}

TEST(VudaveDuzeder, EachChannelsGainControlRaisesItsLevel)
{
    // A quiet sine (small enough for the linear range of channel 3's four stages) through the preamp: each
    // channel's gain or volume pot turned up gives more output, and "Ch2 Mode" changes channel 2's voice.
    const float rate = 88200.0f;
    const auto input = sine(440.0, 1e-4, rate, 8192);
    // Each measurement builds its own processor, so no level depends on the one before. The first
    // 4096 of 8192 samples, about 46 ms at 88.2 kHz, are left out to let the start settle.
    const auto level = [&](float channel, int control, float value)
    {
        auto amp = makeAmp(rate);
        amp->setParameterValue(Amp::channelParameter, channel);
        amp->setParameterValue(Amp::circuitModeParameter, 0.5f);
        amp->setParameterValue(control, value);
        return rms(run(*amp, input), 4096);
    };
    struct Case
    {
        float channel;
        int control;
    };
    for (const Case& c : {Case{0.0f, Amp::ch1VolumeParameter}, Case{0.5f, Amp::ch2GainParameter},
                          Case{1.0f, Amp::ch3GainParameter}})
        EXPECT_GT(level(c.channel, c.control, 0.8f), 2.0 * level(c.channel, c.control, 0.2f)) << c.control;
    const double off = level(0.5f, Amp::ch2ModeParameter, 0.0f);
    const double on = level(0.5f, Amp::ch2ModeParameter, 1.0f);
    // The mode may make the channel louder or quieter; either way the level must move by more than
    // 5 percent of the level with the mode off.
    EXPECT_GT(std::abs(on - off), 0.05 * off);
}

TEST(VudaveDuzeder, FilterControlsReachTheirNetworks)
{
    auto amp = makeAmp();
    enum Network
    {
        ch1Tonestack,
        ch2Tonestack,
        ch3Tonestack,
        midCut,
        powerSection
    };
    // Reads back the control position a network currently holds. It looks the filter up afresh on
    // each call, so it sees the value after the latest change.
    const auto parameterOf = [&](Network network, int index)
    {
        switch (network)
        {
        case ch1Tonestack:
            return amp->getCh1Tonestack().filter->parameters[index];
        case ch2Tonestack:
            return amp->getCh2Tonestack().filter->parameters[index];
        case ch3Tonestack:
            return amp->getCh3Tonestack().filter->parameters[index];
        case midCut:
            return amp->getMidCut().filter->parameters[index];
        default:
            // The power section has two networks that must follow the same controls, so each
            // lookup also checks that they agree before one of them answers for both.
            EXPECT_EQ(amp->getPowerAmpReactive(0).filter->parameters[index],
                      amp->getPowerAmpReactive(2).filter->parameters[index]);
            return amp->getPowerAmpReactive(2).filter->parameters[index];
        }
    };
    struct Case
    {
        int parameter;
        Network network;
        int filterParameter;
    };
    // The last column is the position inside the network, which need not follow the order of the
    // processor's parameters; a row that is wrong there reads another control's value and fails.
    const Case cases[] = {
        {Amp::ch1BassParameter, ch1Tonestack, 0},      {Amp::ch1MidParameter, ch1Tonestack, 1},
        {Amp::ch1TrebleParameter, ch1Tonestack, 2},    {Amp::ch2BassParameter, ch2Tonestack, 0},
        {Amp::ch2MidParameter, ch2Tonestack, 1},       {Amp::ch2TrebleParameter, ch2Tonestack, 2},
        {Amp::ch2VolumeParameter, ch2Tonestack, 3},    {Amp::ch3BassParameter, ch3Tonestack, 0},
        {Amp::ch3MidParameter, ch3Tonestack, 1},       {Amp::ch3TrebleParameter, ch3Tonestack, 2},
        {Amp::ch3VolumeParameter, ch3Tonestack, 3},    {Amp::midCutSwitchParameter, midCut, 0},
        {Amp::midCutPotBParameter, midCut, 2},         {Amp::midCutPotAParameter, midCut, 1},
        {Amp::masterSelectParameter, powerSection, 0}, {Amp::master1Parameter, powerSection, 1},
        {Amp::master2Parameter, powerSection, 2},      {Amp::presenceParameter, powerSection, 3},
        {Amp::deepParameter, powerSection, 4}};
    for (const Case& c : cases)
    {
        // Two values are tried, neither of them the default of 0.5, so a control that is not
        // connected cannot pass. The exact match shows that the network receives the raw position,
        // without taper or scaling.
        amp->setParameterValue(c.parameter, 0.8f);
        EXPECT_EQ(parameterOf(c.network, c.filterParameter), 0.8f) << c.parameter;
        amp->setParameterValue(c.parameter, 0.3f);
        EXPECT_EQ(parameterOf(c.network, c.filterParameter), 0.3f) << c.parameter;
    }

    // A new coefficient set waits for the audio thread only when a value really changed the network (the
    // blocks outlast the 10 ms crossfades, after which the latest set is taken up).
    std::vector<double> block(2048, 0.0);
    // Channel 2 has to be the selected one, since its tone stack takes up a waiting set only while
    // that channel plays. Each block of 2048 samples lasts about 46 ms at 44.1 kHz, longer than
    // the 441 samples of a fade.
    amp->setParameterValue(Amp::channelParameter, 0.5f);
    run(*amp, block);
    run(*amp, block);
    // The loop above left this control at 0.3, so setting 0.3 again changes nothing and must
    // publish nothing; 0.7 is a real change.
    amp->setParameterValue(Amp::ch2BassParameter, 0.3f);
    EXPECT_FALSE(amp->getCh2Tonestack().coefficientSets.hasNewState());
    amp->setParameterValue(Amp::ch2BassParameter, 0.7f);
    EXPECT_TRUE(amp->getCh2Tonestack().coefficientSets.hasNewState());
    run(*amp, block);
    run(*amp, block);
    EXPECT_FALSE(amp->getCh2Tonestack().coefficientSets.hasNewState());
}

TEST(VudaveDuzeder, ImpulseReachesTheOutputAfterEachChannelsDelay)
{
    // In preamp mode the first answer to a step comes at once on channel 1, two samples later on channel 2
    // and three samples later on channel 3 (one sample per link between the solvers' lanes).
    struct Case
    {
        float channel;
        int delay;
    };
    for (const Case& c : {Case{0.0f, 0}, Case{0.5f, 2}, Case{1.0f, 3}})
    {
        auto amp = makeAmp(176400.0f);
        amp->setParameterValue(Amp::channelParameter, c.channel);
        amp->setParameterValue(Amp::circuitModeParameter, 0.5f);
        std::vector<double> input(64, 0.0);
        // One nonzero sample at index 8 leaves silence before it, so an answer that comes too
        // early would be seen. The expected first indices are 8, 10 and 11.
        input[8] = 0.5;
        const auto output = run(*amp, input);
        // Stays at -1 when no sample passes the threshold, which then fails the comparison. The
        // threshold of 1e-9 is the same bound the silence test allows for rounding.
        int first = -1;
        for (int i = 0; i < 64 && first < 0; ++i)
            if (std::abs(output[static_cast<size_t>(i)]) > 1e-9)
                first = i;
        EXPECT_EQ(first, 8 + c.delay) << c.channel;
    }
}

TEST(VudaveDuzeder, EveryChannelInEveryModeRendersFiniteSound)
{
    const float rate = 176400.0f;
    const auto input = sine(220.0, 0.3, rate, 8192);
    for (float channel : channelValues)
    {
        for (float mode : modeValues)
        {
            auto amp = makeAmp(rate);
            amp->setParameterValue(Amp::channelParameter, channel);
            amp->setParameterValue(Amp::circuitModeParameter, mode);
            const auto output = run(*amp, input);
            for (double y : output)
                ASSERT_TRUE(std::isfinite(y)) << channel << " " << mode;
            // The level is taken over the second half only, past the start. The wide limits catch
            // a dead or runaway output without tying the test to an exact loudness.
            EXPECT_GT(rms(output, 4096), 1e-3) << channel << " " << mode;
            EXPECT_LT(rms(output, 4096), 10.0) << channel << " " << mode;
        }
    }
}

TEST(VudaveDuzeder, SilenceStaysSilentAndNonFiniteInputIsContained)
{
    const float rate = 176400.0f;
    for (float channel : channelValues)
    {
        auto amp = makeAmp(rate);
        amp->setParameterValue(Amp::channelParameter, channel);
        amp->setParameterValue(Amp::circuitModeParameter, 0.5f);
        // From silence each channel holds its idle point: the output is zero to within rounding.
        auto output = run(*amp, std::vector<double>(4096, 0.0));
        for (double y : output)
            ASSERT_LT(std::abs(y), 1e-9) << channel;

        for (float mode : modeValues)
        {
            // The same processor goes through all three modes, so each mode starts with the state
            // the previous one left after its own bad samples.
            amp->setParameterValue(Amp::circuitModeParameter, mode);
            auto input = sine(330.0, 0.4, rate, 4096);
            // The NaN falls in the second block of 64 and the two infinities, of opposite sign and
            // next to each other, in the fifth. Every output sample must be finite, including
            // those of the affected blocks.
            input[100] = std::numeric_limits<double>::quiet_NaN();
            input[300] = -std::numeric_limits<double>::infinity();
            input[301] = std::numeric_limits<double>::infinity();
            output = run(*amp, input);
            for (double y : output)
                ASSERT_TRUE(std::isfinite(y)) << channel << " " << mode;
            // It plays on after the bad samples.
            EXPECT_GT(rms(output, 2048), 1e-4) << channel << " " << mode;
        }

        // After a reset, silence is silent again.
        amp->setParameterValue(Amp::circuitModeParameter, 0.5f);
        amp->resetMemory();
        output = run(*amp, std::vector<double>(2048, 0.0));
        for (double y : output)
            ASSERT_LT(std::abs(y), 1e-9) << channel;
    }
}

TEST(VudaveDuzeder, RateChangesAndResetsKeepTheModelDeterministic)
{
    // Built at 44.1 kHz the tone stacks and the mid-cut network fade over 10 ms, the power section over
    // 25 ms; a move to 176.4 kHz keeps the duration of the rounded lengths.
    auto amp = makeAmp(44100.0f);
    EXPECT_EQ(amp->getCh1Tonestack().crossfadeLength, 441);
    EXPECT_EQ(amp->getMidCut().crossfadeLength, 441);
    // 25 ms at 44.1 kHz is 1102.5 samples, rounded up to 1103.
    EXPECT_EQ(amp->getPowerAmpReactive(0).crossfadeLength, 1103);
    EXPECT_EQ(amp->getPowerAmpReactive(2).crossfadeLength, 1103);
    // The two power-section networks share their fade length but not this threshold, so they
    // cannot be set up with one common value.
    EXPECT_EQ(amp->getPowerAmpReactive(0).rootChangeThreshold, 2.0);
    EXPECT_EQ(amp->getPowerAmpReactive(2).rootChangeThreshold, 1000.0);
    amp->setSampleRate(176400.0f);
    EXPECT_EQ(amp->getCh2Tonestack().crossfadeLength, 1764);
    EXPECT_EQ(amp->getCh3Tonestack().crossfadeLength, 1764);
    // Four times the rounded 1103 is 4412, whereas 25 ms taken anew at 176.4 kHz would be 4410.
    // The lengths are scaled from the old ones and not computed again.
    EXPECT_EQ(amp->getPowerAmpReactive(0).crossfadeLength, 4412);
    EXPECT_EQ(amp->getPowerAmpReactive(2).crossfadeLength, 4412);

    // A processor moved to a rate and reset plays as one built at that rate, channel by channel.
    const auto input = sine(196.0, 0.3, 176400.0f, 4096);
    for (float channel : channelValues)
    {
        // The reference itself goes down to 44.1 kHz and back, so it also has to come through a
        // round trip of rate changes.
        auto fresh = makeAmp(176400.0f);
        fresh->setSampleRate(44100.0f);
        fresh->setSampleRate(176400.0f);
        fresh->setParameterValue(Amp::channelParameter, channel);
        const auto expected = run(*fresh, input);

        amp->setParameterValue(Amp::channelParameter, channel);
        // This run is there to fill the memory with signal; its output is dropped. The reset must
        // then remove every trace of it, and of the channels played in earlier rounds, for the
        // next run to match.
        run(*amp, input);
        amp->resetMemory();
        const auto again = run(*amp, input);
        // The tolerance has a fixed part for samples near zero and a part that grows with the
        // signal: an expected value of 2 allows a difference of 3e-9.
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR(again[i], expected[i], 1e-9 + 1e-9 * std::abs(expected[i])) << channel << " " << i;
    }
}

TEST(VudaveDuzeder, ChannelSwitchLeavesTheOtherSolversAlone)
{
    // Only the selected channel's solver runs: channel 1's state waits unchanged while channel 3 plays.
    const float rate = 88200.0f;
    const auto input = sine(110.0, 0.3, rate, 1024);
    auto amp = makeAmp(rate);
    amp->setParameterValue(Amp::channelParameter, 0.0f);
    run(*amp, input);
    // Read after channel 1 has played, so the value comes from a working solver. The later
    // comparison is exact because a solver that does not run must not change a single bit.
    const double before = amp->getCh1Core().nodeVoltages[0];
    amp->setParameterValue(Amp::channelParameter, 1.0f);
    run(*amp, input);
    EXPECT_EQ(amp->getCh1Core().nodeVoltages[0], before);
    EXPECT_NE(amp->getCh3Core().nodeVoltages[0].get(0), 0.0);
}

TEST(VudaveDuzeder, TheRenderToolPlaysEveryChannelInEveryMode)
{
    // The plucked-string phrase at 48 kHz through the oversampler: finite, silent and without a click until
    // the first note, no DC in any half second, for the three channels in the three circuit modes.
    const auto* model = Render::ModelRegistry::getBuiltIn().find("VudaveDuzeder");
    // Ends the test when the registry does not know the name, as the pointer is dereferenced
    // below.
    ASSERT_NE(model, nullptr);
    const double hostRate = 48000.0;
    const std::vector<float> phrase = Render::PluckedStringGenerator::render(
        Render::PluckedStringGenerator::getTestPhrase(), 1.0, hostRate, 0.5);
    // The number of samples before the first note, used to separate the quiet lead-in from the
    // played part.
    const auto firstNote =
        static_cast<size_t>(Render::PluckedStringGenerator::singleNoteStartSeconds * hostRate);
    for (float channel : channelValues)
    {
        for (float mode : modeValues)
        {
            // Adds the channel and mode to the message of any failure inside this scope, which the
            // checks below do not print themselves.
            SCOPED_TRACE("Channel " + std::to_string(channel) + ", Circuit Mode " + std::to_string(mode));
            Render::ModelRenderer renderer(*model, hostRate, 64);
            std::string error;
            // The render tool finds parameters by their displayed names, so these strings must
            // match the processor's parameter table. Both are set before the memory is reset, so
            // the render starts from a reset made with the chosen channel and mode.
            ASSERT_TRUE(renderer.setParameter("Channel", channel, error)) << error;
            ASSERT_TRUE(renderer.setParameter("Circuit Mode", mode, error)) << error;
            renderer.resetMemory();
            std::vector<float> out;
            renderer.render(phrase, out);

            float peak = 0.0f, before = 0.0f;
            for (size_t i = 0; i < out.size(); ++i)
            {
                ASSERT_TRUE(std::isfinite(out[i])) << i;
                peak = std::max(peak, std::abs(out[i]));
                if (i < firstNote)
                    before = std::max(before, std::abs(out[i]));
            }
            EXPECT_GT(peak, 1e-3f);
            // The lead-in must stay 60 dB below the peak: with a peak of 0.5 it may reach 0.0005
            // at most.
            EXPECT_LT(before, 1e-3f * peak);
            constexpr size_t window = 24000;
            // Windows of 24000 samples follow each other without overlap, and a remainder shorter
            // than one window is not tested. With a peak of 0.5 the mean of a window must stay
            // below 0.025.
            for (size_t start = 0; start + window <= out.size(); start += window)
            {
                double mean = 0.0;
                for (size_t i = start; i < start + window; ++i)
                    mean += out[i];
                EXPECT_LT(std::abs(mean / window), 0.05 * peak) << start;
            }
        }
    }
}

} // namespace
} // namespace Pyravin
