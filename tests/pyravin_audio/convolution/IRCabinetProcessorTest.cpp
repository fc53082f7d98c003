/*
 * Tests the cabinet channel, which combines input level and phase, delay, kernel convolution, low
 * and high cut filters, resonance and output level, and the dual-channel processor that pans two
 * of them. Most tests make the filters transparent first, so that the output can be predicted
 * sample by sample from a delayed or scaled input. Settings are then changed between runs, and the
 * history that survives or is dropped is part of what is checked. The last test changes kernels
 * from a second thread while blocks are being processed.
 */
#include "ConvolutionReference.h"

#include "pyravin_audio/cabinet/IRCabinetDualChannelProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

using namespace Pyravin;
using Channel = IRCabinetProcessor<float, InstructionSet::SSE2>;
using DualChannel = IRCabinetDualChannelProcessor<float, InstructionSet::SSE2>;

namespace
{
/** Runs a signal through the channel in blocks of the given size. */
std::vector<float> run(Channel& channel, const std::vector<float>& input, int block)
{
    // The channel is not reset here, so a second run on the same channel continues from the state
    // the first one left.
    std::vector<float> output(input.size());
    for (size_t p = 0; p < input.size(); p += static_cast<size_t>(block))
    {
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), input.size() - p));
        channel.processMono(input.data() + p, output.data() + p, n);
    }
    return output;
}

std::vector<float> noise(size_t length)
{
    // A one-tap case has an input of 1 + extra samples, so extra is length - 1 and the length must
    // be at least 1. The seed is fixed, which makes repeated calls of one length return the same
    // signal.
    return PyravinTest::makeConvolutionCases(21, static_cast<int>(length) - 1, {1}).at(0).input;
}

std::vector<float> delayedImpulse(size_t length, size_t position)
{
    std::vector<float> signal(length, 0.0f);
    signal[position] = 1.0f;
    return signal;
}

/** A channel whose two filters pass the signal unfiltered, at 48 kHz, block size 64. */
void makeTransparent(Channel& channel)
{
    channel.setSampleRate(48000.0f);
    channel.setBlockSize(64);
    // Tests that compare to within 1e-6 depend on these two settings, because the filters a
    // channel starts with already shift the phase of a 1 kHz sine noticeably.
    channel.setHighPass(10.0f, 0.0f);
    channel.setLowPass(22000.0f, 0.0f);
}
} // namespace

TEST(IRCabinetProcessor, AFreshChannelPassesTheBandBetweenItsFilters)
{
    Channel channel(48000.0f);
    channel.setBlockSize(512);
    std::vector<float> sine(48000);
    for (size_t t = 0; t < sine.size(); ++t)
        sine[t] =
            static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(t) / 48000.0));
    const auto output = run(channel, sine, 512);
    // Only the second half second is compared, after the filters' starting transient has died
    // away.
    for (size_t t = 24000; t < output.size(); ++t)
        ASSERT_NEAR(output[t], sine[t], 1e-2f) << t; // the filters shift the phase slightly

    Channel transparent(44100.0f);
    makeTransparent(transparent);
    const auto input = noise(3000);
    // Calls of 100 samples exceed the block size of 64 and must still come through unchanged.
    const auto passed = run(transparent, input, 100);
    for (size_t t = 0; t < input.size(); ++t)
        ASSERT_NEAR(passed[t], input[t], 1e-6f) << t;
}

TEST(IRCabinetProcessor, ANewKernelTakesOverAtTheNextBlockAndTheLastOneWins)
{
    Channel channel(48000.0f);
    makeTransparent(channel);
    const auto input = noise(1024);
    std::vector<float> out(64);
    // This block runs with the starting kernel, so the changes below reach a channel that already
    // holds history.
    channel.processMono(input.data(), out.data(), 64);

    const auto delayed = delayedImpulse(200, 100);
    const auto unit = delayedImpulse(200, 0);
    channel.setKernel(unit.data(), 200);
    channel.setKernel(delayed.data(), 200); // the second kernel before any block: it is the one in use
    std::vector<float> output = run(channel, input, 64);
    // The zeros before sample 100 also show that the new kernel starts with clear history. The 64
    // samples already processed would otherwise reappear, delayed by 100, from sample 36 on.
    for (size_t t = 0; t < output.size(); ++t)
        ASSERT_NEAR(output[t], t >= 100 ? input[t - 100] : 0.0f, 1e-6f) << t;

    // A 1.0 followed by zeros behaves like the unit impulse; the switch is abrupt, at a block start.
    channel.setKernel(unit.data(), 200);
    // The match from sample 0 shows that the last 100 samples still inside the delayed kernel are
    // dropped at the switch, not played out over the new signal.
    std::vector<float> withUnit = run(channel, input, 64);
    channel.setDiracKernel();
    std::vector<float> withDirac = run(channel, input, 64);
    for (size_t t = 0; t < input.size(); ++t)
    {
        ASSERT_NEAR(withUnit[t], input[t], 1e-6f) << t;
        ASSERT_NEAR(withDirac[t], input[t], 1e-6f) << t;
    }
    // The Dirac kernel has 64 taps, which replaces the 200 set before it.
    EXPECT_EQ(channel.getKernel().size(), 64u);
}

TEST(IRCabinetProcessor, DelayCrossfadesToTheNewLengthAndSwitchesOffAtOnce)
{
    Channel channel(48000.0f);
    makeTransparent(channel);
    const auto input = noise(4000);
    // 5 ms at 48 kHz is 240 samples. The crossfade lasts 480, so the comparison starts one
    // 64-sample block after its end, at 544.
    channel.setDelayInMillis(5.0f);
    const auto output = run(channel, input, 64);
    EXPECT_EQ(channel.getDelay().getFadeLength(), 480);
    for (size_t t = 480 + 64; t < output.size(); ++t)
        ASSERT_NEAR(output[t], input[t - 240], 1e-6f) << t;

    channel.setDelayInMillis(0.0f);
    // Going to zero delay uses no crossfade, so the signal must be dry from the very first sample.
    const auto dry = run(channel, input, 64);
    for (size_t t = 0; t < dry.size(); ++t)
        ASSERT_NEAR(dry[t], input[t], 1e-6f) << t;

    // Without crossfading (the render copies) the delay applies at once.
    Channel direct(48000.0f);
    makeTransparent(direct);
    direct.setDelayCrossfading(false);
    direct.setDelayInMillis(5.0f);
    const auto immediate = run(direct, input, 64);
    // With crossfading off, the first 240 samples are the empty delay line and must be silent.
    for (size_t t = 0; t < immediate.size(); ++t)
        ASSERT_NEAR(immediate[t], t >= 240 ? input[t - 240] : 0.0f, 1e-6f) << t;
}

TEST(IRCabinetProcessor, LevelsPhaseAndResonanceFollowTheirSetters)
{
    const auto reference = PyravinTest::runPythonScript(
        "tests/pyravin_audio/convolution/reference/convolution_reference.py", "resonance 48000 4096");
    // Feeding a unit impulse makes the output the channel's impulse response, which can be
    // compared with the reference response directly.
    const auto input = delayedImpulse(4096, 0);
    struct Case
    {
        float level;
        bool inverted;
        float outputLevel;
        float resonance;
    };
    for (const Case c : {Case{0.5f, false, 1.0f, 0.0f}, Case{0.5f, true, 1.0f, 0.0f},
                         Case{1.0f, false, 0.25f, 1.0f}, Case{2.0f, true, 0.5f, 0.5f}})
    {
        Channel channel(48000.0f);
        makeTransparent(channel);
        channel.setInputLevel(c.level);
        channel.setPhaseInverted(c.inverted);
        channel.setPhaseInverted(c.inverted); // twice: one flip
        channel.setOutputLevel(c.outputLevel);
        channel.setResonanceAmount(c.resonance);
        // The phase flip is stored in the sign of the input level, so the getter returns a
        // negative value when inverted.
        EXPECT_EQ(channel.getInputLevel(), c.inverted ? -c.level : c.level);
        const auto output = run(channel, input, 256);
        const float gain = (c.inverted ? -c.level : c.level) * c.outputLevel;
        for (size_t t = 0; t < output.size(); ++t)
        {
            const double dry = t == 0 ? 1.0 : 0.0;
            // Resonance is a linear mix of dry and resonant signal, scaled by both levels. At
            // amount 1.0 the dry part vanishes and only 0.25 times the reference remains; in the
            // last case the gain is -2.0 * 0.5 = -1.0 over an equal mix.
            const double expected = gain * ((1.0 - c.resonance) * dry + c.resonance * reference[0][t]);
            ASSERT_NEAR(output[t], expected, 2e-5)
                << "level " << c.level << " resonance " << c.resonance << " " << t;
        }
    }
}

TEST(IRCabinetProcessor, BlockSizeChangesRepartitionTheKernelAndOnlyGrowBuffers)
{
    Channel channel(48000.0f);
    const auto kernel = delayedImpulse(3000, 2500);
    channel.setKernel(kernel.data(), 3000);
    struct Case
    {
        int blockSize;
        int resonanceCapacity;
    };
    // Buffers grow to the next power of two and do not shrink: 1000 needs 1024, and the later 256
    // keeps that capacity. The convolver block size, in contrast, is reported as requested, and
    // the kernel must survive each repartitioning.
    for (const Case c : {Case{512, 512}, Case{1000, 1024}, Case{256, 1024}})
    {
        channel.setBlockSize(c.blockSize);
        EXPECT_EQ(channel.getConvolverBlockSize(), c.blockSize);
        EXPECT_EQ(channel.getResonanceBufferCapacity(), c.resonanceCapacity);
        EXPECT_GE(channel.getDelay().getFadeBufferCapacity(), c.resonanceCapacity);
        EXPECT_EQ(channel.getKernel(), kernel);
    }
    channel.setHighPass(10.0f, 0.0f);
    channel.setLowPass(22000.0f, 0.0f);
    const auto input = noise(6000);
    const auto output = run(channel, input, 256);
    // The impulse at tap 2500 lies many partitions deep, so this checks that the last
    // repartitioning kept the order of the segments.
    for (size_t t = 0; t < output.size(); ++t)
        ASSERT_NEAR(output[t], t >= 2500 ? input[t - 2500] : 0.0f, 1e-6f) << t;
}

// The reset is tried with the impulse at two places: first already past the delay line and inside
// the convolver, where it survives, then still within the delay line, where it must vanish.
TEST(IRCabinetProcessor, MemoryResetSilencesDelayAndFiltersButTheConvolverRingsOut)
{
    Channel channel(48000.0f);
    channel.setBlockSize(64);
    const auto kernel = delayedImpulse(200, 100);
    channel.setKernel(kernel.data(), 200);
    channel.setDelayCrossfading(false);
    channel.setDelayInMillis(1.0f); // 48 samples
    const auto input = delayedImpulse(64, 0);
    std::vector<float> out(64);
    channel.processMono(input.data(), out.data(), 64);
    channel.resetMemory();
    const std::vector<float> silence(64, 0.0f);
    std::vector<float> tail;
    for (int b = 0; b < 4; ++b)
    {
        channel.processMono(silence.data(), out.data(), 64);
        tail.insert(tail.end(), out.begin(), out.end());
    }
    // The impulse left the delay line at sample 48 and reached the convolver's input spectra, which keep
    // ringing: it comes out at 48 + 100 through the filters.
    EXPECT_GT(std::fabs(tail[148 - 64]), 0.5f);

    Channel cleared(48000.0f);
    cleared.setBlockSize(64);
    cleared.setDelayCrossfading(false);
    cleared.setDelayInMillis(1.0f);
    // Only 16 samples are run, fewer than the delay of 48, so nothing but zeros has reached the
    // convolver and filters.
    cleared.processMono(input.data(), out.data(), 16); // the impulse is still inside the delay line
    cleared.resetMemory();
    double energy = 0.0;
    for (int b = 0; b < 4; ++b)
    {
        cleared.processMono(silence.data(), out.data(), 64);
        for (float v : out)
            energy += static_cast<double>(v) * v;
    }
    // Exact zero is expected, since after the reset the whole path holds only zeros; the 256
    // samples run are well beyond the delay.
    EXPECT_EQ(energy, 0.0);
}

// Panning p weights the left output by 1 - p and the right by p. Mono input sends the first
// channel to both sides, stereo weights each side's own signal, and dual mono leaves both at full
// level: p = 0.25 gives 0.75 and 0.25 in the first two modes.
TEST(IRCabinetDualChannelProcessor, RoutingsPanTheFirstChannelAndStereoToDualMonoIgnoresThePan)
{
    DualChannel dual(48000.0f);
    dual.setBlockSize(64);
    for (int k = 0; k < 2; ++k)
    {
        dual.getChannel(k).setHighPass(10.0f, 0.0f);
        dual.getChannel(k).setLowPass(22000.0f, 0.0f);
    }
    const auto left = noise(64);
    std::vector<float> right(64);
    // The right input is the left one reversed, so swapped or mixed channels would show up in the
    // comparison.
    for (size_t i = 0; i < 64; ++i)
        right[i] = left[63 - i];
    // The factors say how much of each input reaches each output. No left output takes anything
    // from the right input, so there is no field for that.
    struct Case
    {
        float panning;
        AudioProcessor::RoutingMode::Value routing;
        float leftFromLeft;
        float rightFromLeft;
        float rightFromRight;
    };
    const Case cases[] = {
        {0.0f, AudioProcessor::RoutingMode::MonoToStereo, 1.0f, 0.0f, 0.0f},
        {0.5f, AudioProcessor::RoutingMode::MonoToStereo, 0.5f, 0.5f, 0.0f},
        {0.25f, AudioProcessor::RoutingMode::MonoToStereo, 0.75f, 0.25f, 0.0f},
        {0.25f, AudioProcessor::RoutingMode::Stereo, 0.75f, 0.0f, 0.25f},
        {0.25f, AudioProcessor::RoutingMode::StereoToDualMono, 1.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        dual.setPanning(c.panning);
        std::vector<float> outLeft(64), outRight(64);
        if (c.routing == AudioProcessor::RoutingMode::MonoToStereo)
            dual.processMonoToStereo(left.data(), outLeft.data(), outRight.data(), 64);
        else if (c.routing == AudioProcessor::RoutingMode::Stereo)
            dual.processStereo(left.data(), right.data(), outLeft.data(), outRight.data(), 64);
        else
            dual.processStereoToDualMono(left.data(), right.data(), outLeft.data(), outRight.data(), 64);
        for (size_t i = 0; i < 64; ++i)
        {
            ASSERT_NEAR(outLeft[i], c.leftFromLeft * left[i], 1e-6f) << c.panning << " " << i;
            ASSERT_NEAR(outRight[i], c.rightFromLeft * left[i] + c.rightFromRight * right[i], 1e-6f)
                << c.panning << " " << i;
        }
    }
}

// The writer thread replaces the kernel 200 times while this thread processes blocks, so kernel
// changes land between and during calls to processMono.
TEST(IRCabinetProcessorThreadSafety, KernelsAndFiltersChangeWhileBlocksRun)
{
    Channel channel(48000.0f);
    makeTransparent(channel);
    std::atomic<bool> done{false};
    std::thread writer(
        [&]
        {
            std::vector<float> kernel(300, 0.0f);
            for (int i = 0; i < 200; ++i)
            {
                std::fill(kernel.begin(), kernel.end(), 0.0f);
                // Each kernel has one tap of magnitude 1, moving with i and changing sign, so
                // every new kernel differs from the one before.
                kernel[static_cast<size_t>(i % 300)] = (i % 2 == 0) ? 1.0f : -1.0f;
                channel.setKernel(kernel.data(), 300);
                channel.setLowPass(22000.0f, 0.0f);
                channel.setInputLevel(1.0f);
                if (i % 50 == 0)
                    channel.setDiracKernel();
            }
            done = true;
        });
    // Every block runs one whole kernel: a signed unit impulse somewhere, so the output stays finite and
    // within the input's magnitude.
    const std::vector<float> input(64, 0.5f);
    std::vector<float> out(64);
    int blocks = 0;
    // Runs until the writer has finished, and for at least 10 blocks even if it finishes first.
    while (!done || blocks < 10)
    {
        channel.processMono(input.data(), out.data(), 64);
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 0.5f + 1e-5f) << v;
        ++blocks;
    }
    // The writer uses channel and done by reference, so it must end before they go out of scope.
    writer.join();
}
