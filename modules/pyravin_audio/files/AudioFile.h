#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace Pyravin
{

/**
 * Reads uncompressed audio from a RIFF/WAVE or AIFF/AIFC container, from a file or a memory image, into
 * 32-bit float samples held channel after channel (sample i of channel k is element k x size + i).
 * Integer PCM of 1 to 32 bits, 32-bit IEEE float, WAVE_FORMAT_EXTENSIBLE and the 80-bit extended sample
 * rate of AIFF are understood. A load may skip leading frames, stop after a number of frames, or read the
 * header only; every load answers with one of the codes below.
 *
 * One thread loads; one other thread may hold the samples through GetSafePt(channel, true) and release
 * them with GetSafePt(channel, false): a load that replaces held samples waits for the release (for at most
 * maxHoldWaitMs) and otherwise leaves the object as it was.
 */
class AudioFile
{
public:
    enum Result : int
    {
        ok = 0,
        noSource = -1,    // no path, no file, not a regular file, no memory image
        damagedData = -2, // a chunk cannot be found or passed, zero channels or bits, too few samples
        unsupportedContainer = -6, // neither RIFF/WAVE nor FORM/AIFF or AIFC
        unsupportedFormat = -7,    // format tag, block align, compression or sample width not readable
        noBufferMemory = -10,      // the stored samples cannot be buffered
        noSampleMemory = -11,      // the float samples cannot be allocated
        samplesHeld = -12          // a reader held the samples longer than maxHoldWaitMs
    };

    static constexpr int maxHoldWaitMs = 2000;

    AudioFile() = default;
    ~AudioFile();

    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    /** Loads the regular file at path (anything else, a FIFO or a device, is refused without opening it
        for blocking reads). maxFrames 0 means no limit. */
    int Load(const char* path, uint32_t startFrame, uint32_t maxFrames, bool headerOnly);

    /** Loads a memory image of length bytes; the image is only read during the call. */
    int LoadFromMemory(const void* data, uint32_t length, uint32_t startFrame, uint32_t maxFrames,
                       bool headerOnly);

    /** The size floats of a channel, or null (no samples, or a channel out of range, which also releases
        a hold). With hold true the samples stay in place until a call with hold false. */
    const float* GetSafePt(uint32_t channel, bool hold) const;

    uint32_t GetSize() const noexcept { return size; }
    uint32_t GetRate() const noexcept { return rate; }
    uint32_t GetChannels() const noexcept { return channels; }

private:
    /** What the two container readers found out about the sample data. */
    struct Format
    {
        uint32_t frames = 0;
        uint32_t sampleRate = 0;
        uint32_t mask = 0;
        uint16_t bits = 0;
        uint16_t numChannels = 0;
        bool floatingPoint = false;
        bool bigEndian = false;
        /** Bytes of sample frames the sound chunk holds after its own header fields. */
        uint64_t soundBytes = UINT64_MAX;
    };

    int LoadStream(std::FILE* source, uint32_t startFrame, uint32_t maxFrames, bool headerOnly);
    int LoadWave(uint32_t startFrame, uint32_t maxFrames, bool headerOnly);
    int LoadAiff(uint32_t startFrame, uint32_t maxFrames, bool headerOnly);
    double ReadExtFloat();

    /** The frame window, the sample read and conversion and the replacement of the held samples. */
    int LoadSamples(const Format& format, uint32_t startFrame, uint32_t maxFrames, bool headerOnly);
    /** Walks the chunks from byte 12 to the wanted id; the stream is then just after the id. */
    bool FindChunk(const char* id, bool bigEndian);
    /** Clears ready and waits for a held reader to let go; false when the wait ran out (ready restored). */
    bool AcquireForReplacement();
    bool ReadBytes(void* target, std::size_t count);
    uint16_t ReadU16(bool bigEndian);
    uint32_t ReadU32(bool bigEndian);

    std::FILE* stream = nullptr;
    float* samples = nullptr;
    std::atomic<bool> ready{false};
    mutable std::atomic<bool> inUse{false};
    uint32_t size = 0;
    uint32_t rate = 0;
    uint32_t channelMask = 0;
    uint16_t bitsPerSample = 0;
    uint16_t channels = 0;
};

} // namespace Pyravin
