/*
 * Exercises a cabinet convolution processor from outside, through its metadata, parameters and
 * audio calls. A typical test writes a WAVE image into a temporary folder, hands its path to the
 * loader under an "IRPath" key, then reads the kernels back or runs audio through them. The loader
 * holds the kernel in two channels of a slot and in two of the consolidator's render slot, so many
 * checks look at all four. Consolidation renders the whole chain into single kernels, which are
 * compared with the chain run block by block. Filter and delay state outlives a call, so passes
 * that are compared start with a memory reset.
 */
#include "AudioImages.h"
#include "ConvolutionReference.h"
#include "PythonScript.h"
#include "TempFolder.h"

#include "pyravin_audio/cabinet/Raziz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace Pyravin;
using namespace PyravinTest;
using Loader = Raziz<float, 1, InstructionSet::SSE2>;

namespace
{
// The digits after the prefix select the slot, here slot 0, the one whose kernels the tests read.
const String pathKey("IRPath0");

/** A mono 16-bit WAVE file of the given samples (integers) at the rate. */
Bytes wave16(const std::vector<int>& samples, uint32_t rate, uint16_t channels = 1)
{
    // A negative sample is converted modulo 2^32, and its low two bytes are then the 16-bit two's
    // complement: -500 becomes 0xFFFFFE0C and is stored as 0C FE.
    Bytes data;
    for (int v : samples)
        putLE(data, static_cast<uint32_t>(v), 2);
    // Format code 1 is integer PCM. One frame takes 2 bytes per channel, so with more than one
    // channel the samples have to be given interleaved.
    return riff({chunkLE("fmt ", fmtBody(1, channels, rate, static_cast<uint16_t>(2 * channels), 16)),
                 chunkLE("data", data)});
}

/** A mono 32-bit float WAVE file of the given samples at the rate. */
Bytes waveFloat(const std::vector<float>& samples, uint32_t rate)
{
    Bytes data;
    for (float v : samples)
    {
        // The bit pattern is copied rather than converted, so subnormal and very large values
        // reach the file exactly as given.
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof(bits));
        putLE(data, bits, 4);
    }
    // Format code 3 is IEEE float, with 4 bytes per mono frame.
    return riff({chunkLE("fmt ", fmtBody(3, 1, rate, 4, 32)), chunkLE("data", data)});
}

/** A sox-written random mono 16-bit file and its samples. */
std::vector<double> soxFile(const std::string& path, int channels, int rate, int frames)
{
    // The arguments are one string separated by spaces. The samples are the first list the script
    // answers with, and at(0) throws if there is none.
    return runPythonScript("tests/pyravin_audio/convolution/reference/audio_file_fixture.py",
                           path + " wav signed 16 " + std::to_string(channels) + " " + std::to_string(rate) +
                               " " + std::to_string(frames) + " 5")
        .at(0);
}

// The initial value 0.0 makes the sum run in double. For a kernel, this sum is the highest output
// that input within -1 to 1 can produce, which makes it a natural scale for tolerances.
double magnitudeSum(const std::vector<float>& kernel)
{
    return std::accumulate(kernel.begin(), kernel.end(), 0.0,
                           [](double s, float v) { return s + std::fabs(v); });
}

// Feeds the input through the loader block by block. State carries over from block to block and
// also from call to call, so a caller that needs a fresh start must call resetMemory first.
std::vector<float> processMono(Loader& loader, const std::vector<float>& input, int block)
{
    std::vector<float> output(input.size());
    for (size_t p = 0; p < input.size(); p += static_cast<size_t>(block))
    {
        // The last block takes what is left: 300 samples in blocks of 128 run as 128, 128 and 44.
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), input.size() - p));
        loader.processMono(input.data() + p, output.data() + p, n);
    }
    return output;
}

// Sets the normalised position from 0 to 1 and reads back the value mapped to the parameter's own
// range.
float parameterInRange(Loader& loader, int index, float normalised)
{
    loader.setParameterValue(index, normalised);
    return loader.getParameterValueInRange(index);
}
} // namespace

// The cases run in order on one loader, so a refusal must also leave it able to take the next
// path. Success is checked by its message "OK" as well as by the flag.
TEST(Raziz, PathChecksAnswerWithTheirMessages)
{
    PyravinTest::TempFolder folder;
    const std::string text = folder / "notes.txt";
    const std::string empty = folder / "empty.wav";
    const std::string truncated = folder / "truncated.wav";
    const std::string silent = folder / "silent.wav";
    const std::string good = folder / "good.wav";
    const std::string fifo = folder / "pipe.wav";
    writeFile(text, Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
    writeFile(empty, wave16({}, 44100));
    Bytes cut = wave16(std::vector<int>(100, 1000), 44100);
    cut.resize(cut.size() - 50); // the header promises 100 frames, the file holds 75
    writeFile(truncated, cut);
    writeFile(silent, wave16(std::vector<int>(100, 0), 44100));
    writeFile(good, wave16({0, 1000, -500, 200}, 44100));
    // A blocking open of a FIFO for reading waits until a writer appears, and none does here, so
    // this case returns in time only if the pipe is refused without waiting on it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = folder / "huge.wav"; // a valid start, then a sparse tail beyond the size cap
    writeFile(huge, wave16({0, 1000, -500, 200}, 44100));
    std::filesystem::resize_file(huge, 300ull * 1024 * 1024);

    // The rate equals that of the files, so no resampling enters into these cases.
    Loader loader(String("Convolver1L"), 44100.0f);
    struct Case
    {
        const char* key;
        Variant value;
        bool success;
        std::string message;
    };
    // An unknown key is refused even with a good file. An empty string and an empty Variant both
    // count as a valid choice of no file. "IRPathX" passes although getSlotId gives -1 for it, so
    // acceptance does not depend on a slot number.
    const Case cases[] = {
        {"Foo", Variant(String(good.c_str())), false, "Unknown Metadata key: Foo"},
        {"IRPath0", Variant(String("")), true, "OK"},
        {"IRPath0", Variant(), true, "OK"},
        {"IRPath0", Variant(String(good.c_str())), true, "OK"},
        {"IRPathX", Variant(String(good.c_str())), true, "OK"},
        {"IRPath0", Variant(String((folder / "missing.wav").c_str())), false,
         "File: " + (folder / "missing.wav") + " does not exist"},
        {"IRPath0", Variant(String(text.c_str())), false, "File: " + text + " is not a valid audio format"},
        {"IRPath0", Variant(String(truncated.c_str())), false,
         "File: " + truncated + " is not a valid audio format"},
        {"IRPath0", Variant(String(fifo.c_str())), false, "File: " + fifo + " is not a valid audio format"},
        {"IRPath0", Variant(String(huge.c_str())), false, "File: " + huge + " is not a valid audio format"},
        {"IRPath0", Variant(String(empty.c_str())), false, "File: " + empty + " is empty"},
        {"IRPath0", Variant(String(silent.c_str())), false,
         "File: " + silent + " is too quiet to be normalised"},
    };
    for (const Case& c : cases)
    {
        // The steady clock cannot jump when the system time is set, so the measured duration
        // holds.
        const auto started = std::chrono::steady_clock::now();
        const Result result = loader.setMetadataValue(String(c.key), c.value);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << c.message;
        EXPECT_EQ(result.isSuccess(), c.success) << c.message;
        EXPECT_EQ(result.getMessage().toStdString(), c.message);
    }
    // A refused path leaves the stored path and the kernel as they were.
    ASSERT_TRUE(loader.setMetadataValue(pathKey, Variant(String(good.c_str()))).isSuccess());
    // Plain auto takes a copy. A reference could follow the loader's own kernel, and the
    // comparison after the refused path would then prove nothing.
    const auto kernel = loader.getSlot(0).getChannel(0).getKernel();
    EXPECT_FALSE(loader.setMetadataValue(pathKey, Variant(String(text.c_str()))).isSuccess());
    EXPECT_EQ(loader.getMetadataValue(pathKey).stringValue().toStdString(), good);
    EXPECT_EQ(loader.getSlot(0).getChannel(0).getKernel(), kernel);
}

// Each case isolates one rule of the load: the length after resampling, an unchanged length at
// equal rates, the cut of long files and the choice of channel. All of them must end with a
// magnitude sum of 4.
TEST(Raziz, LoadsResamplesAndNormalisesTheFirstChannel)
{
    PyravinTest::TempFolder folder;
    struct Case
    {
        const char* name;
        int channels;
        int fileRate;
        int frames;
        float processorRate;
        size_t kernelLength;
    };
    const Case cases[] = {
        {"resampled.wav", 1, 44100, 1000, 48000.0f, 1089}, // trunc(1000 x 48000 / 44100) + 1
        {"same-rate.wav", 1, 48000, 1000, 48000.0f, 1000},
        {"long.wav", 1, 44100, 30000, 44100.0f, 20000}, // only the first 20000 frames
        {"stereo.wav", 2, 44100, 500, 44100.0f, 500},   // only the first channel
    };
    for (const Case& c : cases)
    {
        const std::string path = folder / c.name;
        const auto samples = soxFile(path, c.channels, c.fileRate, c.frames);
        Loader loader(String("Convolver1L"), 44100.0f);
        // The rate is set before the path, so the load itself resamples to it.
        loader.setSampleRate(c.processorRate);
        ASSERT_TRUE(loader.setMetadataValue(pathKey, Variant(String(path.c_str()))).isSuccess()) << c.name;
        const auto& kernel = loader.getSlot(0).getChannel(0).getKernel();
        // Fatal on a mismatch, because the loops below index the kernel up to this length.
        ASSERT_EQ(kernel.size(), c.kernelLength) << c.name;
        EXPECT_NEAR(magnitudeSum(kernel), 4.0, 1e-4) << c.name;
        // The second channel of the slot and both channels of the render slot must hold the same
        // kernel as the first.
        for (Loader::Channel* channel :
             {&loader.getSlot(0).getChannel(1), &loader.getConsolidator().getRenderSlot(0).getChannel(0),
              &loader.getConsolidator().getRenderSlot(0).getChannel(1)})
            EXPECT_EQ(channel->getKernel(), kernel) << c.name;
        // Leaves out only the resampled case, where 1089 samples exceed the 1000 frames and the
        // rates differ. Interpolated values have no counterpart in the file.
        if (c.kernelLength <= static_cast<size_t>(c.frames) &&
            c.fileRate == static_cast<int>(c.processorRate))
        {
            // Not resampled: the file's first channel scaled by one factor whose sign makes the first extreme
            // peak positive.
            const auto first = samples.begin();
            // The search covers just the frames that are kept, since a higher peak after frame
            // 20000 must not decide the sign. For the stereo file it relies on the script listing
            // the whole first channel first.
            const auto largest = std::max_element(first, first + static_cast<long>(c.kernelLength));
            const auto smallest = std::min_element(first, first + static_cast<long>(c.kernelLength));
            double sum = 0.0;
            for (size_t i = 0; i < c.kernelLength; ++i)
                sum += std::fabs(samples[i]);
            // The iterators compare by position, not by value: a trough that lies before the crest
            // inverts the kernel.
            const double sign = smallest < largest ? -1.0 : 1.0;
            // The factor is 4 over the magnitude sum of the kept frames, which gives the kernel a
            // magnitude sum of 4.
            for (size_t i = 0; i < c.kernelLength; ++i)
                ASSERT_NEAR(kernel[i], sign * 4.0 * samples[i] / sum, 1e-6) << c.name << " " << i;
        }
    }
}

TEST(Raziz, AnIRWhoseTroughComesFirstIsInvertedAndEmptyPathsGiveTheUnitImpulse)
{
    PyravinTest::TempFolder folder;
    const std::string trough = folder / "trough.wav";
    // The trough -8000 at index 1 comes before the crest 16000 at index 2, so the sign is negative
    // although the crest is larger. The magnitudes add up to 28000.
    writeFile(trough, wave16({0, -8000, 16000, 4000}, 44100));
    Loader loader(String("Convolver1L"), 44100.0f);
    ASSERT_TRUE(loader.setMetadataValue(pathKey, Variant(String(trough.c_str()))).isSuccess());
    const std::vector<float> expected{0.0f, 8.0f / 7.0f, -16.0f / 7.0f,
                                      -4.0f / 7.0f}; // -4 / 28000 x the samples
    const auto& kernel = loader.getSlot(0).getChannel(0).getKernel();
    ASSERT_EQ(kernel.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(kernel[i], expected[i], 2e-6f);

    for (const Variant& value : {Variant(String("")), Variant()})
    {
        // Loading the trough again before each empty value ensures that the impulse found
        // afterwards comes from this value and not from the previous round.
        ASSERT_TRUE(loader.setMetadataValue(pathKey, Variant(String(trough.c_str()))).isSuccess());
        ASSERT_TRUE(loader.setMetadataValue(pathKey, value).isSuccess());
        // Without a file the kernel is the 64-sample table of the convolver, not an empty vector.
        EXPECT_EQ(loader.getSlot(0).getChannel(0).getKernel(),
                  std::vector<float>(Loader::Convolver::dirac, Loader::Convolver::dirac + 64));
    }

    // The program reload runs the load without the check: a file that went away gives the unit impulse.
    ASSERT_TRUE(loader.setMetadataValue(pathKey, Variant(String(trough.c_str()))).isSuccess());
    std::filesystem::remove(trough);
    loader.reloadProgram();
    EXPECT_EQ(loader.getSlot(0).getChannel(0).getKernel().size(), 64u);
}

// The prefix is case-sensitive and must open the key; what follows has to yield a slot number,
// otherwise the answer is -1. A space before the number is skipped, one after it is not accepted.
// "1.5" and "1e2" both give 1, as reading stops at the first character that is no digit.
TEST(Raziz, SlotIdsOfMetadataKeys)
{
    struct Case
    {
        const char* key;
        int id;
    };
    const Case cases[] = {{"IRPath0", 0},   {"IRPath12", 12},   {"IRPath", -1},   {"IRPathX", -1},
                          {"IRPath 1", 1},  {"IRPath1 ", -1},   {"IRPath1.5", 1}, {"IRPath1e2", 1},
                          {"IRPath-1", -1}, {"Cab1IRPath", -1}, {"irpath0", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(Loader::Metadata::getSlotId(String(c.key)), c.id) << c.key;
}

TEST(Raziz, ParametersReachAllFourChannels)
{
    Loader loader(String("Convolver1L"), 48000.0f);
    loader.setBlockSize(64);
    // The pointers lead into the loader, first the slot's two channels and then the render slot's
    // two. The delay check further down relies on this order, with index 2 as the first render
    // channel.
    std::vector<Loader::Channel*> channels{&loader.getSlot(0).getChannel(0), &loader.getSlot(0).getChannel(1),
                                           &loader.getConsolidator().getRenderSlot(0).getChannel(0),
                                           &loader.getConsolidator().getRenderSlot(0).getChannel(1)};
    // Holds only if the predicate is true for all four channels, so a parameter that reaches the
    // slot but not the render copy fails the test.
    auto all = [&](auto&& predicate) {
        return std::all_of(channels.begin(), channels.end(),
                           [&](Loader::Channel* c) { return predicate(*c); });
    };

    // The middle position is a gain of exactly 1, or 0 dB.
    loader.setParameterValue(Loader::inputLevel, 0.5f);
    EXPECT_TRUE(all([](auto& c) { return c.getInputLevel() == 1.0f; }));
    loader.setParameterValue(Loader::phase, 1.0f);
    loader.setParameterValue(Loader::phase, 1.0f); // twice: one inversion
    EXPECT_TRUE(all([](auto& c) { return c.getInputLevel() == -1.0f; }));
    loader.setParameterValue(Loader::inputLevel, 0.0f); // -18 dB keeps the inverted sign
    // -18 dB is 10^(-18/20) = 0.12589254. The expected gain is the negative of it, so the sum has
    // to be close to zero.
    EXPECT_TRUE(all([](auto& c) { return std::fabs(c.getInputLevel() + 0.12589254f) < 1e-6f; }));

    // At its lowest position the high-pass is taken out of the signal by a mix of 0, while its
    // design still carries the 10 Hz.
    loader.setParameterValue(Loader::hpfFrequency, 0.0f);
    EXPECT_TRUE(
        all([](auto& c)
            { return c.getHighPassDesign().frequency == 10.0f && c.getHighPassDesign().mix == 0.0f; }));
    loader.setParameterValue(Loader::hpfFrequency, 0.5f);
    EXPECT_TRUE(
        all([](auto& c)
            { return c.getHighPassDesign().frequency == 205.0f && c.getHighPassDesign().mix == 1.0f; }));
    // The low-pass mirrors this: it is out at its highest position, 22000 Hz, and fully mixed in
    // below it.
    loader.setParameterValue(Loader::lpfFrequency, 1.0f);
    EXPECT_TRUE(
        all([](auto& c)
            { return c.getLowPassDesign().frequency == 22000.0f && c.getLowPassDesign().mix == 0.0f; }));
    loader.setParameterValue(Loader::lpfFrequency, 0.25f);
    EXPECT_TRUE(
        all([](auto& c)
            { return c.getLowPassDesign().frequency == 10000.0f && c.getLowPassDesign().mix == 1.0f; }));

    // Half way gives 2 and not 10, so the delay range is curved, with finer steps for short
    // delays.
    EXPECT_FLOAT_EQ(parameterInRange(loader, Loader::delay, 0.5f), 2.0f);
    EXPECT_FLOAT_EQ(parameterInRange(loader, Loader::delay, 1.0f), 20.0f);
    // 2 ms: 89 samples at the 44.1 kHz the slots keep until the processor's rate changes, at once in the
    // render copy
    loader.setParameterValue(Loader::delay, 0.5f);
    // 0.002 x 44100 = 88.2, which is taken up to 89. At the 48 kHz passed to the constructor, 2 ms
    // would be 96 samples.
    EXPECT_EQ(channels[2]->getDelay().getActive().getParameter(DelayMixer<float>::DelaySamples), 89.0f);
    EXPECT_EQ(channels[2]->getDelay().getActive().getMix(), 1.0f);

    loader.setParameterValue(Loader::resonance, 0.3f);
    loader.setParameterValue(Loader::outputLevel, 0.5f);
    EXPECT_TRUE(all([](auto& c) { return c.getResonanceAmount() == 0.3f && c.getOutputLevel() == 0.5f; }));
    // Panning belongs to the slot rather than to its channels, so it is read from both slots.
    loader.setParameterValue(Loader::panning, 0.25f);
    EXPECT_EQ(loader.getSlot(0).getPanning(), 0.25f);
    EXPECT_EQ(loader.getConsolidator().getRenderSlot(0).getPanning(), 0.25f);

    // A damaged value never reaches the gains.
    loader.setParameterValue(Loader::outputLevel, std::nanf(""));
    // NaN compares unequal to everything, so this would fail had the value been stored. The former
    // 0.5 stays.
    EXPECT_TRUE(all([](auto& c) { return c.getOutputLevel() == 0.5f; }));
}

// A status of 0.4 counts as off and mutes, but solo processes even with the status at 0. The mode
// must be the same in the slot and in the render slot.
TEST(Raziz, StatusAndSoloSetTheProcessingModes)
{
    struct Case
    {
        float status;
        float solo;
        AudioProcessor::ProcessingMode::Value mode;
    };
    const Case cases[] = {{1.0f, 0.0f, AudioProcessor::ProcessingMode::Process},
                          {0.4f, 0.0f, AudioProcessor::ProcessingMode::Mute},
                          {0.0f, 1.0f, AudioProcessor::ProcessingMode::Process},
                          // A NaN counts as the default "Status", on.
                          {std::nanf(""), 0.0f, AudioProcessor::ProcessingMode::Process}};
    for (const Case& c : cases)
    {
        // A new loader per case keeps the status and solo of one case out of the next.
        Loader loader(String("Convolver1L"), 44100.0f);
        loader.setBlockSize(64);
        loader.setParameterValue(Loader::status, c.status);
        loader.setParameterValue(Loader::solo, c.solo);
        EXPECT_EQ(loader.getSlot(0).getProcessingMode(), c.mode);
        EXPECT_EQ(loader.getConsolidator().getRenderSlot(0).getProcessingMode(), c.mode);
        const std::vector<float> input(64, 0.5f);
        const auto output = processMono(loader, input, 64);
        // Muting has to give an exact zero. No file is loaded, so a processing loader passes the
        // constant input on and the sample is not zero.
        EXPECT_EQ(output[10] != 0.0f, c.mode == AudioProcessor::ProcessingMode::Process);
    }
}

// With no file and default settings the chain is close to transparent. The later passes are
// compared with earlier outputs instead of the sine, which allows a much tighter tolerance.
TEST(Raziz, FreshProcessorPassesItsInputAndOutputLevelScalesIt)
{
    Loader loader(String("Convolver1L"), 48000.0f);
    loader.setBlockSize(128);
    std::vector<float> sine(9600);
    for (size_t t = 0; t < sine.size(); ++t)
        sine[t] =
            static_cast<float>(std::sin(2.0 * 3.141592653589793 * 1000.0 * static_cast<double>(t) / 48000.0));
    const auto unity = processMono(loader, sine, 128);
    loader.setParameterValue(Loader::outputLevel, 0.5f);
    // Both passes must start from the same state, or the tail of the first would add to the
    // second.
    loader.resetMemory();
    const auto half = processMono(loader, sine, 128);
    // Only the second half is compared. The first 4800 samples, 0.1 s at 48 kHz, give the filters
    // and smoothed gains time to settle.
    for (size_t t = 4800; t < sine.size(); ++t)
    {
        ASSERT_NEAR(unity[t], sine[t], 1e-2f) << t;
        ASSERT_NEAR(half[t], 0.5f * unity[t], 1e-5f) << t;
    }

    // Mono to stereo with the default panning 0: all on the left; 0.5: half on each side; in place works.
    std::vector<float> left = sine, right(sine.size());
    loader.setParameterValue(Loader::panning, 0.5f);
    loader.resetMemory();
    // 9600 samples are exactly 75 blocks of 128, so the fixed block size does not run past the
    // end.
    for (size_t p = 0; p < sine.size(); p += 128)
        loader.processMonoToStereo(left.data() + p, left.data() + p, right.data() + p, 128);
    for (size_t t = 4800; t < sine.size(); ++t)
    {
        // The output level of 0.5 is still set and is already part of "half", so each side carries
        // a quarter of the unity signal.
        ASSERT_NEAR(left[t], 0.5f * half[t], 1e-5f) << t;
        ASSERT_NEAR(right[t], 0.5f * half[t], 1e-5f) << t;
    }
}

TEST(Raziz, TempBuffersGrowToTheLargestBlockSize)
{
    Loader loader(String("Convolver1L"), 44100.0f);
    struct Case
    {
        int request;
        int size;
    };
    // The order matters because one loader serves all cases: 256 stays within the 512 already
    // there, 1024 grows the buffers, and the later 512 does not shrink them.
    for (const Case c : {Case{256, 512}, Case{1024, 1024}, Case{512, 1024}})
    {
        loader.ensureTempBuffersSize(c.request);
        EXPECT_EQ(loader.getTempBuffersSize(), c.size) << c.request;
    }
}

// Switching consolidation on renders the current settings into kernels; while it stays on, those
// kernels play and later parameter changes have no effect on them. The settings chosen first bring
// gain, phase, both filters and panning into the rendering.
TEST(Raziz, ConsolidatedPathsMatchTheFullPathsAndRenderOncePerSwitchOn)
{
    PyravinTest::TempFolder folder;
    const std::string path = folder / "cabinet.wav";
    soxFile(path, 1, 48000, 3000);
    Loader loader(String("Convolver1L"), 48000.0f);
    loader.setBlockSize(256);
    ASSERT_TRUE(loader.setMetadataValue(pathKey, Variant(String(path.c_str()))).isSuccess());
    loader.setParameterValue(Loader::hpfFrequency, 0.2f);
    loader.setParameterValue(Loader::lpfFrequency, 0.5f);
    loader.setParameterValue(Loader::inputLevel, 0.3f);
    loader.setParameterValue(Loader::phase, 1.0f);
    loader.setParameterValue(Loader::panning, 0.25f);
    const auto input = makeConvolutionCases(31, 8000, {1}).at(0).input;
    const auto full = processMono(loader, input, 256);

    loader.setParameterValue(Loader::consolidateParameter, 1.0f);
    EXPECT_TRUE(loader.isConsolidated());
    // The consolidated pass starts from silence, as the full pass did on the new loader.
    loader.resetMemory();
    const auto consolidated = processMono(loader, input, 256);
    // Two float pipelines: the chain per block, and one long convolution with its 20000-sample rendering.
    const double tolerance = 5e-5 * magnitudeSum(loader.getConsolidator().getKernel(0));
    for (size_t t = 0; t < input.size(); ++t)
        ASSERT_NEAR(consolidated[t], full[t], tolerance) << t;

    // A block-size change before the audio thread has taken a new rendering over repartitions that rendering,
    // not the one running.
    loader.setParameterValue(Loader::consolidateParameter, 0.0f);
    // Changed while consolidation is off, so the next rendering differs from the one before and
    // the two cannot be confused below.
    loader.setParameterValue(Loader::inputLevel, 0.6f);
    loader.resetMemory();
    const auto louder = processMono(loader, input, 256);
    loader.setParameterValue(Loader::consolidateParameter, 1.0f);
    // No block is processed between the switch and this call, so the new rendering is still
    // waiting when the partition size changes.
    loader.setBlockSize(100);
    loader.resetMemory();
    // The comparison below starts at sample 4000, beyond the 3000 samples of the loaded kernel, so
    // what was left ringing has died away.
    const auto repartitioned = processMono(loader, input, 100);
    // The full path's convolver keeps ringing with the input before its reset for the kernel's length.
    for (size_t t = 4000; t < input.size(); ++t)
        ASSERT_NEAR(repartitioned[t], louder[t], 2.0 * tolerance) << t;

    // The stereo units: left 0.75 r, right 0.25 r, one per input.
    const auto unit0 = loader.getConsolidator().getKernel(0);
    // The units are copied because unit 0 is compared again after later renderings. Unit 0 carries
    // no pan gain, whereas units 2 and 3 hold the two sides for a panning of 0.25, that is 1 -
    // 0.25 and 0.25.
    const auto unit2 = loader.getConsolidator().getKernel(2);
    const auto unit3 = loader.getConsolidator().getKernel(3);
    for (size_t i = 0; i < unit0.size(); ++i)
    {
        ASSERT_FLOAT_EQ(unit2[i], 0.75f * unit0[i]) << i;
        ASSERT_FLOAT_EQ(unit3[i], 0.25f * unit0[i]) << i;
    }

    // On again: no new rendering, even though a setting changed; off and on: rendered anew.
    loader.setParameterValue(Loader::inputLevel, 0.9f);
    // Only the change from off to on renders. Setting the value 1 again is no change.
    loader.setParameterValue(Loader::consolidateParameter, 1.0f);
    EXPECT_EQ(loader.getConsolidator().getKernel(0), unit0);
    loader.setParameterValue(Loader::consolidateParameter, 0.0f);
    EXPECT_FALSE(loader.isConsolidated());
    loader.setParameterValue(Loader::consolidateParameter, 1.0f);
    EXPECT_NE(loader.getConsolidator().getKernel(0), unit0);

    // Rendered while muted: 64 silent samples in every unit, and silence until the next rendering.
    loader.setParameterValue(Loader::consolidateParameter, 0.0f);
    // The status has to go off before the switch-on, since the rendering captures the mode of that
    // moment.
    loader.setParameterValue(Loader::status, 0.0f);
    loader.setParameterValue(Loader::consolidateParameter, 1.0f);
    for (int u = 0; u < 4; ++u)
        EXPECT_EQ(loader.getConsolidator().getKernel(u), std::vector<float>(64, 0.0f)) << u;
    // The slot processes again, but the silent kernels remain in use until consolidation is
    // switched off and on.
    loader.setParameterValue(Loader::status, 1.0f);
    const auto silent = processMono(loader, input, 256);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](float v) { return v == 0.0f; }));
}

TEST(Raziz, ASampleRateChangeReloadsTheFileForTheNewRate)
{
    PyravinTest::TempFolder folder;
    const std::string path = folder / "ir.wav";
    soxFile(path, 1, 44100, 1000);
    Loader loader(String("Convolver1L"), 44100.0f);
    ASSERT_TRUE(loader.setMetadataValue(pathKey, Variant(String(path.c_str()))).isSuccess());
    EXPECT_EQ(loader.getSlot(0).getChannel(0).getKernel().size(), 1000u);
    // The stored path is loaded again from disk and resampled: 1000 frames become trunc(1088.4) +
    // 1 = 1089.
    loader.setSampleRate(48000.0f);
    EXPECT_EQ(loader.getSlot(0).getChannel(0).getKernel().size(), 1089u);
    // A successful load at 96 kHz would give trunc(2176.8) + 1 = 2177 samples, so the unchanged
    // 1089 shows that the old kernel was kept. A program reload differs here, as it falls back to
    // the unit impulse.
    std::filesystem::remove(path);
    loader.setSampleRate(96000.0f); // the file has gone: the kernel of the former rate stays
    EXPECT_EQ(loader.getSlot(0).getChannel(0).getKernel().size(), 1089u);
}

// One thread processes without pause while the other loads files, moves parameters and switches
// consolidation. The checks ask only for finite output, because which settings a given block sees
// depends on timing.
TEST(RazizThreadSafety, FilesParametersAndConsolidationChangeWhileBlocksRun)
{
    PyravinTest::TempFolder folder;
    const std::string path = folder / "ir.wav";
    soxFile(path, 1, 44100, 2000);
    Loader loader(String("Convolver1L"), 44100.0f);
    loader.setBlockSize(128);
    // Atomic because one thread writes it while the other polls it. With a plain bool this would
    // be a data race and the loop might not end.
    std::atomic<bool> done{false};
    std::thread audio(
        [&]
        {
            const std::vector<float> input(128, 0.25f);
            std::vector<float> left(128), right(128);
            while (!done)
            {
                loader.processMono(input.data(), left.data(), 128);
                loader.processMonoToStereo(input.data(), left.data(), right.data(), 128);
                // A failed ASSERT returns from the lambda only, so it ends the audio thread while
                // the main loop runs on to the join.
                for (size_t i = 0; i < 128; ++i)
                    ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]));
            }
        });
    // Rounds 2 and 5 load the empty path and the others the file. Consolidation goes on in even
    // rounds and off in odd ones, so each switch-on follows an off state and renders anew.
    for (int i = 0; i < 6; ++i)
    {
        loader.setMetadataValue(pathKey, Variant(String(i % 3 == 2 ? "" : path.c_str())));
        loader.setParameterValue(Loader::inputLevel, 0.1f * static_cast<float>(i));
        loader.setParameterValue(Loader::hpfFrequency, 0.1f * static_cast<float>(i));
        loader.setParameterValue(Loader::panning, 0.2f * static_cast<float>(i % 5));
        loader.setParameterValue(Loader::delay, 0.1f * static_cast<float>(i));
        loader.setParameterValue(Loader::consolidateParameter, i % 2 == 0 ? 1.0f : 0.0f);
    }
    // Must come before the join, which would otherwise wait forever. The join in turn comes before
    // the loader and the flag, both captured by reference, go out of scope.
    done = true;
    audio.join();
}

// Files that used to pass the check and then poison the chain or fall back to the unit impulse: the check
// and the load apply the same rules, so each is refused with its message and the kernel playing stays.
TEST(Raziz, ImpulseResponsesTheLoadCannotUseAreRefusedByTheCheck)
{
    PyravinTest::TempFolder folder;
    const std::string good = folder / "good.wav";
    writeFile(good, wave16({0, 1000, -500, 200}, 44100));
    // A plain decay from 1 down to about e^-10, valid in itself. Most cases change one value or
    // only the rate in the header, so a refusal has a single cause.
    std::vector<float> decay(200);
    for (size_t i = 0; i < decay.size(); ++i)
        decay[i] = std::exp(-static_cast<float>(i) / 20.0f);
    // 1e-39 is below the smallest normal float, about 1.18e-38. Even 20000 of them, the full
    // kernel length, add up to only 2e-35.
    std::vector<float> subnormal(20000, 1e-39f);
    std::vector<float> huge = decay;
    // Still finite, but close to the largest float of about 3.4e38, so a few such values would
    // overflow a float sum.
    huge[3] = 3e38f;
    std::vector<float> tooLoud = decay;
    // Together with the accepted 1000 further down, this brackets the limit for a sample's
    // magnitude.
    tooLoud[0] = 1001.0f;
    std::vector<float> quiet(200, 0.0f);
    quiet[0] = 1e-7f; // a magnitude sum below the limit of 1e-6, also once resampled
    quiet[1] = 2e-7f;
    std::vector<float> loud = decay;
    loud[0] = 1000.0f;

    struct Case
    {
        const char* name;
        Bytes image;
        const char* message; // nullptr: accepted
    };
    // The rates come in pairs around each limit, 7999 with 8000 and 384000 with 384001. 4294967295
    // is the largest value the 32-bit rate field can hold.
    const Case cases[] = {
        {"subnormal.wav", waveFloat(subnormal, 44100), " is too quiet to be normalised"},
        {"quiet.wav", waveFloat(quiet, 44100), " is too quiet to be normalised"},
        {"one_hertz.wav", waveFloat(decay, 1), " has a sample rate outside 8000 to 384000 Hz"},
        {"below_8k.wav", waveFloat(decay, 7999), " has a sample rate outside 8000 to 384000 Hz"},
        {"above_384k.wav", waveFloat(decay, 384001), " has a sample rate outside 8000 to 384000 Hz"},
        {"largest_rate.wav", waveFloat(decay, 4294967295u), " has a sample rate outside 8000 to 384000 Hz"},
        {"huge_values.wav", waveFloat(huge, 44100), " holds no usable impulse response"},
        {"too_loud.wav", waveFloat(tooLoud, 44100), " holds no usable impulse response"},
        {"lowest_rate.wav", waveFloat(decay, 8000), nullptr},
        {"highest_rate.wav", waveFloat(decay, 384000), nullptr},
        {"loudest.wav", waveFloat(loud, 44100), nullptr},
    };
    // At 44100 the files of that rate load unchanged, at 48000 they are resampled. The verdict
    // must be the same on both ways.
    for (const float rate : {44100.0f, 48000.0f})
    {
        Loader loader(String("Convolver1L"), rate);
        loader.setBlockSize(64);
        for (const Case& c : cases)
        {
            // A known kernel and path go in first, so what a refusal must preserve does not depend
            // on the case before.
            ASSERT_TRUE(loader.setMetadataValue(pathKey, Variant(String(good.c_str()))).isSuccess());
            // Has to be a copy, as the next load may replace the loader's kernel in place. The
            // later "after" can be a reference because it is used before any further load.
            const std::vector<float> before = loader.getSlot(0).getChannel(0).getKernel();
            const std::string path = folder / c.name;
            writeFile(path, c.image);
            const Result result = loader.setMetadataValue(pathKey, Variant(String(path.c_str())));
            EXPECT_EQ(result.isSuccess(), c.message == nullptr) << c.name << " at " << rate;
            const std::vector<float>& after = loader.getSlot(0).getChannel(0).getKernel();
            if (c.message != nullptr)
            {
                EXPECT_EQ(result.getMessage().toStdString(), "File: " + path + c.message) << rate;
                EXPECT_EQ(after, before) << c.name << ": the kernel playing stays";
                EXPECT_EQ(loader.getMetadataValue(pathKey).stringValue().toStdString(), good);
            }
            else
            {
                // The normalisation follows the resampling, so the sum is 4 however far the length
                // changes: at 44100 the 200 samples become 1103 from 8000 Hz and 23 from 384000
                // Hz.
                EXPECT_NEAR(magnitudeSum(after), 4.0, 1e-3) << c.name << " at " << rate;
            }
            // The load alone (a program reload calls it without the check) agrees with the check.
            std::vector<float> kernel;
            EXPECT_EQ(ImpulseResponseFile::load(String(path.c_str()), rate, kernel), c.message == nullptr)
                << c.name;
            // Whatever was accepted plays finite and bounded: a full-scale impulse gives at most the
            // kernel's magnitude sum.
            std::vector<float> impulse(4096, 0.0f);
            // The longest kernel here has 200 x 48000 / 8000 + 1 = 1201 samples, so 4096 samples
            // hold the whole response. After a refusal the good file's kernel plays, which has the
            // same magnitude sum.
            impulse[0] = 1.0f;
            const auto out = processMono(loader, impulse, 64);
            for (float v : out)
                ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 4.001f) << c.name << " at " << rate;
        }
    }
}
