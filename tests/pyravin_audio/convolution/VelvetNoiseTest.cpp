/*
 * Checks a reverb whose convolution kernel is velvet noise, that is sparse signed pulses with
 * zeros between them. Most tests build a processor, change its parameters or the convolver's
 * fields, and then read the kernel back through getConvolver() or run blocks through processMono.
 * Kernels are compared with fixed tables and with a Python script's output, and the audio path is
 * compared with the kernel itself. Convolver fields such as density and lengthMs are written
 * directly, so onParametersUpdate() has to follow before the kernel is read. The last test does
 * this from a second thread while blocks are running.
 */
#include "PythonScript.h"

#include "pyravin_audio/convolution/VelvetNoiseReverbProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

using namespace Pyravin;

namespace
{
// Gives the indexes of the nonzero samples in ascending order, so the result's size is the pulse
// count. An empty kernel gives an empty list.
std::vector<int> pulsePositions(const std::vector<float>& kernel)
{
    std::vector<int> positions;
    for (size_t n = 0; n < kernel.size(); ++n)
        if (kernel[n] != 0.0f)
            positions.push_back(static_cast<int>(n));
    return positions;
}

// Runs the reference script at the given rate with the remaining settings fixed, and narrows its
// first array to float. The at(0) throws if the script returned no array, which fails the test
// instead of comparing nothing.
std::vector<float> numpyVelvetKernel(float rate)
{
    const auto arrays =
        PyravinTest::runPythonScript("tests/pyravin_audio/convolution/reference/convolution_reference.py",
                                     "velvet " + std::to_string(rate) + " 16000 400 0.23 1");
    return std::vector<float>(arrays.at(0).begin(), arrays.at(0).end());
}
} // namespace

TEST(VelvetNoise, PulseTableOfTheDefaultSettingsMatchesTheMersenneTwisterReference)
{
    struct Case
    {
        float rate;
        size_t length;
        size_t pulses;
        // Number of pulses above zero; a negative value skips that check.
        int positive;
        std::vector<int> firstPositions;
        std::vector<float> firstSigns;
    };
    const Case cases[] = {
        {44100.0f, 17640, 5880, 2894, {2, 5, 6, 11, 12, 16}, {-1, 1, 1, -1, -1, -1}},
        {48000.0f, 19200, 6400, 3154, {2, 5, 6, 11, 12, 16}, {-1, 1, 1, -1, -1, -1}},
        {96000.0f, 38400, 6400, -1, {5, 11, 13, 23, 25, 32}, {}},
    };
    for (const Case& c : cases)
    {
        VelvetNoiseReverbProcessor<float> processor(String("Late Reflections"), c.rate);
        // Taken as a copy, because the kernel is regenerated below and compared with this one.
        const std::vector<float> kernel = processor.getConvolver().getKernel();
        ASSERT_EQ(kernel.size(), c.length) << c.rate;
        const auto positions = pulsePositions(kernel);
        // Has to stop the test on a mismatch: std::equal below takes its length from
        // firstPositions and would read past a shorter list.
        ASSERT_EQ(positions.size(), c.pulses) << c.rate;
        EXPECT_TRUE(std::equal(c.firstPositions.begin(), c.firstPositions.end(), positions.begin()))
            << c.rate;
        // The pulses differ in size, so copysign reduces each to -1 or 1 before the comparison.
        for (size_t i = 0; i < c.firstSigns.size(); ++i)
            EXPECT_EQ(std::copysign(1.0f, kernel[static_cast<size_t>(positions[i])]), c.firstSigns[i])
                << c.rate;
        if (c.positive >= 0)
        {
            EXPECT_EQ(std::count_if(kernel.begin(), kernel.end(), [](float v) { return v > 0.0f; }),
                      c.positive);
        }

        // Regenerating with unchanged settings is bit-identical.
        processor.getConvolver().onParametersUpdate();
        EXPECT_EQ(processor.getConvolver().getKernel(), kernel) << c.rate;

        // numpy's legacy Mersenne twister draws the same pulses; its float32 exp may differ in the last bit.
        const auto reference = numpyVelvetKernel(c.rate);
        ASSERT_EQ(reference.size(), kernel.size());
        // The tolerance is relative, so it is zero wherever the reference is zero: a pulse at a
        // wrong position fails however small it is.
        for (size_t n = 0; n < kernel.size(); ++n)
            ASSERT_NEAR(kernel[n], reference[n], 4e-7f * std::fabs(reference[n]))
                << c.rate << " sample " << n;
    }
    VelvetNoiseReverbProcessor<float> at48k(String("Late Reflections"), 48000.0f);
    // Index 2 is the first pulse in the 48 kHz table, with sign -1. This pins the absolute gain
    // without needing the script.
    EXPECT_NEAR(at48k.getConvolver().getKernel()[2], -0.015618f, 1e-6f);
}

TEST(VelvetNoise, DryAndWetLevelsMixTheInputWithItsConvolution)
{
    VelvetNoiseReverbProcessor<float> processor(String("Late Reflections"), 44100.0f);
    processor.setBlockSize(256);
    const auto& kernel = processor.getConvolver().getKernel();
    struct Case
    {
        float dry;
        float wet;
    };
    for (const Case c : {Case{1.0f, 0.0f}, Case{0.0f, 1.0f}, Case{0.7f, 0.5f}})
    {
        processor.setParameterValue(VelvetNoiseReverbProcessor<float>::dryLevelParameter, c.dry);
        processor.setParameterValue(VelvetNoiseReverbProcessor<float>::wetLevelParameter, c.wet);
        // Clears what is left of the previous case's impulse, which would otherwise ring into this
        // one.
        processor.resetMemory();
        // The impulse response of the processor over the whole kernel, in blocks of 256.
        std::vector<float> signal(kernel.size() + 300, 0.0f);
        signal[0] = 1.0f;
        // Runs in place. With 17640 + 300 = 17940 samples there are 70 full blocks and a last one
        // of 20, so a short block is covered too.
        for (size_t p = 0; p < signal.size(); p += 256)
        {
            const int n = static_cast<int>(std::min<size_t>(256, signal.size() - p));
            processor.processMono(signal.data() + p, signal.data() + p, n);
        }
        for (size_t t = 0; t < signal.size(); ++t)
        {
            // The dry part appears at sample 0 alone, and the wet part has no added delay. For
            // 0.7/0.5 sample 0 is 0.7, as the kernel is zero there, and sample 2 is 0.5 x
            // kernel[2]. The 300 samples past the kernel must be silent.
            const float expected = c.wet * (t < kernel.size() ? kernel[t] : 0.0f) + (t == 0 ? c.dry : 0.0f);
            ASSERT_NEAR(signal[t], expected, 1e-6f) << c.dry << "/" << c.wet << " sample " << t;
        }
    }
}

// The threshold itself counts as on: 0.4 bypasses and 0.5 processes. The mode is read straight
// after the parameter is set, with no block in between.
TEST(VelvetNoise, StatusBypassesBelowOneHalf)
{
    VelvetNoiseReverbProcessor<float> processor(String("Late Reflections"), 44100.0f);
    processor.setBlockSize(64);
    struct Case
    {
        float status;
        AudioProcessor::ProcessingMode::Value mode;
    };
    for (const Case c : {Case{0.4f, AudioProcessor::ProcessingMode::Bypass},
                         Case{0.5f, AudioProcessor::ProcessingMode::Process},
                         // A NaN counts as the default "Status", on.
                         Case{std::nanf(""), AudioProcessor::ProcessingMode::Process}})
    {
        processor.setParameterValue(VelvetNoiseReverbProcessor<float>::status, c.status);
        EXPECT_EQ(processor.getProcessingMode(), c.mode) << c.status;
    }
}

TEST(VelvetNoise, BlockSizeAndSampleRateChangesResplitAndRegenerate)
{
    VelvetNoiseReverbProcessor<float> processor(String("Late Reflections"), 44100.0f);
    // A copy, so that it still holds the old samples when the block size changes.
    const auto kernel = processor.getConvolver().getKernel();
    processor.setBlockSize(1024);
    EXPECT_EQ(processor.getConvolver().getHeadBlockSize(), 1024);
    EXPECT_EQ(processor.getConvolver().getTailBlockSize(), 2048);
    // A new block size changes how the kernel is split, not its samples.
    EXPECT_EQ(processor.getConvolver().getKernel(), kernel);

    // A 1024-sample block runs whole through the grown dry buffer.
    processor.setParameterValue(VelvetNoiseReverbProcessor<float>::wetLevelParameter, 0.0f);
    std::vector<float> block(1024, 0.25f), out(1024);
    processor.processMono(block.data(), out.data(), 1024);
    // With the wet level at 0 the output must equal the input exactly, which also shows that the
    // dry level, not set here, is unity by default.
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.25f; }));

    processor.setSampleRate(48000.0f);
    // The length is kept in milliseconds, so the sample count follows the rate: 17640 at 44.1 kHz
    // becomes 48000 x 0.4 = 19200.
    EXPECT_EQ(processor.getConvolver().getKernel().size(), 19200u);
    EXPECT_FLOAT_EQ(processor.getConvolver().lengthMs, 400.0f);
}

// Covers two ways to get no pulse: 0.01 ms at 44.1 kHz is 0.44 of a sample, which leaves no
// length, and a density of zero or less leaves nothing to place.
TEST(VelvetNoise, SettingsWithoutAPulseGiveSilence)
{
    VelvetNoiseReverbProcessor<float> processor(String("Late Reflections"), 44100.0f);
    processor.setBlockSize(64);
    processor.setParameterValue(VelvetNoiseReverbProcessor<float>::dryLevelParameter, 0.0f);
    processor.setParameterValue(VelvetNoiseReverbProcessor<float>::wetLevelParameter, 1.0f);
    for (const auto& [density, lengthMs] :
         {std::pair{16000, 0.01f}, std::pair{0, 400.0f}, std::pair{-5, 400.0f}})
    {
        processor.getConvolver().density = density;
        processor.getConvolver().lengthMs = lengthMs;
        processor.getConvolver().onParametersUpdate();
        EXPECT_TRUE(processor.getConvolver().getKernel().empty());
        std::vector<float> block(64, 1.0f);
        processor.processMono(block.data(), block.data(), 64);
        // The dry level is 0 and the block is processed in place, so the ones must be overwritten
        // with zeros even though there is no kernel to convolve with.
        EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](float v) { return v == 0.0f; })) << density;
    }
}

TEST(VelvetNoiseThreadSafety, KernelsAndResetsReachTheAudioThreadWhileBlocksRun)
{
    VelvetNoiseReverbProcessor<float> processor(String("Late Reflections"), 44100.0f);
    processor.setBlockSize(128);
    std::atomic<bool> done{false};
    std::thread writer(
        [&]
        {
            auto& convolver = processor.getConvolver();
            for (int i = 0; i < 8; ++i)
            {
                // Lengths run from 50 to 120 ms, so successive kernels differ in size as well as
                // in seed.
                convolver.lengthMs = 50.0f + 10.0f * static_cast<float>(i);
                convolver.seed = i;
                convolver.onParametersUpdate();
                convolver.resetMemory();
            }
            done = true;
        });
    const std::vector<float> input(128, 0.25f);
    std::vector<float> out(128);
    int blocks = 0;
    // Keeps going until the writer has finished, and for at least 10 blocks in case it finishes
    // first.
    while (!done || blocks < 10)
    {
        processor.processMono(input.data(), out.data(), 128);
        // Which kernel a block meets depends on timing, so no exact value can be expected, just a
        // finite one.
        for (float v : out)
            ASSERT_TRUE(std::isfinite(v));
        ++blocks;
    }
    // The writer uses the processor and the flag by reference, so it must end before they go out
    // of scope.
    writer.join();
}
