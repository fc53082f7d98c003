// The DI phrase of the speed figures: the committed asset is what the generator writes, 16-bit WAVE files
// read back as scipy reads them, and a held note is damped when it ends.

#include "render/PluckedStringGenerator.h"
#include "render/WavFile.h"

#include "PythonScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace Pyravin::Render;

namespace
{
double rmsOf(const std::vector<float>& samples, size_t begin, size_t end)
{
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(end - begin));
}
} // namespace

TEST(RenderDIPhrase, TheGeneratorReproducesTheCommittedAsset)
{
    const std::string path = std::string(PYRAVIN_TEST_SOURCE_DIR) + "/tests/src/render/assets/di-phrase.wav";
    AudioData committed;
    std::string error;
    ASSERT_TRUE(WavFile::read(path, committed, error)) << error;
    ASSERT_EQ(committed.getNumChannels(), 1);
    EXPECT_EQ(committed.sampleRate, 48000.0);

    const std::vector<float> generated = PluckedStringGenerator::renderDIPhrase(48000.0);
    ASSERT_EQ(generated.size(), 480000u);
    ASSERT_EQ(committed.channels[0].size(), generated.size());
    // The same samples; a last-bit difference of the maths library may move a sample by one step.
    size_t differing = 0;
    for (size_t i = 0; i < generated.size(); ++i)
    {
        const double steps = std::abs(static_cast<double>(generated[i]) - committed.channels[0][i]) * 32768.0;
        ASSERT_LE(steps, 1.0) << "sample " << i;
        differing += steps > 0.0 ? 1 : 0;
    }
    EXPECT_LT(differing, generated.size() / 1000);

    // A DI level: the loudest strum at the set peak, and sound in every second but the first tenth.
    float peak = 0.0f;
    for (float sample : generated)
        peak = std::max(peak, std::abs(sample));
    EXPECT_NEAR(peak, PluckedStringGenerator::diPhrasePeak, 1.0 / 32768.0);
    for (size_t second = 0; second < 10; ++second)
        EXPECT_GT(rmsOf(generated, second * 48000 + 4800, (second + 1) * 48000), 0.002) << second;
}

TEST(RenderWavFile, Writes16BitSamplesThatScipyReads)
{
    const auto folder = std::filesystem::path(PYRAVIN_TEST_BINARY_DIR) / "render" / "pcm16";
    std::filesystem::create_directories(folder);
    const auto path = (folder / "out.wav").string();
    AudioData audio;
    audio.sampleRate = 44100.0;
    audio.channels = {{0.0f, 0.5f, -1.0f, 1.0f, 2.0f, -3.0f, 1.4e-5f, -1.6e-5f}};
    const std::vector<double> expected = {0, 16384, -32768, 32767, 32767, -32768, 0, -1};
    std::string error;
    ASSERT_TRUE(WavFile::write(path, audio, error, WavFile::SampleFormat::pcm16)) << error;
    EXPECT_EQ(std::filesystem::file_size(path), 44u + 2u * expected.size());

    const auto arrays =
        PyravinTest::runPythonScript("tests/src/render/reference/wav_reference.py", "read '" + path + "'");
    ASSERT_EQ(arrays.size(), 2u);
    EXPECT_EQ(arrays[0][0], 44100.0);
    EXPECT_EQ(arrays[0][1], 1.0);
    EXPECT_EQ(arrays[1], expected);
}

TEST(RenderPluckedString, AHeldNoteIsDampedWhenItEnds)
{
    const double rate = 48000.0;
    PluckedStringGenerator::Note ringing{0.0, 220.0, 1.0, 3.0};
    PluckedStringGenerator::Note held = ringing;
    held.durationSeconds = 0.2;
    // One seed and no normalisation difference: both notes have the same excitation and peak.
    const auto free = PluckedStringGenerator::render({ringing}, 0.5, rate, 0.5);
    const auto damped = PluckedStringGenerator::render({held}, 0.5, rate, 0.5);
    for (size_t i = 0; i < 9600; ++i)
        ASSERT_EQ(free[i], damped[i]) << i;
    // 60 dB in the release time: 100 ms after the end, the damped string is far below the ringing one.
    EXPECT_LT(rmsOf(damped, 14400, 19200), 1e-3 * rmsOf(free, 14400, 19200));
}
