// The render tool's parts: WAVE files against Python's wave module and scipy, the model registry, and the
// renderer that puts a model inside the oversampler the way the chain does.

#include "render/TanhStandIn.h"

#include "render/ModelRenderer.h"
#include "render/PluckedStringGenerator.h"
#include "render/WavFile.h"

#include "PythonScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Pyravin;
using namespace Pyravin::Render;

namespace
{
std::vector<std::vector<double>> runWavReference(const std::string& arguments)
{
    return PyravinTest::runPythonScript("tests/src/render/reference/wav_reference.py", arguments);
}

// Gives a test an empty folder. Whatever an earlier run left there is deleted first, so a stale
// file cannot make a test pass; two tests must not share a name.
std::filesystem::path testFolder(const std::string& name)
{
    const auto folder = std::filesystem::path(PYRAVIN_TEST_BINARY_DIR) / "render" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Two of the entries build the same level model and differ only in the flag, which decides whether
// the renderer oversamples the model. That lets a test compare both paths at one host rate.
ModelRegistry standInRegistry()
{
    ModelRegistry registry;
    registry.add({"Tanh", true, [](float rate) { return std::make_unique<RenderTest::TanhStandIn>(rate); }});
    registry.add(
        {"Level", true, [](float rate) { return std::make_unique<RenderTest::LevelStandIn>(rate); }});
    registry.add({"Level At Host Rate", false,
                  [](float rate) { return std::make_unique<RenderTest::LevelStandIn>(rate); }});
    return registry;
}
} // namespace

TEST(RenderWavFile, ReadsWhatPythonWrites)
{
    const auto folder = testFolder("read");
    const auto arrays = runWavReference("write '" + folder.string() + "'");
    // Two arrays per file: a header with sample rate and channel count, then the samples. File 2,
    // pcm24.wav, therefore has its header in arrays[4] and its samples in arrays[5].
    ASSERT_EQ(arrays.size(), 8u);
    const char* names[] = {"pcm8.wav", "pcm16.wav", "pcm24.wav", "float64.wav"};
    for (int file = 0; file < 4; ++file)
    {
        SCOPED_TRACE(names[file]);
        const auto& header = arrays[static_cast<size_t>(2 * file)];
        const auto& expected = arrays[static_cast<size_t>(2 * file + 1)];
        AudioData audio;
        std::string error;
        ASSERT_TRUE(WavFile::read((folder / names[file]).string(), audio, error)) << error;
        EXPECT_EQ(audio.sampleRate, header[0]);
        ASSERT_EQ(audio.getNumChannels(), static_cast<int>(header[1]));
        ASSERT_EQ(static_cast<size_t>(audio.getNumSamples() * audio.getNumChannels()), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            // The reference samples are interleaved. In a stereo file, sample 5 belongs to channel
            // 1, frame 2.
            const size_t channel = i % audio.channels.size();
            const size_t frame = i / audio.channels.size();
            // The reference holds doubles while the reader stores floats, so the expected value is
            // rounded to float before the exact comparison.
            ASSERT_EQ(audio.channels[channel][frame], static_cast<float>(expected[i])) << "sample " << i;
        }
    }
}

TEST(RenderWavFile, WritesFloatThatScipyReadsExactly)
{
    const auto folder = testFolder("write");
    AudioData audio;
    audio.sampleRate = 48000.0;
    // Values beyond full scale and the tiny 1e-30 must survive, so the float format may neither
    // clip nor rescale. Widening float to double is exact, which is why the comparisons below need
    // no tolerance.
    audio.channels = {{0.0f, 1.0f, -1.0f, 1e-30f, 7.5f, -0.123456789f},
                      {0.5f, -0.25f, 2.0f, 0.0f, -3.0f, 1e-8f}};
    std::string error;
    const auto path = (folder / "out.wav").string();
    ASSERT_TRUE(WavFile::write(path, audio, error)) << error;

    const auto arrays = runWavReference("read '" + path + "'");
    ASSERT_EQ(arrays.size(), 2u);
    EXPECT_EQ(arrays[0][0], 48000.0);
    EXPECT_EQ(arrays[0][1], 2.0);
    ASSERT_EQ(arrays[1].size(), 12u);
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(arrays[1][i], static_cast<double>(audio.channels[i % 2][i / 2])) << i;

    AudioData back;
    ASSERT_TRUE(WavFile::read(path, back, error)) << error;
    EXPECT_EQ(back.channels, audio.channels);
}

TEST(RenderWavFile, RejectsWhatItCannotRead)
{
    // A well-formed RIFF start whose form type is AVI, so the check has to look past the first
    // four bytes.
    const std::vector<unsigned char> notWave = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '};
    AudioData audio;
    std::string error;
    EXPECT_FALSE(WavFile::read(notWave, audio, error));
    EXPECT_EQ(error, "not a RIFF WAVE file");

    // A 12-bit PCM header with its data, and a truncated data chunk that claims 1000 bytes but holds 4.
    auto header = [](uint16_t bits, uint32_t dataBytes)
    {
        // The fixed part holds format 1 (PCM), one channel and the rate 0x0000ac44 = 44100, low
        // byte first. The RIFF size stays 0, so the truncated file below is readable only because
        // the reader does not depend on that field.
        std::vector<unsigned char> bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V',  'E',  'f', 'm',
                                            't', ' ', 16,  0,   0, 0, 1, 0, 1,   0,   0x44, 0xac, 0,   0};
        // Bytes per second for one channel: 88200 for 16 bits, 66150 for 12. The loop emits the
        // lowest byte first, as RIFF requires.
        const uint32_t byteRate = 44100u * bits / 8;
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<unsigned char>(byteRate >> (8 * i)));
        // Bytes per frame, by integer division: 2 for 16 bits and 1 for 12.
        bytes.push_back(static_cast<unsigned char>(bits / 8));
        bytes.push_back(0);
        bytes.push_back(static_cast<unsigned char>(bits));
        bytes.push_back(0);
        for (const char c : {'d', 'a', 't', 'a'})
            bytes.push_back(static_cast<unsigned char>(c));
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<unsigned char>(dataBytes >> (8 * i)));
        return bytes;
    };
    // Four data bytes match the declared length, so the sample width is the only thing left to
    // reject. The failed read must leave no channels behind.
    auto twelveBits = header(12, 4);
    twelveBits.insert(twelveBits.end(), {0, 0, 0, 0});
    EXPECT_FALSE(WavFile::read(twelveBits, audio, error));
    EXPECT_EQ(audio.getNumChannels(), 0);

    auto truncated = header(16, 1000);
    // Low byte first, 0x4000 is 16384 / 32768 = 0.5 and 0xc000 is -16384 / 32768 = -0.5. The fifth
    // byte is half a sample and has to be dropped.
    truncated.insert(truncated.end(), {0x00, 0x40, 0x00, 0xc0, 0x7f});
    ASSERT_TRUE(WavFile::read(truncated, audio, error)) << error;
    EXPECT_EQ(audio.channels, (std::vector<std::vector<float>>{{0.5f, -0.5f}}));
}

TEST(RenderModelRegistry, FindsModelsByNameWithoutCase)
{
    ModelRegistry registry = standInRegistry();
    ASSERT_NE(registry.find("tanh"), nullptr);
    EXPECT_EQ(registry.find("TANH")->name, "Tanh");
    // A prefix is no match: the whole name has to agree.
    EXPECT_EQ(registry.find("Tan"), nullptr);
    // Names must be unique regardless of case, and an entry needs a factory. The final count of 3
    // shows that neither refused entry was stored.
    EXPECT_FALSE(registry.add(
        {"TANH", false, [](float rate) { return std::make_unique<RenderTest::TanhStandIn>(rate); }}));
    EXPECT_FALSE(registry.add({"Empty", false, {}}));
    EXPECT_EQ(registry.getEntries().size(), 3u);
}

// The factor the chain chooses from the host rate, and the rates and block sizes the model then runs at.
TEST(RenderModelRenderer, RunsTheModelAtTheChainsOversampledRate)
{
    const ModelRegistry registry = standInRegistry();
    struct Case
    {
        double hostRate;
        int factor;
    };
    // Each factor brings the model to at least 176400 Hz: 44100 * 4 = 176400, but 32000 * 4 would
    // be only 128000, so 32000 takes 8.
    for (const Case c : {Case{22050.0, 8}, Case{32000.0, 8}, Case{44100.0, 4}, Case{48000.0, 4},
                         Case{88200.0, 2}, Case{96000.0, 2}, Case{176400.0, 1}, Case{192000.0, 1}})
    {
        SCOPED_TRACE(c.hostRate);
        ModelRenderer renderer(*registry.find("Tanh"), c.hostRate, 64);
        EXPECT_EQ(renderer.getOversamplingFactor(), c.factor);
        EXPECT_EQ(renderer.getProcessor().getSampleRate(), static_cast<float>(c.hostRate * c.factor));
        // The model is prepared for the oversampled block, so 64 host samples at factor 4 mean 256
        // model samples.
        EXPECT_EQ(renderer.getProcessor().getBlockSize(), 64 * c.factor);
    }
    // The same host rate that gives factor 4 above gives 1 here, because this entry's flag is
    // false. With no oversampling stages there is no delay to report either.
    ModelRenderer plain(*registry.find("Level At Host Rate"), 48000.0, 64);
    EXPECT_EQ(plain.getOversamplingFactor(), 1);
    EXPECT_EQ(plain.getProcessor().getSampleRate(), 48000.0f);
    EXPECT_FLOAT_EQ(plain.getLatency(), 0.0f);

    // The stages' delay at 4x (2x up and down, 4x up and down) plus the model's own delay in host samples.
    ModelRenderer tanh(*registry.find("Tanh"), 48000.0, 64);
    // The model reports its delay at its own rate: 4 samples at 192 kHz are 4 / 4 = 1 host sample,
    // which makes about 7.859 in total.
    EXPECT_NEAR(tanh.getLatency(), 6.85940 + RenderTest::TanhStandIn::reportedLatency / 4.0, 1e-4);

    // A zero rate or a zero block size is refused at construction, before there is a renderer to
    // use.
    EXPECT_THROW(ModelRenderer(*registry.find("Tanh"), 0.0, 64), std::invalid_argument);
    EXPECT_THROW(ModelRenderer(*registry.find("Tanh"), 48000.0, 0), std::invalid_argument);
}

TEST(RenderModelRenderer, SetsParametersByName)
{
    const ModelRegistry registry = standInRegistry();
    ModelRenderer renderer(*registry.find("Level"), 48000.0, 64);
    std::string error;
    EXPECT_TRUE(renderer.setParameter("Level", 0.25f, error));
    EXPECT_EQ(renderer.getParameters()->getParameterValue(0), 0.25f);
    // The lower-case name must reach the same parameter, so the value at index 0 changes again.
    // Both 0.25 and 0.5 are exact in binary, which allows equality checks.
    EXPECT_TRUE(renderer.setParameter("level", 0.5f, error));
    EXPECT_EQ(renderer.getParameters()->getParameterValue(0), 0.5f);
    EXPECT_FALSE(renderer.setParameter("Volume", 0.5f, error));
    EXPECT_EQ(error, "no parameter named \"Volume\"");
}

// A 1 kHz sine through a linear model inside the 4x oversampler keeps its level and comes out delayed by the
// reported latency; the result does not depend on how the signal is cut into blocks.
TEST(RenderModelRenderer, PassesTheSignalThroughTheOversampledModel)
{
    const ModelRegistry registry = standInRegistry();
    constexpr double rate = 48000.0;
    constexpr double hz = 1000.0;
    // 0.2 s of sound: 200 periods of 48 samples each.
    std::vector<float> sine(9600);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] =
            static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));

    ModelRenderer renderer(*registry.find("Level"), rate, 64);
    std::string error;
    ASSERT_TRUE(renderer.setParameter("Level", 0.5f, error));
    std::vector<float> out;
    renderer.render(sine, out);
    ASSERT_EQ(out.size(), sine.size());

    // Compare with the sine shifted by the latency, after the stages have settled.
    const double latency = renderer.getLatency();
    // The latency need not be a whole number of samples, so the sine is recomputed at i - latency
    // instead of being read from a shifted buffer. Its amplitude is the input's 0.5 times the
    // Level of 0.5. The first 4800 samples, 100 ms, are left out.
    double worst = 0.0;
    for (size_t i = 4800; i < out.size(); ++i)
    {
        const double expected =
            0.25 * std::sin(2.0 * std::numbers::pi * hz * (static_cast<double>(i) - latency) / rate);
        worst = std::max(worst, std::abs(out[i] - expected));
    }
    EXPECT_LT(worst, 2e-3);

    // 37 does not divide 9600: 259 full blocks leave a last one of 17 samples, whereas 64 fits
    // exactly 150 times. This covers a short final block as well as odd block edges.
    ModelRenderer oddBlocks(*registry.find("Level"), rate, 37);
    ASSERT_TRUE(oddBlocks.setParameter("Level", 0.5f, error));
    std::vector<float> again;
    oddBlocks.render(sine, again);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(again[i], out[i], 1e-6f) << i;
}

TEST(RenderPluckedString, IsDeterministicInTuneAndStartsSilent)
{
    const auto notes = PluckedStringGenerator::getTestPhrase();
    const auto a = PluckedStringGenerator::render(notes, 2.0, 48000.0, 0.5);
    const auto b = PluckedStringGenerator::render(notes, 2.0, 48000.0, 0.5);
    ASSERT_EQ(a.size(), 96000u);
    EXPECT_EQ(a, b);
    // The render is normalised to the requested peak, so the loudest sample must land on 0.5.
    float peak = 0.0f;
    for (float sample : a)
        peak = std::max(peak, std::abs(sample));
    EXPECT_FLOAT_EQ(peak, 0.5f);
    for (size_t i = 0; i < 4800; ++i)
        ASSERT_EQ(a[i], 0.0f) << i;

    // The single note is in tune: its autocorrelation peaks at one period of 110 Hz (436.36 samples).
    const size_t start = 12000;
    const size_t length = 24000;
    int bestLag = 0;
    double best = -1.0;
    // Lags 400 to 479 cover 120 Hz down to about 100 Hz. This leaves out multiples of the period,
    // where a periodic signal correlates just as well. Each lag sums the same number of products,
    // so the sums compare directly.
    for (int lag = 400; lag < 480; ++lag)
    {
        double sum = 0.0;
        for (size_t i = start; i < start + length; ++i)
            sum += static_cast<double>(a[i]) * a[i + static_cast<size_t>(lag)];
        if (sum > best)
        {
            best = sum;
            bestLag = lag;
        }
    }
    EXPECT_NEAR(bestLag, 48000.0 / PluckedStringGenerator::singleNoteFrequencyHz, 1.0);
}

// The effects run mono in, stereo out: the ping-pong delay's first echo sounds on the left only, one delay
// (less a sample) after the impulse; the reverb's two sides differ.
TEST(RenderModelRenderer, RendersTheEffectsInStereo)
{
    const ModelRegistry& registry = ModelRegistry::getBuiltIn();
    for (const char* name : {"Digital Delay", "Digital Reverb"})
    {
        ASSERT_NE(registry.find(name), nullptr) << name;
        ASSERT_TRUE(registry.find(name)->stereoOutput) << name;
    }

    ModelRenderer delay(*registry.find("Digital Delay"), 48000.0, 64);
    ASSERT_TRUE(delay.isStereo());
    EXPECT_EQ(delay.getOversamplingFactor(), 1);
    std::string error;
    // With the direct signal off, anything heard is an echo.
    ASSERT_TRUE(delay.setParameter("Dry Level", 0.0f, error)) << error;
    ASSERT_TRUE(delay.setParameter("Delay Time", 0.0f, error)) << error; // 1 ms: 48 samples
    std::vector<float> impulse(200, 0.0f), left, right;
    impulse[0] = 1.0f;
    delay.render(impulse, left, right);
    ASSERT_EQ(left.size(), impulse.size());
    ASSERT_EQ(right.size(), impulse.size());
    // One delay less a sample puts the first echo at index 48 - 1 = 47, so indices 0 to 46 must be
    // exactly silent. The right side must stay silent until two delays less a sample, 2 * 48 - 1 =
    // 95.
    for (int i = 0; i < 47; ++i)
        ASSERT_EQ(left[i], 0.0f) << i;
    EXPECT_GT(std::abs(left[47]), 0.2f);
    for (int i = 0; i < 95; ++i)
        ASSERT_EQ(right[i], 0.0f) << i;

    ModelRenderer reverb(*registry.find("Digital Reverb"), 48000.0, 64);
    // The phrase starts with 100 ms of silence, so 0.5 s is long enough to have the note sound.
    // The left and right buffers still hold the delay's 200 samples; the loop below relies on
    // render resizing them to the 24000 of this input.
    std::vector<float> pluck =
        PluckedStringGenerator::render(PluckedStringGenerator::getTestPhrase(), 0.5, 48000.0, 0.5);
    reverb.render(pluck, left, right);
    double difference = 0.0;
    for (size_t i = 0; i < pluck.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]));
        // One clearly differing sample is enough to show that the sides are not copies of each
        // other.
        difference = std::max(difference, static_cast<double>(std::abs(left[i] - right[i])));
    }
    EXPECT_GT(difference, 1e-3);
}
