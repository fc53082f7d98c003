/*
 * Decodes RIFF/WAVE and AIFF/AIFC audio into floats grouped by channel. Both public loads turn
 * their source into a stdio stream for LoadStream, which picks a container reader by the first
 * four bytes. That reader fills a Format, leaves the stream at the first sample byte and calls
 * LoadSamples, which checks sizes, buffers, converts and swaps in the result. The stream position
 * is shared state, so header fields must be read in file order, even those thrown away. The
 * atomics ready and inUse form the handshake between the loading thread and the one holding
 * samples.
 */
#include "pyravin_audio/files/AudioFile.h"

#include "pyravin_core/streams/CFileUtils.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pyravin
{

namespace
{
constexpr uint16_t formatPCM = 1;
constexpr uint16_t formatIEEEFloat = 3;
constexpr uint16_t formatExtensible = 0xFFFE;

bool sameId(const char* a, const char* b) noexcept
{
    return std::memcmp(a, b, 4) == 0;
}

/** Bytes from the stream's position to its end, or -1 when the stream cannot tell. */
long long bytesLeft(std::FILE* f) noexcept
{
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(f);
    // The position is put back because LoadSamples reads the samples from here right after asking.
    if (std::fseek(f, here, SEEK_SET) != 0 || end < 0)
        return -1;
    return end > here ? end - here : 0;
}

// Width must be 1 to 4. The bytes 00 00 80, little endian, give 0x800000; shifted up by 8 and
// arithmetically back down they become -8388608. At width 4 the shift is 0, so callers recover an
// unsigned field by casting the result.
int32_t readInteger(const unsigned char* p, int width, bool bigEndian) noexcept
{
    uint32_t value = 0;
    for (int b = 0; b < width; ++b)
        value |= static_cast<uint32_t>(p[bigEndian ? width - 1 - b : b]) << (8 * b);
    const int unused = 32 - 8 * width; // sign extension from the most significant stored byte
    return static_cast<int32_t>(value << unused) >> unused;
}

/** One stored sample as a float, by the first matching row: IEEE float, 8-bit, 16, 24 or 32-bit integer. */
float decode(const unsigned char* p, int width, bool floatingPoint, bool bigEndian,
             bool unsignedBytes) noexcept
{
    if (floatingPoint)
    {
        const uint32_t bits = static_cast<uint32_t>(readInteger(p, 4, bigEndian));
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    switch (width)
    {
    case 1:
        // Unsigned bytes are centred on 128: 0 gives -1.0, 128 gives 0.0 and 255 gives 0.9921875.
        if (unsignedBytes)
            return (static_cast<float>(p[0]) + -128.0f) * 0.0078125f;
        return static_cast<float>(static_cast<int8_t>(p[0])) * 0.0078125f;
    case 2:
        return static_cast<float>(readInteger(p, 2, bigEndian)) * (1.0f / 32768.0f);
    case 3:
        return static_cast<float>(readInteger(p, 3, bigEndian)) * (1.0f / 8388608.0f);
    default:
        // A float keeps 24 significant bits, so the largest value, 2147483647, rounds up to
        // exactly 1.0, while the narrower widths stay just below it.
        return static_cast<float>(readInteger(p, 4, bigEndian)) * (1.0f / 2147483648.0f);
    }
}
} // namespace

AudioFile::~AudioFile()
{
    // The destructor does not consult inUse, so a reader must have finished with its pointer
    // before the object goes away.
    delete[] samples;
}

int AudioFile::Load(const char* path, uint32_t startFrame, uint32_t maxFrames, bool headerOnly)
{
    if (path == nullptr || path[0] == '\0')
        return noSource;
    // Opened without blocking and checked to be a regular file before anything is read, so that a FIFO or
    // a device named by a preset cannot hang the loading thread.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return noSource;
    struct stat info;
    // The check uses the open descriptor, not the path, so it describes the very file that will be
    // read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        return noSource;
    }
    // On success the stream owns the descriptor and the fclose in LoadStream closes both; only a
    // failure leaves the descriptor to be closed here.
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr)
    {
        ::close(fd);
        return noSource;
    }
    return LoadStream(file, startFrame, maxFrames, headerOnly);
}

int AudioFile::LoadFromMemory(const void* data, uint32_t length, uint32_t startFrame, uint32_t maxFrames,
                              bool headerOnly)
{
    // An image starting with a zero byte counts as no source at all, rather than as an unsupported
    // container.
    if (data == nullptr || (length > 0 && *static_cast<const unsigned char*>(data) == 0))
        return noSource;
    // The stream only reads; the cast serves the read-write signature of the memory stream.
    std::FILE* image = CFileUtils::openFileInMemory(const_cast<void*>(data), length);
    if (image == nullptr)
        return noSource;
    return LoadStream(image, startFrame, maxFrames, headerOnly);
}

// Takes ownership of source and closes it whatever the outcome. A source shorter than four bytes
// keeps the initial result, unsupportedContainer.
int AudioFile::LoadStream(std::FILE* source, uint32_t startFrame, uint32_t maxFrames, bool headerOnly)
{
    stream = source;
    char id[4];
    int result = unsupportedContainer;
    if (ReadBytes(id, 4))
    {
        if (sameId(id, "FORM"))
            result = LoadAiff(startFrame, maxFrames, headerOnly);
        else if (sameId(id, "RIFF"))
            result = LoadWave(startFrame, maxFrames, headerOnly);
    }
    std::fclose(stream);
    stream = nullptr;
    return result;
}

bool AudioFile::ReadBytes(void* target, std::size_t count)
{
    return std::fread(target, 1, count, stream) == count;
}

// A short read is not reported: missing bytes count as 0. A truncated header therefore surfaces
// later, for example as zero channels, which the container readers answer with damagedData.
uint16_t AudioFile::ReadU16(bool bigEndian)
{
    unsigned char b[2] = {0, 0};
    ReadBytes(b, 2);
    return static_cast<uint16_t>(bigEndian ? (b[0] << 8) | b[1] : (b[1] << 8) | b[0]);
}

uint32_t AudioFile::ReadU32(bool bigEndian)
{
    unsigned char b[4] = {0, 0, 0, 0};
    ReadBytes(b, 4);
    return static_cast<uint32_t>(readInteger(b, 4, bigEndian));
}

bool AudioFile::FindChunk(const char* id, bool bigEndian)
{
    // Each search starts over at the first chunk, so the chunks may come in any order in the file.
    if (std::fseek(stream, 12, SEEK_SET) != 0)
        return false;
    for (;;)
    {
        char found[4];
        if (!ReadBytes(found, 4))
            return false;
        // The size field is left unread, so the caller must consume those four bytes before the
        // chunk's contents.
        if (sameId(found, id))
            return true;
        unsigned char b[4];
        if (!ReadBytes(b, 4))
            return false;
        // Chunks are padded to an even length that the size field does not include: a size of 5
        // steps over 6 bytes, a size of 6 over 6.
        const uint32_t chunkSize = (static_cast<uint32_t>(readInteger(b, 4, bigEndian)) + 1u) & ~1u;
        if (std::fseek(stream, static_cast<long>(chunkSize), SEEK_CUR) != 0)
            return false;
    }
}

double AudioFile::ReadExtFloat()
{
    unsigned char head[2] = {0, 0};
    ReadBytes(head, 2);
    const bool negative = (head[0] & 0x80) != 0;
    const int exponent = ((head[0] & 0x7F) << 8) | head[1];
    // The two halves are read in separate statements because the order of two reads within one
    // expression would not be fixed.
    const uint32_t hi = ReadU32(true);
    const uint32_t lo = ReadU32(true);
    double magnitude;
    // An all-ones exponent, infinity or not-a-number alike, becomes infinity, which LoadAiff then
    // stores as rate 0. Otherwise the exponent bias of 16383 is joined with the 31 or 63 fraction
    // bits below the leading one. For 44100 the exponent is 16398 and hi is 0xAC440000, so hi is
    // scaled by 2^-16 to 44100.
    if (exponent == 0x7FFF)
        magnitude = std::numeric_limits<double>::infinity();
    else
        magnitude = std::ldexp(static_cast<double>(hi), exponent - 16414) +
                    std::ldexp(static_cast<double>(lo), exponent - 16446);
    return negative ? -magnitude : magnitude;
}

int AudioFile::LoadWave(uint32_t startFrame, uint32_t maxFrames, bool headerOnly)
{
    char form[4];
    if (std::fseek(stream, 4, SEEK_CUR) != 0 || !ReadBytes(form, 4) || !sameId(form, "WAVE"))
        return unsupportedContainer;
    if (!FindChunk("fmt ", false))
        return damagedData;
    ReadU32(false); // chunk size
    uint16_t tag = ReadU16(false);
    Format format;
    format.numChannels = ReadU16(false);
    format.sampleRate = ReadU32(false);
    ReadU32(false); // byte rate
    const uint16_t blockAlign = ReadU16(false);
    format.bits = ReadU16(false);
    if (tag == formatExtensible)
    {
        ReadU16(false); // extension size
        ReadU16(false); // valid bits
        format.mask = ReadU32(false);
        tag = ReadU16(false); // the sub-format's leading tag
    }
    if (tag != formatPCM && tag != formatIEEEFloat)
        return unsupportedFormat;
    if (format.bits == 0 || format.numChannels == 0)
        return damagedData;
    // Rounds up to whole bytes: 12 bits take 2, 24 bits take 3. Zero bits must be ruled out first,
    // since the unsigned subtraction would wrap.
    const uint32_t width = (format.bits - 1u) / 8u + 1u;
    // Only tightly packed frames pass, such as 4 bytes for 16-bit stereo, because LoadSamples
    // steps through the data on that assumption.
    if (blockAlign != width * format.numChannels)
        return unsupportedFormat;
    if (!FindChunk("data", false))
        return damagedData;
    unsigned char sizeBytes[4];
    if (!ReadBytes(sizeBytes, 4)) // a file cut right after the id holds no size, not a size of 0
        return damagedData;
    const auto dataSize = static_cast<uint32_t>(readInteger(sizeBytes, 4, false));
    // Division drops an incomplete last frame: 10 bytes of 16-bit stereo give 2 frames.
    format.frames = dataSize / width / format.numChannels;
    format.floatingPoint = tag == formatIEEEFloat && width == 4;
    return LoadSamples(format, startFrame, maxFrames, headerOnly);
}

int AudioFile::LoadAiff(uint32_t startFrame, uint32_t maxFrames, bool headerOnly)
{
    char form[4];
    if (std::fseek(stream, 4, SEEK_CUR) != 0 || !ReadBytes(form, 4))
        return unsupportedContainer;
    const bool compressed = sameId(form, "AIFC");
    if (!compressed && !sameId(form, "AIFF"))
        return unsupportedContainer;
    if (!FindChunk("COMM", true))
        return damagedData;
    ReadU32(true); // chunk size
    Format format;
    format.bigEndian = true;
    format.numChannels = ReadU16(true);
    format.frames = ReadU32(true);
    format.bits = ReadU16(true);
    // Read here although needed only at the end, because the AIFC compression id follows it in the
    // stream.
    const double extendedRate = ReadExtFloat();
    if (compressed)
    {
        char compression[4] = {0, 0, 0, 0};
        ReadBytes(compression, 4);
        if (sameId(compression, "FL32") || sameId(compression, "fl32"))
            format.floatingPoint = true;
        else if (!sameId(compression, "NONE"))
            return unsupportedFormat;
    }
    if (format.numChannels == 0 || format.bits == 0)
        return damagedData;
    // Without frames the sound chunk may be absent, and the load succeeds with no samples.
    if (format.frames != 0)
    {
        if (!FindChunk("SSND", true))
            return damagedData;
        unsigned char fields[12];
        if (!ReadBytes(fields, 12))
            return damagedData;
        const auto chunkSize = static_cast<uint32_t>(readInteger(fields, 4, true));
        const auto offset = static_cast<uint32_t>(readInteger(fields + 4, 4, true));
        // The frames lie within the chunk: after its offset and block-size fields and the offset bytes.
        if (chunkSize < 8u || offset > chunkSize - 8u)
            return damagedData;
        // With a chunk size of 1008 and an offset of 0, 1000 bytes remain for frames; LoadSamples
        // holds the requested window to this limit.
        format.soundBytes = chunkSize - 8u - offset;
        if (std::fseek(stream, static_cast<long>(offset), SEEK_CUR) != 0)
            return damagedData;
    }
    // A rate that is not a finite value within the unsigned 32-bit range is stored as 0 (unknown).
    const double rounded = extendedRate + 0.5;
    // The range is tested before the cast because converting an out-of-range double to an integer
    // is undefined. A rate of 44099.6 becomes 44100.
    format.sampleRate = rounded >= 0.0 && rounded < 4294967296.0 ? static_cast<uint32_t>(rounded) : 0u;
    return LoadSamples(format, startFrame, maxFrames, headerOnly);
}

bool AudioFile::AcquireForReplacement()
{
    // Clearing ready before looking at inUse mirrors GetSafePt, which sets inUse before looking at
    // ready. With sequentially consistent atomics, at least one side notices the other.
    const bool wasReady = ready.exchange(false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxHoldWaitMs);
    while (inUse.load())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            // The earlier value is restored, not simply true, since there may have been no samples
            // to offer.
            ready.store(wasReady);
            return false;
        }
        sched_yield();
    }
    return true;
}

int AudioFile::LoadSamples(const Format& format, uint32_t startFrame, uint32_t maxFrames, bool headerOnly)
{
    const uint32_t width = (format.bits - 1u) / 8u + 1u;
    uint32_t available = 0;
    if (startFrame < format.frames)
    {
        available = format.frames - startFrame;
        const unsigned long long skip =
            static_cast<unsigned long long>(startFrame) * width * format.numChannels;
        if (skip <= static_cast<unsigned long long>(std::numeric_limits<long>::max()))
            std::fseek(stream, static_cast<long>(skip), SEEK_CUR); // a failure shows as a short read below
    }
    // With 1000 frames, a start of 900 and a limit of 200, 100 frames remain and 100 are loaded. A
    // start at or past the end gives 0, which is a successful empty load.
    const uint32_t count = maxFrames != 0 && maxFrames < available ? maxFrames : available;
    const unsigned long long n = static_cast<unsigned long long>(count) * format.numChannels;

    // A header-only load still drops the old samples and records the frame count as size, but
    // ready stays false, so GetSafePt returns null.
    if (n == 0 || headerOnly)
    {
        if (!AcquireForReplacement())
            return samplesHeld;
        delete[] samples;
        samples = nullptr;
    }
    else
    {
        const bool floatingPoint = format.floatingPoint;
        if (!floatingPoint && format.bits > 8 && width > 4)
            return unsupportedFormat;
        const unsigned long long storedWidth = floatingPoint ? 4 : width;
        const unsigned long long bytes = n * storedWidth;
        // A header that promises more data than the source or its sound chunk holds is refused before
        // anything is allocated (the frames would otherwise be read out of the next chunk).
        const long long left = bytesLeft(stream);
        // When the remaining length is unknown (-1) this test is skipped, and a short read reveals
        // the missing data instead.
        if (left >= 0 && bytes > static_cast<unsigned long long>(left))
            return damagedData;
        // Measured from the first frame of the chunk, as soundBytes is: start 100 and count 50 in
        // 16-bit stereo end at byte 600. For WAVE soundBytes keeps its maximum, so this limit
        // never applies there.
        const unsigned long long windowEnd =
            (static_cast<unsigned long long>(startFrame) + count) * format.numChannels * storedWidth;
        if (windowEnd > format.soundBytes)
            return damagedData;
        unsigned char* stored = new (std::nothrow) unsigned char[bytes];
        if (stored == nullptr)
            return noBufferMemory;
        if (!ReadBytes(stored, bytes))
        {
            delete[] stored;
            return damagedData;
        }
        // Waiting only after the whole read has succeeded means damaged data leaves the old
        // samples in place and available.
        if (!AcquireForReplacement())
        {
            delete[] stored;
            return samplesHeld;
        }
        // The old block is freed before the new one is requested, so the two never occupy memory
        // together. If the allocation then fails, the old samples are gone and ready remains
        // false.
        delete[] samples;
        samples = new (std::nothrow) float[n];
        if (samples == nullptr)
        {
            size = 0;
            delete[] stored;
            return noSampleMemory;
        }
        // WAVE stores 8-bit samples unsigned and AIFF stores them signed; byte order tells the two
        // containers apart here.
        const bool unsignedBytes = !format.bigEndian;
        const int decodedWidth = floatingPoint ? 4 : (format.bits <= 8 ? 1 : static_cast<int>(width));
        const unsigned long long step = storedWidth;
        for (uint32_t k = 0; k < format.numChannels; ++k)
        {
            float* target = samples + static_cast<unsigned long long>(k) * count;
            // Undoes the interleaving: in 16-bit stereo, channel 1 starts at byte 2 and advances 4
            // bytes per frame, while its output starts count floats into the block.
            const unsigned char* from = stored + k * step;
            for (uint32_t i = 0; i < count; ++i, from += step * format.numChannels)
                target[i] = decode(from, decodedWidth, floatingPoint, format.bigEndian, unsignedBytes);
        }
        delete[] stored;
    }

    size = count;
    bitsPerSample = format.bits;
    channels = format.numChannels;
    rate = format.sampleRate;
    channelMask = format.mask;
    // Set last, so a reader that sees this true also sees the samples and size written before it.
    if (count != 0 && samples != nullptr)
        ready.store(true);
    return ok;
}

const float* AudioFile::GetSafePt(uint32_t channel, bool hold) const
{
    if (channel >= channels)
    {
        // An out-of-range channel ends any hold, even one taken for a valid channel.
        inUse.store(false);
        return nullptr;
    }
    // A hold already in place covers every channel, so asking for a second one skips the ready
    // test. A waiting load may have cleared ready, but it cannot replace the samples while inUse
    // is set.
    if (hold && inUse.load())
        return samples + static_cast<unsigned long long>(channel) * size;
    // This must come before the ready test: in the opposite order a load could find inUse clear
    // and free the samples between the two steps. With hold false it is the release, and a pointer
    // returned then is not protected from a later load.
    inUse.store(hold);
    if (!ready.load())
    {
        inUse.store(false);
        return nullptr;
    }
    return samples + static_cast<unsigned long long>(channel) * size;
}

} // namespace Pyravin
