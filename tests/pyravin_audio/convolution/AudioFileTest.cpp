/*
 * Checks AudioFile against WAVE and AIFF images, some assembled byte by byte in memory and some
 * written to disk by a Python script that also returns the expected samples. A load returns 0 on
 * success and another code on failure, after which the earlier content is still in place. Samples
 * are read through GetSafePt, whose second argument says whether they stay held after the call. A
 * load cannot replace held samples, so a test that holds them must let go before the next load can
 * succeed.
 */
#include "AudioImages.h"
#include "PythonScript.h"
#include "TempFolder.h"

#include "pyravin_audio/files/AudioFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace Pyravin;
using namespace PyravinTest;

namespace
{
int loadImage(AudioFile& file, const Bytes& image, bool headerOnly = false)
{
    // Start 0 and maximum 0 select the whole sound, because a maximum of 0 means no limit.
    return file.LoadFromMemory(image.data(), static_cast<uint32_t>(image.size()), 0, 0, headerOnly);
}

/** The image up to and including its "data" id, plus the first extra bytes of the size after it. */
Bytes cutAfterDataId(const Bytes& image, size_t extra = 0)
{
    // Built from a range, so zero bytes in the image do not end the string and offsets in it match
    // those in the image.
    const std::string text(image.begin(), image.end());
    const size_t at = text.find("data");
    // The image must contain "data", as a failed search is not handled. The 4 covers the id
    // itself, so extra = 2 keeps half of the size field.
    return Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(at + 4 + extra));
}

/** An AIFF image (its SSND chunk last) with a 16-byte "APPL" chunk appended, and the SSND offset field set
    to offset (the chunk size unchanged, so the offset bytes come out of the frames). */
Bytes withChunkAfter(Bytes image, uint32_t offset = 0)
{
    const std::string text(image.begin(), image.end());
    const size_t ssnd = text.find("SSND");
    // The offset field follows the 4-byte id and 4-byte size, hence ssnd + 8. AIFF is big-endian,
    // so the highest byte goes first: 20 is written as 0, 0, 0, 20.
    for (int k = 0; k < 4; ++k)
        image[ssnd + 8 + static_cast<size_t>(k)] = static_cast<unsigned char>(offset >> (24 - 8 * k));
    put(image, "APPL");
    putBE(image, 16, 4);
    // These bytes give a loader that checks only the end of the image enough to read as frames, so
    // it would wrongly succeed; the right limit is the end of SSND.
    for (int k = 0; k < 16; ++k)
        image.push_back(static_cast<unsigned char>(0x40 + k));
    return image;
}
} // namespace

TEST(AudioFile, SoxWrittenFilesDecodeToTheirSamples)
{
    struct Case
    {
        const char* name;
        const char* type;
        const char* encoding;
        int bits;
        int channels;
        int rate;
        int frames;
    };
    const Case cases[] = {
        {"8bit.wav", "wav", "unsigned", 8, 2, 22050, 300},
        {"16bit.wav", "wav", "signed", 16, 2, 44100, 100},
        {"24bit-extensible.wav", "wav", "signed", 24, 1, 48000, 257},
        {"32bit-extensible.wav", "wav", "signed", 32, 2, 96000, 200},
        {"16bit-3ch-extensible.wav", "wav", "signed", 16, 3, 44100, 50},
        {"float.wav", "wav", "floating-point", 32, 1, 44100, 300},
        {"8bit.aiff", "aiff", "signed", 8, 1, 11025, 100},
        {"16bit.aiff", "aiff", "signed", 16, 2, 44100, 100},
        {"24bit.aiff", "aiff", "signed", 24, 1, 88200, 100},
        {"32bit.aiff", "aiff", "signed", 32, 1, 192000, 100},
        {"fl32.aifc", "aifc", "floating-point", 32, 2, 48000, 123},
        {"none.aifc", "aifc", "signed", 16, 1, 8000, 64},
    };
    PyravinTest::TempFolder folder;
    for (const Case& c : cases)
    {
        const std::string path = folder / c.name;
        // The script writes the file at path and returns one array of samples, channel after
        // channel: frame i of channel k is at k * frames + i.
        const auto arrays =
            PyravinTest::runPythonScript("tests/pyravin_audio/convolution/reference/audio_file_fixture.py",
                                         path + " " + c.type + " " + c.encoding + " " +
                                             std::to_string(c.bits) + " " + std::to_string(c.channels) + " " +
                                             std::to_string(c.rate) + " " + std::to_string(c.frames) + " 7");
        ASSERT_EQ(arrays.size(), 1u);
        const auto& expected = arrays[0];
        const Bytes image = readFile(path);

        // Both ways of loading go through the same checks, so a difference between disk and memory
        // shows up.
        AudioFile fromFile, fromMemory;
        ASSERT_EQ(fromFile.Load(path.c_str(), 0, 0, false), 0) << c.name;
        ASSERT_EQ(loadImage(fromMemory, image), 0) << c.name;
        for (AudioFile* file : {&fromFile, &fromMemory})
        {
            EXPECT_EQ(file->GetSize(), static_cast<uint32_t>(c.frames)) << c.name;
            EXPECT_EQ(file->GetChannels(), static_cast<uint32_t>(c.channels)) << c.name;
            EXPECT_EQ(file->GetRate(), static_cast<uint32_t>(c.rate)) << c.name;
            // The channels lie back to back in one block, each c.frames long. In the three-channel
            // case with 50 frames, channel 2 starts at first + 100.
            const float* first = file->GetSafePt(0, false);
            ASSERT_NE(first, nullptr) << c.name;
            for (int k = 0; k < c.channels; ++k)
            {
                const float* channel = file->GetSafePt(static_cast<uint32_t>(k), false);
                ASSERT_EQ(channel, first + k * c.frames) << c.name;
                // ASSERT stops at the first wrong sample instead of reporting hundreds that follow
                // from the same cause.
                for (int i = 0; i < c.frames; ++i)
                    ASSERT_EQ(channel[i], static_cast<float>(expected[static_cast<size_t>(k * c.frames + i)]))
                        << c.name << " channel " << k << " frame " << i;
            }
        }
        if (std::string(c.name).find("extensible") != std::string::npos)
        {
            // Checks the fixture, not the loader: with a plain header the case would no longer
            // cover the extensible form. The fmt chunk comes first, so its tag follows the 12-byte
            // RIFF header and the 8-byte chunk header, low byte first.
            EXPECT_EQ(image[20] | image[21] << 8, 0xFFFE) << c.name << " is not extensible";
        }

        // Frame window: frames 10 to 29.
        ASSERT_EQ(fromFile.Load(path.c_str(), 10, 20, false), 0) << c.name;
        EXPECT_EQ(fromFile.GetSize(), 20u);
        // Frame i of the window is frame 10 + i of the file. The shortest case has 50 frames, so
        // 20 are available in each.
        for (int k = 0; k < c.channels; ++k)
            for (int i = 0; i < 20; ++i)
                ASSERT_EQ(fromFile.GetSafePt(static_cast<uint32_t>(k), false)[i],
                          static_cast<float>(expected[static_cast<size_t>(k * c.frames + 10 + i)]))
                    << c.name;

        // Header only: the window's size, no samples, the held ones released.
        ASSERT_EQ(fromFile.Load(path.c_str(), 0, 0, true), 0) << c.name;
        EXPECT_EQ(fromFile.GetSize(), static_cast<uint32_t>(c.frames));
        EXPECT_EQ(fromFile.GetSafePt(0, false), nullptr);
    }
}

TEST(AudioFile, FrameWindowEdges)
{
    // Frame i holds i * 100, so a sample's value tells which frame it came from; the largest,
    // 9900, fits in 16 bits.
    Bytes sound;
    for (int i = 0; i < 100; ++i)
        putLE(sound, static_cast<uint32_t>(i * 100), 2);
    const Bytes image = riff({chunkLE("fmt ", fmtBody(1, 1, 44100, 2, 16)), chunkLE("data", sound)});
    struct Case
    {
        uint32_t start;
        uint32_t max;
        uint32_t size;
    };
    // Fields are start, maximum and resulting size, for a sound of 100 frames. A maximum of 200 is
    // cut to 100, a start of 99 without a limit leaves one frame, and a start at or past the end
    // gives an empty window, which is still a success.
    for (const Case c : {Case{0, 200, 100}, Case{100, 0, 0}, Case{250, 10, 0}, Case{99, 0, 1}, Case{0, 1, 1}})
    {
        AudioFile file;
        ASSERT_EQ(
            file.LoadFromMemory(image.data(), static_cast<uint32_t>(image.size()), c.start, c.max, false), 0);
        EXPECT_EQ(file.GetSize(), c.size) << c.start << "/" << c.max;
        const float* samples = file.GetSafePt(0, false);
        // An empty window has no samples to point to, so null is expected here although the load
        // returned 0.
        if (c.size == 0)
            EXPECT_EQ(samples, nullptr);
        else
            EXPECT_FLOAT_EQ(samples[0], static_cast<float>(c.start * 100) / 32768.0f);
    }
}

TEST(AudioFile, ResultCodesOfDamagedAndUnsupportedSources)
{
    const Bytes fmt16 = chunkLE("fmt ", fmtBody(1, 1, 44100, 2, 16));
    const Bytes data16 = chunkLE("data", pcm16({1000, -1000, 2000}));
    struct Case
    {
        const char* what;
        Bytes image;
        // The two results differ where the header is sound but the samples cannot be had, as with
        // 64-bit float or data cut short: the header-only load returns 0 and the full load fails.
        int full;
        int headerOnly;
    };
    // In these cases -1 stands for a source that cannot be used at all, -6 for an unknown
    // container, -7 for a format that is not supported and -2 for a damaged file. For the SSND
    // cases compare bytes: 4 mono 16-bit frames need 8 but the chunk has 4; 2 frames need 4, but
    // an offset of 2 leaves only 2; an offset of 20 lies beyond the chunk altogether.
    const Case cases[] = {
        {"first byte zero", Bytes{0, 'I', 'F', 'F', 0, 0, 0, 0}, -1, -1},
        {"unknown container", Bytes{'A', 'B', 'C', 'D', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, -6, -6},
        {"shorter than four bytes", Bytes{'R', 'I'}, -6, -6},
        {"RIFF but not WAVE", riff({fmt16, data16}, "AVI "), -6, -6},
        {"FORM but neither AIFF nor AIFC", Bytes{'F', 'O', 'R', 'M', 0, 0, 0, 4, '8', 'S', 'V', 'X'}, -6, -6},
        {"plain WAVE", riff({fmt16, data16}), 0, 0},
        {"odd chunk before fmt", riff({chunkLE("LIST", Bytes{1, 2, 3}), fmt16, data16}), 0, 0},
        {"data before fmt", riff({data16, fmt16}), 0, 0},
        {"no data", riff({fmt16}), -2, -2},
        {"no fmt", riff({data16}), -2, -2},
        {"chunk size beyond the image", riff({chunkLE("junk", Bytes{1, 2}, 1000), fmt16, data16}), -2, -2},
        {"format tag 2", riff({chunkLE("fmt ", fmtBody(2, 1, 44100, 2, 16)), data16}), -7, -7},
        {"zero channels", riff({chunkLE("fmt ", fmtBody(1, 0, 44100, 0, 16)), data16}), -2, -2},
        {"zero bits", riff({chunkLE("fmt ", fmtBody(1, 1, 44100, 1, 0)), data16}), -2, -2},
        {"24 bits in 4-byte frames", riff({chunkLE("fmt ", fmtBody(1, 1, 44100, 4, 24)), data16}), -7, -7},
        {"extensible PCM", riff({chunkLE("fmt ", extensibleFmtBody(1, 2, 16, 4, 1)), data16}), 0, 0},
        {"extensible of another sub-format",
         riff({chunkLE("fmt ", extensibleFmtBody(1, 2, 16, 4, 2)), data16}), -7, -7},
        {"64-bit float", riff({chunkLE("fmt ", fmtBody(3, 1, 44100, 8, 64)), chunkLE("data", Bytes(16, 0))}),
         -7, 0},
        {"data beyond the image", riff({fmt16, chunkLE("data", pcm16({1, 2}), 4000)}), -2, 0},
        {"AIFC compression ulaw", aiff(1, 2, 16, "ulaw", Bytes(4, 0)), -7, -7},
        {"AIFF without frames or SSND", aiff(1, 0, 16, nullptr, {}, false), 0, 0},
        {"AIFF with frames but no SSND", aiff(1, 2, 16, nullptr, {}, false), -2, -2},
        {"AIFF zero channels", aiff(0, 2, 16, nullptr, Bytes(4, 0)), -2, -2},
        {"AIFF of 40-bit samples", aiff(1, 2, 40, nullptr, Bytes(10, 0)), -7, 0},
        {"AIFF sound shorter than its frames", aiff(1, 10, 16, nullptr, Bytes(4, 0)), -2, 0},
        // Damaged files that must not pass as a success.
        {"WAVE cut right after the data id", cutAfterDataId(riff({fmt16, data16})), -2, -2},
        {"WAVE cut inside the data size", cutAfterDataId(riff({fmt16, data16}), 2), -2, -2},
        {"AIFF frames running past SSND into the next chunk",
         withChunkAfter(aiff(1, 4, 16, nullptr, Bytes(4, 0))), -2, 0},
        {"AIFF frames running past SSND, offset counted",
         withChunkAfter(aiff(1, 2, 16, nullptr, Bytes(4, 0)), 2), -2, 0},
        {"AIFF offset beyond SSND", withChunkAfter(aiff(1, 1, 16, nullptr, Bytes(4, 0)), 20), -2, -2},
        {"AIFF frames filling SSND exactly, a chunk after it",
         withChunkAfter(aiff(1, 2, 16, nullptr, Bytes(4, 0))), 0, 0},
    };
    for (const Case& c : cases)
    {
        // Each load gets a new object, so no result can depend on content left by the one before.
        AudioFile file;
        EXPECT_EQ(loadImage(file, c.image), c.full) << c.what;
        AudioFile header;
        EXPECT_EQ(loadImage(header, c.image, true), c.headerOnly) << c.what << ", header only";
    }

    AudioFile file;
    EXPECT_EQ(file.LoadFromMemory(nullptr, 10, 0, 0, false), -1);
    EXPECT_EQ(file.Load(nullptr, 0, 0, false), -1);
    EXPECT_EQ(file.Load("", 0, 0, false), -1);
    EXPECT_EQ(file.Load("/nonexistent/folder/file.wav", 0, 0, false), -1);
    // On Linux a directory can be opened for reading like a file, so a successful open does not
    // yet prove that there is something to load.
    EXPECT_EQ(file.Load(std::filesystem::temp_directory_path().c_str(), 0, 0, false), -1);
}

TEST(AudioFile, FifosAreRefusedWithoutBlocking)
{
    PyravinTest::TempFolder folder;
    const std::string fifo = folder / "pipe.wav";
    // Nothing opens the writing end, so any wait for data or for a writer would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    AudioFile file;
    EXPECT_EQ(file.Load(fifo.c_str(), 0, 0, true), -1); // a blocking open would wait for a writer forever
}

TEST(AudioFile, AFailedLoadKeepsThePreviousContent)
{
    const Bytes good =
        riff({chunkLE("fmt ", fmtBody(1, 1, 44100, 2, 16)), chunkLE("data", pcm16({16384, -16384}))});
    // Differs from the good image in channels, rate and length, so any header value taken over too
    // early is noticed. The data chunk claims 400 bytes but has 8, so the failure comes only after
    // a valid format was read.
    const Bytes truncated =
        riff({chunkLE("fmt ", fmtBody(1, 2, 48000, 4, 16)), chunkLE("data", pcm16({1, 2, 3, 4}), 400)});
    AudioFile file;
    ASSERT_EQ(loadImage(file, good), 0);
    EXPECT_EQ(loadImage(file, truncated), -2);
    ASSERT_NE(file.GetSafePt(0, false), nullptr);
    EXPECT_EQ(file.GetSize(), 2u);
    EXPECT_EQ(file.GetChannels(), 1u);
    EXPECT_EQ(file.GetRate(), 44100u);
    // 16384 / 32768 is exactly 0.5, so the samples can be compared without a tolerance.
    EXPECT_EQ(file.GetSafePt(0, false)[0], 0.5f);
    EXPECT_EQ(file.GetSafePt(0, false)[1], -0.5f);
}

TEST(AudioFile, FloatTagDecodesByWidthAndExtremeIntegersScaleExactly)
{
    struct Case
    {
        const char* what;
        Bytes image;
        std::vector<float> expected;
    };
    Bytes floats;
    for (float v : {1.5f, -2.25f})
    {
        uint32_t bits;
        // Copies the bit pattern of the float; putLE then writes it low byte first whatever the
        // byte order of the machine.
        std::memcpy(&bits, &v, 4);
        putLE(floats, bits, 4);
    }
    // Integers are divided by half their range. Unsigned 8-bit is centred first: 0xFF gives (255 -
    // 128) / 128 = 0.9921875. The 24-bit bytes 00 00 80 read as -8388608, which gives -1. The
    // largest 32-bit value has no exact float and rounds to 1.0. Twelve-bit samples sit in two
    // bytes and are divided by 32768 like 16-bit ones.
    const Case cases[] = {
        {"tag 3 at 16 bits is integer",
         riff({chunkLE("fmt ", fmtBody(3, 1, 44100, 2, 16)), chunkLE("data", pcm16({-32768, 16384}))}),
         {-1.0f, 0.5f}},
        {"tag 3 at 32 bits is float, beyond 1 kept",
         riff({chunkLE("fmt ", fmtBody(3, 1, 44100, 4, 32)), chunkLE("data", floats)}),
         {1.5f, -2.25f}},
        {"8-bit WAVE is unsigned",
         riff({chunkLE("fmt ", fmtBody(1, 1, 44100, 1, 8)), chunkLE("data", Bytes{0x00, 0x80, 0xFF})}),
         {-1.0f, 0.0f, 0.9921875f}},
        {"8-bit AIFF is signed", aiff(1, 3, 8, nullptr, Bytes{0x80, 0x00, 0x7F}), {-1.0f, 0.0f, 0.9921875f}},
        {"24-bit WAVE",
         riff({chunkLE("fmt ", fmtBody(1, 1, 44100, 3, 24)),
               chunkLE("data", Bytes{0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F})}),
         {-1.0f, 8388607.0f / 8388608.0f}},
        {"32-bit WAVE",
         riff({chunkLE("fmt ", fmtBody(1, 1, 44100, 4, 32)), chunkLE("data", Bytes{0xFF, 0xFF, 0xFF, 0x7F})}),
         {1.0f}},
        {"12-bit samples scale as 16-bit",
         riff({chunkLE("fmt ", fmtBody(1, 1, 44100, 2, 12)), chunkLE("data", pcm16({0x7FF0}))}),
         {static_cast<float>(0x7FF0) / 32768.0f}},
    };
    for (const Case& c : cases)
    {
        AudioFile file;
        ASSERT_EQ(loadImage(file, c.image), 0) << c.what;
        // ASSERT, because the loop below indexes the samples by the expected count.
        ASSERT_EQ(file.GetSize(), c.expected.size()) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(file.GetSafePt(0, false)[i], c.expected[i]) << c.what << " " << i;
    }
}

TEST(AudioFileThreadSafety, ALoadWaitsForAHoldingReaderAndGivesUpAfterTheBound)
{
    // Two frames of 0.5 here and one frame of -0.5 in the second image: both size and value tell
    // which sound is loaded.
    const Bytes first =
        riff({chunkLE("fmt ", fmtBody(1, 1, 44100, 2, 16)), chunkLE("data", pcm16({16384, 16384}))});
    const Bytes second =
        riff({chunkLE("fmt ", fmtBody(1, 1, 44100, 2, 16)), chunkLE("data", pcm16({-16384}))});
    AudioFile file;
    ASSERT_EQ(loadImage(file, first), 0);

    // Reader thread: holds the samples, sees them unchanged while a load waits, then lets go.
    std::atomic<bool> holding{false};
    std::atomic<bool> release{false};
    // Needs no atomic: the reader writes it before it ends, and the test reads it only after join.
    float seen = 0.0f;
    std::thread reader(
        [&]
        {
            const float* held = file.GetSafePt(0, true);
            // Set only once the samples are held. The loader starts after this is seen, so it
            // cannot get in before the hold.
            holding = true;
            while (!release)
                std::this_thread::yield();
            // Reads the second frame, which the other image does not have, so a load that went
            // ahead regardless would be caught.
            seen = held[1];
            // Passing false drops the hold, which lets the waiting load finish.
            file.GetSafePt(0, false);
        });
    while (!holding)
        std::this_thread::yield();
    std::thread loader([&] { EXPECT_EQ(loadImage(file, second), 0); });
    // Gives the loader time to reach its wait. It has to stay shorter than the time after which a
    // load gives up, or the loader's check for 0 fails.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release = true;
    reader.join();
    loader.join();
    EXPECT_EQ(seen, 0.5f);
    EXPECT_EQ(file.GetSize(), 1u);
    EXPECT_EQ(file.GetSafePt(0, false)[0], -0.5f);

    // A reader that never lets go: the load gives up after the bound and the held samples stay.
    ASSERT_NE(file.GetSafePt(0, true), nullptr);
    // The same thread holds and loads, so nobody can let go in the meantime and the call runs
    // through the full wait.
    EXPECT_EQ(loadImage(file, first), AudioFile::samplesHeld);
    EXPECT_EQ(file.GetSize(), 1u);
    EXPECT_NE(file.GetSafePt(0, true), nullptr);  // still ready, still held
    EXPECT_EQ(file.GetSafePt(5, false), nullptr); // a channel out of range releases the hold
    // The samples were asked for twice with true, yet one releasing call was enough: the hold is a
    // state, not a count.
    EXPECT_EQ(loadImage(file, first), 0);
    EXPECT_EQ(file.GetSize(), 2u);
}
