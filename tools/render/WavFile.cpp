/*
 * Turns RIFF WAVE bytes into per-channel float samples and back, with the file access kept in thin
 * wrappers around the in-memory conversion. Reading walks the chunks in file order: the format
 * chunk fills in local variables, and the first data chunk is checked against them, de-interleaved
 * and ends the walk. Writing checks the audio, computes the header sizes up front and then appends
 * the bytes from front to back, so no size field is patched later. Both directions build and take
 * apart integers byte by byte, so multi-byte fields don't depend on the machine's byte order.
 * Failures come back as false with a message in error.
 */
#include "render/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

namespace Pyravin::Render
{

namespace
{
// Codes of the format chunk's first field. The extensible code only says that the real code
// follows later in the chunk, so decodeSample never sees it.
constexpr uint16_t formatPcm = 1;
constexpr uint16_t formatFloat = 3;
constexpr uint16_t formatExtensible = 0xfffe;

// Starts at the highest byte and shifts it up as lower ones arrive: the bytes 34 12 give 0x1234.
// The result holds 32 bits, so bytes must be at most 4; the caller makes sure that they exist.
uint32_t readLE(const unsigned char* p, int bytes) noexcept
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

// Appends the lowest bytes of value, low byte first; bits above the requested width are dropped.
void writeLE(std::vector<unsigned char>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xff));
}

// Copies exactly four characters without the terminating null, so shorter tags need their trailing
// space, as in "fmt ".
void writeTag(std::vector<unsigned char>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(tag[i]));
}

// Relies on read() having accepted the format and width: anything that is not float is taken as an
// integer of 8, 16, 24 or 32 bits.
float decodeSample(const unsigned char* p, uint16_t format, int bits) noexcept
{
    if (format == formatFloat)
    {
        if (bits == 32)
        {
            const uint32_t raw = readLE(p, 4);
            float value;
            std::memcpy(&value, &raw, sizeof(value));
            return value;
        }
        // readLE returns at most 32 bits, so a 64-bit sample is joined from two halves, the low
        // one first.
        const uint64_t raw =
            static_cast<uint64_t>(readLE(p, 4)) | (static_cast<uint64_t>(readLE(p + 4, 4)) << 32);
        double value;
        std::memcpy(&value, &raw, sizeof(value));
        return static_cast<float>(value);
    }
    if (bits == 8)
        return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
    const int bytes = bits / 8;
    // Sign-extend the little-endian integer from its top byte.
    const uint32_t raw = readLE(p, bytes) << (32 - bits);
    // The sample now fills the top of the word, so one divisor serves every width. The 24-bit
    // bytes 00 00 C0 become 0xC0000000, which is -1073741824, and over 2^31 that gives -0.5.
    const auto value = static_cast<int32_t>(raw);
    return static_cast<float>(static_cast<double>(value) / 2147483648.0);
}
} // namespace

bool WavFile::read(const std::string& path, AudioData& audio, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        // The in-memory overload clears audio itself, but this return comes before that call.
        audio = {};
        error = "cannot open " + path;
        return false;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                           std::istreambuf_iterator<char>());
    if (!read(bytes, audio, error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool WavFile::read(const std::vector<unsigned char>& bytes, AudioData& audio, std::string& error)
{
    // Nothing is stored in audio again until the last check has passed, so every failure leaves it
    // empty.
    audio = {};
    const size_t size = bytes.size();
    const unsigned char* data = bytes.data();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    {
        error = "not a RIFF WAVE file";
        return false;
    }

    bool haveFormat = false;
    uint16_t format = 0;
    int numChannels = 0;
    uint32_t sampleRate = 0;
    int blockAlign = 0;
    int bits = 0;
    size_t position = 12;
    // A chunk header takes 8 bytes; requiring them all here also keeps the unsigned subtraction
    // for available from wrapping.
    while (position + 8 <= size)
    {
        const unsigned char* chunk = data + position;
        const size_t chunkSize = readLE(chunk + 4, 4);
        const size_t body = position + 8;
        const size_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (chunkSize < 16 || available < 16)
            {
                error = "format chunk too short";
                return false;
            }
            format = static_cast<uint16_t>(readLE(data + body, 2));
            numChannels = static_cast<int>(readLE(data + body + 2, 2));
            sampleRate = readLE(data + body + 4, 4);
            blockAlign = static_cast<int>(readLE(data + body + 12, 2));
            bits = static_cast<int>(readLE(data + body + 14, 2));
            if (format == formatExtensible)
            {
                // The sub-format GUID starts with the plain format code.
                if (chunkSize < 40 || available < 40)
                {
                    error = "extensible format chunk too short";
                    return false;
                }
                format = static_cast<uint16_t>(readLE(data + body + 24, 2));
            }
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            // Samples are decoded as soon as their chunk is met, so their layout has to be known
            // by then.
            if (!haveFormat)
            {
                error = "data chunk before the format chunk";
                return false;
            }
            const bool pcm = format == formatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            const bool floating = format == formatFloat && (bits == 32 || bits == 64);
            if (!pcm && !floating)
            {
                error = "unsupported encoding (format " + std::to_string(format) + ", " +
                        std::to_string(bits) + " bits)";
                return false;
            }
            // Guarantees a block size of at least 1 for the division below, and frames with no
            // gaps between samples: 24-bit stereo must have 2 * 24 / 8 = 6 bytes.
            if (numChannels < 1 || sampleRate == 0 || blockAlign != numChannels * bits / 8)
            {
                error = "inconsistent format chunk";
                return false;
            }
            // An incomplete last frame is dropped: 10 bytes in blocks of 4 give 2 frames.
            const size_t dataBytes = chunkSize < available ? chunkSize : available;
            const size_t frames = dataBytes / static_cast<size_t>(blockAlign);
            // AudioData reports its length as an int.
            if (frames > static_cast<size_t>(std::numeric_limits<int>::max()))
            {
                error = "too many samples";
                return false;
            }
            audio.sampleRate = sampleRate;
            audio.channels.assign(static_cast<size_t>(numChannels), std::vector<float>(frames));
            const int sampleBytes = bits / 8;
            for (size_t frame = 0; frame < frames; ++frame)
            {
                const unsigned char* p = data + body + frame * static_cast<size_t>(blockAlign);
                for (int channel = 0; channel < numChannels; ++channel)
                    audio.channels[static_cast<size_t>(channel)][frame] =
                        decodeSample(p + channel * sampleBytes, format, bits);
            }
            return true;
        }
        // Chunks are padded to an even size.
        position = body + chunkSize + (chunkSize & 1);
    }
    error = haveFormat ? "no data chunk" : "no format chunk";
    return false;
}

bool WavFile::encode(const AudioData& audio, std::vector<unsigned char>& out, std::string& error,
                     SampleFormat format)
{
    const int numChannels = audio.getNumChannels();
    const uint64_t frames = static_cast<uint64_t>(audio.getNumSamples());
    // Written as a negated range so that a NaN rate is refused too.
    if (numChannels < 1 || numChannels > 65535 ||
        !(audio.sampleRate >= 1.0 && audio.sampleRate <= 4294967295.0))
    {
        error = "nothing to write or invalid rate";
        return false;
    }
    // The frame count comes from the first channel, and the interleaving loop indexes every
    // channel up to it.
    for (const auto& channel : audio.channels)
        if (channel.size() != frames)
        {
            error = "channels of different lengths";
            return false;
        }
    const bool pcm16 = format == SampleFormat::pcm16;
    const uint32_t bytesPerSample = pcm16 ? 2 : 4;
    const uint64_t dataBytes = frames * static_cast<uint64_t>(numChannels) * bytesPerSample;
    // Integer data has a plain 16-byte format chunk and no "fact" chunk.
    const uint64_t headerBytes = pcm16 ? 12 + 8 + 16 + 8 : 12 + 8 + 18 + 8 + 4 + 8;
    // The RIFF size leaves out its own tag and size field, hence the 8. The sum is made in 64 bits
    // so that it can't wrap before the comparison.
    if (headerBytes + dataBytes - 8 > 0xffffffffu)
    {
        error = "too long for a WAVE file";
        return false;
    }

    // Reached only after all checks, so a refused encode leaves out as it was.
    out.clear();
    out.reserve(static_cast<size_t>(headerBytes + dataBytes));
    const auto rate = static_cast<uint32_t>(audio.sampleRate + 0.5);
    writeTag(out, "RIFF");
    writeLE(out, static_cast<uint32_t>(headerBytes + dataBytes - 8), 4);
    writeTag(out, "WAVE");
    writeTag(out, "fmt ");
    writeLE(out, pcm16 ? 16 : 18, 4);
    writeLE(out, pcm16 ? formatPcm : formatFloat, 2);
    writeLE(out, static_cast<uint32_t>(numChannels), 2);
    writeLE(out, rate, 4);
    writeLE(out, rate * static_cast<uint32_t>(numChannels) * bytesPerSample, 4);
    writeLE(out, static_cast<uint32_t>(numChannels) * bytesPerSample, 2);
    writeLE(out, bytesPerSample * 8, 2);
    if (!pcm16)
    {
        // The length of the format extension, which is empty; these two bytes make the chunk 18
        // bytes long instead of 16.
        writeLE(out, 0, 2);
        writeTag(out, "fact");
        writeLE(out, 4, 4);
        writeLE(out, static_cast<uint32_t>(frames), 4);
    }
    writeTag(out, "data");
    // Samples take 2 or 4 bytes, so the size is even and no padding byte has to follow.
    writeLE(out, static_cast<uint32_t>(dataBytes), 4);
    for (uint64_t frame = 0; frame < frames; ++frame)
        for (const auto& channel : audio.channels)
        {
            if (pcm16)
            {
                const double scaled =
                    std::round(static_cast<double>(channel[static_cast<size_t>(frame)]) * 32768.0);
                // NaN is replaced first because clamp would pass it on and converting it to an
                // integer is undefined. The upper limit matters at full scale: 1.0 scales to 32768
                // and is stored as 32767.
                const double clipped = std::isnan(scaled) ? 0.0 : std::clamp(scaled, -32768.0, 32767.0);
                writeLE(out, static_cast<uint32_t>(static_cast<int32_t>(clipped)) & 0xffffu, 2);
                continue;
            }
            uint32_t raw;
            // Copies the bit pattern, so float output keeps values beyond full scale unchanged.
            std::memcpy(&raw, &channel[static_cast<size_t>(frame)], sizeof(raw));
            writeLE(out, raw, 4);
        }
    return true;
}

bool WavFile::write(const std::string& path, const AudioData& audio, std::string& error, SampleFormat format)
{
    // Encoding comes before opening, since opening truncates: audio that can't be encoded leaves
    // an existing file untouched.
    std::vector<unsigned char> out;
    if (!encode(audio, out, error, format))
        return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
    {
        error = "cannot create " + path;
        return false;
    }
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // Closing flushes the buffer, so a write that fails only at that point still shows in the
    // stream state tested next.
    file.close();
    if (!file)
    {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

} // namespace Pyravin::Render
