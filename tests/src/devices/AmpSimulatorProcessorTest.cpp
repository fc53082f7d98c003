// The amplifier base: circuit-mode dispatch through the virtual stage operations, per-mode output scales,
// and the public processing entry points reaching it.

#include "devices/AmpSimulatorProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Pyravin
{
namespace
{

using Amp = AmpSimulatorProcessor<double>;
using Mode = Amp::CircuitMode;

/** Records the stage calls and their buffers; the preamp doubles, the power amp adds 10. */
class SpyAmp : public Amp
{
public:
    // The block size of 64 is larger than any block these tests pass in, the longest being 5
    // samples.
    SpyAmp() : Amp("Spy", 0, 1, 1, 44100.0f) { setBlockSize(64); }

    struct Call
    {
        std::string stage;
        // The two pointers are kept only to be compared by address. The buffers belong to the
        // calling test and are not read through this record.
        const double* input;
        double* output;
        int numSamples;
    };
    // Calls are appended in the order they arrive and are not cleared between runs, so index 0 is
    // the first stage call since construction.
    std::vector<Call> calls;
    // When false, a stage call is still recorded but then goes to the base class's own stage.
    bool overrideStages = true;

    void onProcessPreamp(const double* input, double* output, int n) override
    {
        calls.push_back({"preamp", input, output, n});
        if (!overrideStages)
            return Amp::onProcessPreamp(input, output, n);
        // Each sample is read before its slot is written, so input and output may be the same
        // buffer.
        for (int i = 0; i < n; ++i)
            output[i] = 2.0 * input[i];
    }
    void onProcessPoweramp(const double* input, double* output, int n) override
    {
        calls.push_back({"poweramp", input, output, n});
        if (!overrideStages)
            return Amp::onProcessPoweramp(input, output, n);
        for (int i = 0; i < n; ++i)
            output[i] = input[i] + 10.0;
    }
};

TEST(AmpSimulatorProcessor, DefaultModesAndScales)
{
    struct Case
    {
        Mode::Value mode;
        double expected; // input 1.0 with the stages left as copies
    };
    // With an input of 1.0 and stages that only copy, the output equals the default scale of the
    // mode.
    const Case cases[] = {{Mode::Head, 0.001}, {Mode::Preamp, 1.0}, {Mode::PowerAmp, 0.001}};
    for (const auto& c : cases)
    {
        Amp amp("Amp", 0, 1, 1, 44100.0f);
        amp.setBlockSize(8);
        EXPECT_EQ(amp.getCircuitMode(), Mode::Head);
        amp.setCircuitMode(c.mode);
        EXPECT_EQ(amp.getCircuitMode(), c.mode);
        const std::vector<double> in(8, 1.0);
        // Filled with -1.0, which no case expects, so a sample left unwritten fails the
        // comparison.
        std::vector<double> out(8, -1.0);
        amp.processMono(in.data(), out.data(), 8);
        for (double value : out)
            EXPECT_EQ(value, c.expected) << c.mode;
    }
}

TEST(AmpSimulatorProcessor, EachModeCallsTheModelsOverridesAndScalesTheResult)
{
    struct Case
    {
        Mode::Value mode;
        std::vector<std::string> stages;
        double expected; // input 3.0, preamp x2, power amp +10, then the scale
    };
    // The results are 8.0, 1.5 and 1.625. As they all differ, a wrong stage or a scale taken from
    // another mode shows up in the value.
    const Case cases[] = {{Mode::Head, {"preamp", "poweramp"}, (2.0 * 3.0 + 10.0) * 0.5},
                          {Mode::Preamp, {"preamp"}, 2.0 * 3.0 * 0.25},
                          {Mode::PowerAmp, {"poweramp"}, (3.0 + 10.0) * 0.125}};
    for (const auto& c : cases)
    {
        SpyAmp amp;
        // All three scales are set in every case, so that the selected mode alone decides which
        // one applies.
        amp.setOutputScalingFactor(Mode::Head, 0.5);
        amp.setOutputScalingFactor(Mode::Preamp, 0.25);
        amp.setOutputScalingFactor(Mode::PowerAmp, 0.125);
        amp.setCircuitMode(c.mode);
        const std::vector<double> in(5, 3.0);
        std::vector<double> out(5);
        amp.processMono(in.data(), out.data(), 5);
        std::vector<std::string> stages;
        for (const auto& call : amp.calls)
            stages.push_back(call.stage);
        EXPECT_EQ(stages, c.stages) << c.mode;
        for (double value : out)
            EXPECT_DOUBLE_EQ(value, c.expected) << c.mode;
    }
}

TEST(AmpSimulatorProcessor, HeadRunsThePowerAmpInPlaceOnTheOutput)
{
    SpyAmp amp;
    const std::vector<double> in(4, 1.0);
    std::vector<double> out(4);
    // Calling the head stage directly makes the recorded addresses comparable with the buffers
    // passed here.
    amp.onProcessHead(in.data(), out.data(), 4);
    // The indexed checks below need both records, so the test stops here if one is absent.
    ASSERT_EQ(amp.calls.size(), 2u);
    EXPECT_EQ(amp.calls[0].input, in.data());
    EXPECT_EQ(amp.calls[0].output, out.data());
    EXPECT_EQ(amp.calls[1].input, out.data());
    EXPECT_EQ(amp.calls[1].output, out.data());

    // The base's copies accept the same buffer on both sides.
    amp.overrideStages = false;
    std::vector<double> buffer = {1.0, -2.0, 3.0};
    amp.onProcessHead(buffer.data(), buffer.data(), 3);
    // The samples come back unchanged although the head scale defaults to 0.001: scaling is not
    // part of onProcessHead.
    EXPECT_EQ(buffer, (std::vector<double>{1.0, -2.0, 3.0}));
}

TEST(AmpSimulatorProcessor, ScalesPersistPerRowAndAcrossResets)
{
    SpyAmp amp;
    // Only this row is changed. The other two must still show their defaults after the mode change
    // and the reset.
    amp.setOutputScalingFactor(Mode::PowerAmp, 0.0005);
    amp.setCircuitMode(Mode::Preamp);
    amp.resetMemory();
    EXPECT_EQ(amp.getOutputScalingFactor(Mode::PowerAmp), 0.0005);
    EXPECT_EQ(amp.getOutputScalingFactor(Mode::Head), 0.001);
    EXPECT_EQ(amp.getOutputScalingFactor(Mode::Preamp), 1.0);
    EXPECT_EQ(amp.getCircuitMode(), Mode::Preamp);
}

TEST(AmpSimulatorProcessor, EmptyBlockCallsTheStageAndScalesNothing)
{
    SpyAmp amp;
    amp.setCircuitMode(Mode::PowerAmp);
    // One variable serves as input and output; either the added 10 or the scale would change its
    // 7.0.
    double sentinel = 7.0;
    amp.processMono(&sentinel, &sentinel, 0);
    ASSERT_EQ(amp.calls.size(), 1u);
    EXPECT_EQ(amp.calls[0].numSamples, 0);
    EXPECT_EQ(sentinel, 7.0);
}

// A mode outside the table would index past it on the audio thread: it is ignored, and has no scale.
TEST(AmpSimulatorProcessor, ValuesThatAreNotModesAreIgnored)
{
    SpyAmp amp;
    // A mode other than the default Head, so that falling back to the default would be noticed.
    amp.setCircuitMode(Mode::PowerAmp);
    for (const int value : {-1, 3, 1000})
    {
        amp.setCircuitMode(static_cast<Mode::Value>(value));
        amp.setOutputScalingFactor(static_cast<Mode::Value>(value), 5.0);
        EXPECT_EQ(amp.getCircuitMode(), Mode::PowerAmp) << value;
        EXPECT_EQ(amp.getOutputScalingFactor(static_cast<Mode::Value>(value)), 0.0) << value;
    }
    double x = 1.0;
    amp.processMono(&x, &x, 1);
    // 1.0 + 10 = 11, times the default power amp scale: none of the rejected 5.0 factors reached
    // this row.
    EXPECT_DOUBLE_EQ(x, 11.0 * 0.001);
}

TEST(AmpSimulatorProcessor, SinglePrecisionEntryRunsTheDoubleChain)
{
    SpyAmp amp;
    amp.setCircuitMode(Mode::Preamp);
    const std::vector<float> in = {0.25f, -0.5f};
    std::vector<float> out(2);
    amp.processMono(in.data(), out.data(), 2);
    // The preamp doubles and its default scale is 1.0. These values are exact in both precisions,
    // so they can be compared for equality.
    EXPECT_EQ(out, (std::vector<float>{0.5f, -1.0f}));
}

} // namespace
} // namespace Pyravin
