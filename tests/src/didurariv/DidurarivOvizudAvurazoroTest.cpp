/*
 * Drives the amplifier through its normalised parameters and checks what comes out: component
 * values in the clean and lead solver cores, channel and mode decisions, onset delays, silence and
 * retained solver state. A parameter set with setParameterValue is pending until the model takes
 * it over, so the tests that read cores without processing call takeOverControls first. The signal
 * tests go through runPreamp, which selects circuit mode 1 before it feeds the blocks. Every test
 * builds its own amplifier, so no solver state passes from one to another.
 */
#include "models/generation4/didurariv/DidurarivOvizudAvurazoro.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace Pyravin
{
namespace
{
using Amp = DidurarivOvizudAvurazoro;

std::unique_ptr<Amp> makeAmp(float rate = 44100.0f)
{
    return std::make_unique<Amp>(String("Didurariv Ovizud Avurazoro"), rate);
}

// Feeds the input in blocks of 64 samples, the last one shorter: 100 samples run as 64 and 36. The
// value 0.4 set here selects circuit mode 1 and overrides whatever mode the caller had chosen. The
// amplifier is not reset, so solver state carries on from the previous call unless the caller
// clears it with resetMemory.
std::vector<double> runPreamp(Amp& amp, const std::vector<double>& input)
{
    std::vector<double> output(input.size());
    amp.setParameterValue(Amp::circuitModeParameter, 0.4f);
    for (size_t start = 0; start < input.size(); start += 64)
    {
        const int n = static_cast<int>(std::min<size_t>(64, input.size() - start));
        amp.processMono(input.data() + start, output.data() + start, n);
    }
    return output;
}

TEST(DidurarivOvizudAvurazoro, ParametersMapToTheCircuitComponents)
{
    auto amp = makeAmp();
    struct Case
    {
        int parameter;
        float value;
        // Pointers to members let each row name the component values it checks. A row that
        // concerns a single value names it twice, so both comparisons below run for every row.
        double Amp::CleanCore1::*field1;
        double expected1;
        double Amp::CleanCore1::*field2;
        double expected2;
    };
    using C1 = Amp::CleanCore1;
    // The gain rows at 0 and 1 mirror each other: g12 and g19 exchange 1.00503e-6 and 2.0e-4. The
    // last two rows sit on either side of the mode switch, which brings c14 in from 0.5 upwards.
    const Case cases[] = {
        {Amp::cleanGainParameter, 0.5f, &C1::g12, 1.11111e-6, &C1::g19, 1.0e-5},
        {Amp::cleanGainParameter, 0.0f, &C1::g12, 1.00503e-6, &C1::g19, 2.0e-4},
        {Amp::cleanGainParameter, 1.0f, &C1::g12, 2.0e-4, &C1::g19, 1.00503e-6},
        {Amp::cleanBassParameter, 0.0f, &C1::g16, 8.0e-4, &C1::g16, 8.0e-4},
        {Amp::cleanBassParameter, 0.5f, &C1::g16, 4.0e-5, &C1::g16, 4.0e-5},
        {Amp::cleanBassParameter, 1.0f, &C1::g16, 4.0201e-6, &C1::g16, 4.0201e-6},
        {Amp::cleanMidParameter, 0.0f, &C1::g18, 0.02, &C1::g18, 0.02},
        {Amp::cleanMidParameter, 1.0f, &C1::g18, 1.00503e-4, &C1::g18, 1.00503e-4},
        {Amp::cleanTrebleParameter, 0.5f, &C1::g11, 4.44444e-6, &C1::g13, 4.0e-5},
        {Amp::cleanModeParameter, 0.49f, &C1::c14, 0.0, &C1::c14, 0.0},
        {Amp::cleanModeParameter, 0.5f, &C1::c14, 2.5e-10, &C1::c14, 2.5e-10},
    };
    for (const Case& c : cases)
    {
        amp->setParameterValue(c.parameter, c.value);
        // No block is processed in this test, so this call is what brings the new value into the
        // core before it is read.
        amp->takeOverControls();
        const C1& core = amp->getCleanCore1();
        // The tolerance is relative, matching the rounded reference digits. An expected 0.0 makes
        // it zero, so c14 has to be exactly zero below the switch point.
        EXPECT_NEAR(core.*c.field1, c.expected1, std::abs(c.expected1) * 1e-5)
            << c.parameter << " " << c.value;
        EXPECT_NEAR(core.*c.field2, c.expected2, std::abs(c.expected2) * 1e-5)
            << c.parameter << " " << c.value;
    }

    struct VolumeCase
    {
        float value;
        double upper, lower;
    };
    for (const VolumeCase& c : {VolumeCase{0.5f, 1.18182e-6, 7.5e-6}, VolumeCase{1.0f, 2.0e-4, 2.00503e-6}})
    {
        amp->setParameterValue(Amp::cleanVolumeParameter, c.value);
        amp->takeOverControls();
        EXPECT_NEAR(amp->getCleanCore2().g10, c.upper, c.upper * 1e-5);
        EXPECT_NEAR(amp->getCleanCore2().g11, c.lower, c.lower * 1e-5);
    }

    struct LeadCase
    {
        float value;
        double upper, lower;
    };
    // Taken before the sweep: the lead gain may change lane 0 of g11 but must leave lane 1 exactly
    // as it was, which the last check of each round compares bit for bit.
    const double lane1Upper = amp->getLeadCore().g11.get(1);
    for (const LeadCase& c : {LeadCase{0.5f, 2.08696e-6, 4.8e-5}, LeadCase{0.6f, 2.10526e-6, 4.0e-5},
                              LeadCase{1.0f, 4.0e-4, 2.01005e-6}})
    {
        amp->setParameterValue(Amp::leadGainParameter, c.value);
        amp->takeOverControls();
        // Both voicings must follow the gain control, including the one that is not selected;
        // otherwise a later change of voicing would start with stale values.
        for (const Amp::LeadCore* core : {&amp->getLeadCore(), &amp->getCrunchCore()})
        {
            EXPECT_NEAR(core->g11.get(0), c.upper, c.upper * 1e-5) << c.value;
            EXPECT_NEAR(core->g12.get(0), c.lower, c.lower * 1e-5) << c.value;
        }
        EXPECT_EQ(amp->getLeadCore().g11.get(1), lane1Upper);
    }
}

TEST(DidurarivOvizudAvurazoro, SwitchesAndModes)
{
    auto amp = makeAmp();
    EXPECT_EQ(amp->getChannel(), 1);
    EXPECT_EQ(amp->getLeadMode(), 1);
    EXPECT_EQ(amp->getPowerOutputGain(), 1.0);
    EXPECT_EQ(amp->getLatency(), 3.0f);
    EXPECT_EQ(amp->getParameterName(Amp::leadModeParameter).toStdString(), "Parameter 12");

    struct Case
    {
        float value;
        int channel;
        double gain;
    };
    // 0.49 and 0.5 straddle the switch point. The final 0.0 goes back to channel 0 after channel
    // 1, so the gain and latency must also return to their earlier values.
    for (const Case& c : {Case{0.49f, 0, 4.0}, Case{0.5f, 1, 1.0}, Case{1.0f, 1, 1.0}, Case{0.0f, 0, 4.0}})
    {
        amp->setParameterValue(Amp::channelParameter, c.value);
        amp->takeOverControls();
        EXPECT_EQ(amp->getChannel(), c.channel);
        EXPECT_EQ(amp->getPowerOutputGain(), c.gain);
        // The filter receives the raw control value, not the switched channel: 0.49 stays 0.49
        // although it selects channel 0.
        EXPECT_EQ(amp->getInputFilter().parameters[0], c.value);
        EXPECT_EQ(amp->getLatency(), c.channel == 1 ? 3.0f : 0.0f);
    }
    struct ModeCase
    {
        float value;
        int mode;
    };
    for (const ModeCase& c : {ModeCase{0.0f, 0}, ModeCase{0.4f, 1}, ModeCase{0.7f, 2}, ModeCase{1.0f, 2}})
        EXPECT_EQ(Amp::circuitModeOf(c.value), c.mode) << c.value;
    // The processing mode follows the status parameter at once, without takeOverControls.
    amp->setParameterValue(Amp::statusParameter, 0.49f);
    EXPECT_EQ(amp->getProcessingMode(), AudioProcessor::ProcessingMode::Bypass);
    amp->setParameterValue(Amp::statusParameter, 0.5f);
    EXPECT_EQ(amp->getProcessingMode(), AudioProcessor::ProcessingMode::Process);
}

TEST(DidurarivOvizudAvurazoro, ImpulseDelaysOfTheChannels)
{
    // A step through the preamp answers first on the clean channel, two samples later through the
    // crunch voicing and three samples later through the lead voicing.
    struct Case
    {
        float channel, voicing;
        int delay;
    };
    for (const Case& c : {Case{0.0f, 1.0f, 0}, Case{1.0f, 0.0f, 2}, Case{1.0f, 1.0f, 3}})
    {
        auto amp = makeAmp(176400.0f);
        amp->setParameterValue(Amp::channelParameter, c.channel);
        amp->setParameterValue(Amp::leadModeParameter, c.voicing);
        // The step starts at sample 8, so a delay of 0 gives a first response at 8 and the lead
        // voicing's delay of 3 gives 11.
        std::vector<double> input(64, 0.0);
        for (size_t i = 8; i < input.size(); ++i)
            input[i] = 0.05;
        const auto output = runPreamp(*amp, input);
        // Stays -1 if no sample exceeds the threshold, so a silent output fails too. The threshold
        // of 1e-7 keeps tiny solver residues from counting as the onset.
        int first = -1;
        for (int i = 0; i < 64 && first < 0; ++i)
            if (std::abs(output[static_cast<size_t>(i)]) > 1e-7)
                first = i;
        EXPECT_EQ(first, 8 + c.delay) << c.channel << " " << c.voicing;
    }
}

TEST(DidurarivOvizudAvurazoro, SilenceStaysSilentAndNonFiniteInputIsContained)
{
    for (float channel : {0.0f, 1.0f})
    {
        for (float voicing : {0.0f, 1.0f})
        {
            auto amp = makeAmp(176400.0f);
            amp->setParameterValue(Amp::channelParameter, channel);
            amp->setParameterValue(Amp::leadModeParameter, voicing);
            std::vector<double> input(2048, 0.0);
            auto output = runPreamp(*amp, input);
            for (double y : output)
                ASSERT_LT(std::abs(y), 1e-6) << channel << " " << voicing;

            // One NaN and one infinity, each followed by zeros, and then a strong sine from sample
            // 400. Every output sample must be finite, including those at the two bad inputs.
            input[100] = std::numeric_limits<double>::quiet_NaN();
            input[300] = -std::numeric_limits<double>::infinity();
            for (size_t i = 400; i < input.size(); ++i)
                input[i] = 0.5 * std::sin(0.05 * static_cast<double>(i));
            // Calls processMono directly, in one block of 2048 samples, because runPreamp would
            // set the circuit mode back to 1.
            amp->setParameterValue(Amp::circuitModeParameter, 0.0f);
            std::vector<double> head(input.size());
            amp->processMono(input.data(), head.data(), static_cast<int>(input.size()));
            for (double y : head)
                ASSERT_TRUE(std::isfinite(y));
            // Clears what the sine left in the circuit; the silence that follows, again in circuit
            // mode 1, must then stay below the same limit as at the start.
            amp->resetMemory();
            output = runPreamp(*amp, std::vector<double>(256, 0.0));
            for (double y : output)
                ASSERT_LT(std::abs(y), 1e-6);
        }
    }
}

TEST(DidurarivOvizudAvurazoro, ChannelSwitchResumesTheLeadSolver)
{
    auto amp = makeAmp(88200.0f);
    std::vector<double> input(512);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.2 * std::sin(0.03 * static_cast<double>(i));
    runPreamp(*amp, input);
    // A new amplifier starts on channel 1 with the lead voicing, so the sine has moved this node.
    // The same signal then runs on the clean channel, and exact equality shows that the lead
    // solver is neither advanced nor reset meanwhile.
    const double before = amp->getLeadCore().outputs[Amp::LeadCore::vp1Node].get(0);
    amp->setParameterValue(Amp::channelParameter, 0.0f);
    runPreamp(*amp, input);
    EXPECT_EQ(amp->getLeadCore().outputs[Amp::LeadCore::vp1Node].get(0), before);
}

} // namespace
} // namespace Pyravin
