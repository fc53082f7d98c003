/*
 * Drives PlateReverb through its public parameters, master switch and rate or block-size setters,
 * then reads back engine values, processing modes and output. A shared fixture holds one model at
 * 44100 Hz and feeds it sine blocks, measuring what the model adds to its input. Each test gets a
 * fresh model, but within a test the settings and the reverberation accumulate, so the order of
 * the steps matters. Silent input is used wherever the remaining tail, or its absence, is the
 * thing measured.
 */
#include "models/reverb/PlateReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Pyravin
{
namespace
{
using Mode = AudioProcessor::ProcessingMode;

class PlateReverbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        reverb = std::make_unique<PlateReverb>(String("Digital Reverb"), 44100.0f);
        reverb->setBlockSize(block);
    }

    /** One block of mono in, stereo out; returns the largest magnitude of the wet part (output minus input).
     */
    double run(double level, int blocks = 1)
    {
        // The difference isolates the reverberation only while the dry signal passes at unity
        // gain. Tests that set the dry level to 0 therefore pass level 0, where input and dry part
        // are both zero.
        double peak = 0.0;
        std::vector<double> in(block), left(block), right(block);
        for (int b = 0; b < blocks; ++b)
        {
            // The phase runs on across blocks and calls, so the sine has no jump at a block edge.
            for (int i = 0; i < block; ++i)
                in[i] = level * std::sin(0.05 * (phase++));
            reverb->processMonoToStereo(in.data(), left.data(), right.data(), block);
            for (int i = 0; i < block; ++i)
            {
                // Checked per sample because std::max with peak listed first passes over a NaN,
                // and the returned peak would hide it.
                EXPECT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]));
                peak = std::max({peak, std::abs(left[i] - in[i]), std::abs(right[i] - in[i])});
            }
        }
        return peak;
    }

    static constexpr int block = 512;
    std::unique_ptr<PlateReverb> reverb;
    long phase = 0;
};

TEST_F(PlateReverbTest, StartsFromTheDefaults)
{
    run(0.0);
    const auto& engine = reverb->getEngine();
    using Engine = PlateReverb::Engine;
    // The single-precision 0.6 widened to double, hence the exact comparison with these digits.
    EXPECT_EQ(engine.getParameter(Engine::decayId), 0.6000000238418579);
    EXPECT_FLOAT_EQ(engine.getParameter(Engine::decayDiffusionId), 0.7f);
    EXPECT_EQ(engine.getParameter(Engine::dampingId), 0.5);
    EXPECT_EQ(engine.getParameter(Engine::earlyReflectionsLevelId), 0.0);
    EXPECT_EQ(engine.getParameter(Engine::preDelayId), 5.0);
    EXPECT_EQ(engine.getParameter(Engine::highPassFrequencyId), 10.0);
    EXPECT_EQ(engine.getParameter(Engine::lowPassFrequencyId), 22050.0);
    EXPECT_EQ(engine.getParameter(Engine::dryLevelId), 1.0);
    EXPECT_EQ(engine.getParameter(Engine::wetLevelId), 0.5);
    EXPECT_EQ(reverb->getInputLevelGain(), 1.0);
    EXPECT_EQ(reverb->getOutputLevelGain(), 1.0);
    EXPECT_EQ(reverb->getProcessingMode(), Mode::Process);
    // Half a second at 44100 Hz.
    EXPECT_EQ(reverb->getFadeLength(), 22050);
    EXPECT_EQ(reverb->getFadeBufferCapacity(), 512);
}

TEST_F(PlateReverbTest, ParametersReachBothEngines)
{
    struct Case
    {
        int parameter;
        float value;
        int engineId;
        double expected;
    };
    using Engine = PlateReverb::Engine;
    // Values are normalised: 1 reaches the top of a range, such as 200 ms or 1000 Hz, and is not
    // itself the engine's unit.
    for (const Case c : {Case{PlateReverb::preDelayParameter, 1.0f, Engine::preDelayId, 200.0},
                         {PlateReverb::modulationRateParameter, 0.5f, Engine::modulationRateId, 0.5},
                         {PlateReverb::hpfFrequencyParameter, 1.0f, Engine::highPassFrequencyId, 1000.0},
                         {PlateReverb::wetLevelParameter, 0.25f, Engine::wetLevelId, 0.25}})
    {
        reverb->setParameterValue(c.parameter, c.value);
        run(0.0);
        EXPECT_EQ(reverb->getEngine().getParameter(c.engineId), c.expected);
        EXPECT_EQ(reverb->getStandbyEngine().getParameter(c.engineId), c.expected);
    }
    // The first case's 200 ms is still set: 0.2 x 44100 = 8820 samples.
    EXPECT_EQ(reverb->getEngine().getPreDelayLine().getDelaySamples(), 8820);

    struct GainCase
    {
        float value;
        double gain;
    };
    // The ends are -18 dB and +18 dB as linear gains, 10^(-18/20) and 10^(18/20), with 0 dB at the
    // middle.
    for (const GainCase c : {GainCase{0.0f, 0.1258925348520279}, {1.0f, 7.9432830810546875}, {0.5f, 1.0}})
    {
        reverb->setParameterValue(PlateReverb::inputLevelParameter, c.value);
        EXPECT_EQ(reverb->getInputLevelGain(), c.gain);
    }
}

// Switched off with "Tail Spillover" on, the reverberation rings out under the dry signal for 30 s and the
// effect then falls to Bypass; without spill-over it stops and starts again from silence.
TEST_F(PlateReverbTest, TailSpilloverRingsForThirtySeconds)
{
    reverb->setParameterValue(PlateReverb::tailSpilloverParameter, 0.5f);
    // Forty blocks, about 0.46 s of sine, fill the tank before the switch-off.
    EXPECT_GT(run(0.5, 40), 0.01);
    reverb->setParameterValue(PlateReverb::statusParameter, 0.0f);
    EXPECT_EQ(reverb->getProcessingMode(), Mode::TemporaryTail);
    EXPECT_GT(run(0.0, 4), 1e-3);

    // 1323000 / 512 rounds up to 2584 blocks. With the 4 already run, the next call ends at block
    // 2582, 1016 samples short of 30 s, and the 4 after it pass the limit.
    const int tailBlocks = static_cast<int>(std::ceil(30.0 * 44100.0 / block));
    run(0.0, tailBlocks - 6);
    EXPECT_EQ(reverb->getProcessingMode(), Mode::TemporaryTail);
    run(0.0, 4);
    EXPECT_EQ(reverb->getProcessingMode(), Mode::Bypass);
    // Bypass hands the input through exactly, so the difference is zero, not merely small.
    EXPECT_EQ(run(0.5, 4), 0.0);

    // Off without spill-over: the memory is gone when the effect comes back.
    reverb->setParameterValue(PlateReverb::statusParameter, 1.0f);
    run(0.5, 40);
    // Spill-over must go off before the status does, otherwise the switch-off would start a tail.
    reverb->setParameterValue(PlateReverb::tailSpilloverParameter, 0.0f);
    reverb->setParameterValue(PlateReverb::statusParameter, 0.0f);
    EXPECT_EQ(reverb->getProcessingMode(), Mode::Bypass);
    reverb->setParameterValue(PlateReverb::statusParameter, 1.0f);
    reverb->setParameterValue(PlateReverb::dryLevelParameter, 0.0f);
    // With no input and no dry part, any output could only be left-over reverberation.
    EXPECT_EQ(run(0.0), 0.0);
}

TEST_F(PlateReverbTest, MasterSwitchFollowsSpilloverAndStatus)
{
    reverb->setParameterValue(PlateReverb::tailSpilloverParameter, 1.0f);
    run(0.5, 20);
    // The effect's own status stays on here; the unforced master switch alone starts the tail.
    reverb->setMasterProcessingMode(Mode::Bypass, false);
    EXPECT_EQ(reverb->getProcessingMode(), Mode::TemporaryTail);
    EXPECT_GT(run(0.0, 2), 1e-3);
    // Back on during the tail: the effect processes again at once.
    reverb->setMasterProcessingMode(Mode::Process, false);
    EXPECT_EQ(reverb->getProcessingMode(), Mode::Process);

    // A forced switch clears both engines whatever "Tail Spillover" says.
    reverb->setMasterProcessingMode(Mode::Bypass, true);
    // The mode still reads Process after the forced switch, so the clearing shows only in the
    // silent block below.
    EXPECT_EQ(reverb->getProcessingMode(), Mode::Process);
    reverb->setMasterProcessingMode(Mode::Process, true);
    reverb->setParameterValue(PlateReverb::dryLevelParameter, 0.0f);
    EXPECT_EQ(run(0.0), 0.0);
}

TEST_F(PlateReverbTest, RateAndBlockSizeChanges)
{
    reverb->setSampleRate(48000.0f);
    EXPECT_EQ(reverb->getFadeLength(), 24000);
    EXPECT_EQ(reverb->getEngine().getPreDelayLine().getDelaySamples(), 240); // 5 ms as set, not 221 samples
    struct Case
    {
        int blockSize, capacity;
    };
    // Built at 48 kHz, the engines run at 48 kHz at once.
    auto fresh = std::make_unique<PlateReverb>(String("Digital Reverb"), 48000.0f);
    // 149.62534 x 48 = 7182.016, rounded up to whole samples.
    EXPECT_EQ(fresh->getEngine().getTankLine(0).getDelaySamples(), 7183); // 149.62534 ms
    EXPECT_EQ(fresh->getFadeLength(), 24000);
    // Capacity rounds up to a power of two, 100 giving 128, and does not shrink: 256 comes after
    // 512 to show that 512 is kept.
    for (const Case c : {Case{1, 1}, {100, 128}, {512, 512}, {256, 512}})
    {
        fresh->setBlockSize(c.blockSize);
        EXPECT_EQ(fresh->getFadeBufferCapacity(), c.capacity) << c.blockSize;
    }
}

} // namespace
} // namespace Pyravin
