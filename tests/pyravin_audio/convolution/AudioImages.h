/*
 * Builds WAVE and AIFF images in memory as byte vectors, so that a test can choose header fields
 * independently of the data behind them. On the RIFF side a format body and sample bytes are
 * wrapped by chunkLE and joined by riff, while aiff writes its big-endian chunks in a single call.
 * Images pass to and from disk through writeFile and readFile, and nothing is kept between calls.
 */
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

/** Byte images of WAVE and AIFF files built field by field, for the tests of the audio-file reader and of
    the impulse-response loader. */
namespace PyravinTest
{

using Bytes = std::vector<unsigned char>;

inline Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Copies exactly four characters and no terminator, so the text must be at least that long.
inline void put(Bytes& b, const char* text)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(text[i]));
}
// Lowest byte first, dropping higher bits: 0x12345 in 2 bytes gives 45 23. At most 4 bytes, since
// shifting a 32-bit value by 32 is undefined.
inline void putLE(Bytes& b, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<unsigned char>(value >> (8 * i)));
}
inline void putBE(Bytes& b, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The declared size is written as given and may differ from the body's length, which lets a test
// build a header that disagrees with its data.
inline Bytes chunkLE(const char* id, const Bytes& body, uint32_t declaredSize)
{
    Bytes b;
    put(b, id);
    putLE(b, declaredSize, 4);
    b.insert(b.end(), body.begin(), body.end());
    // RIFF chunks start at even offsets. The pad byte is not counted: a 3-byte body declares 3 but
    // takes 8 + 3 + 1 = 12 bytes.
    if (body.size() % 2 == 1)
        b.push_back(0);
    return b;
}
inline Bytes chunkLE(const char* id, const Bytes& body)
{
    return chunkLE(id, body, static_cast<uint32_t>(body.size()));
}

inline Bytes fmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t blockAlign, uint16_t bits)
{
    Bytes b;
    putLE(b, tag, 2);
    putLE(b, channels, 2);
    putLE(b, rate, 4);
    putLE(b, rate * blockAlign, 4);
    putLE(b, blockAlign, 2);
    putLE(b, bits, 2);
    return b;
}

inline Bytes extensibleFmtBody(uint16_t channels, uint16_t blockAlign, uint16_t bits, uint32_t mask,
                               uint16_t subFormat)
{
    Bytes b = fmtBody(0xFFFE, channels, 44100, blockAlign, bits);
    // The extension is 22 bytes: 2 for the valid bits, 4 for the mask and 16 for the sub-format,
    // whose last 14 stay zero.
    putLE(b, 22, 2);
    putLE(b, bits, 2);
    putLE(b, mask, 4);
    putLE(b, subFormat, 2);
    b.insert(b.end(), 14, 0);
    return b;
}

inline Bytes riff(const std::vector<Bytes>& chunks, const char* form = "WAVE")
{
    Bytes b;
    put(b, "RIFF");
    putLE(b, 0, 4);
    put(b, form);
    for (const Bytes& c : chunks)
        b.insert(b.end(), c.begin(), c.end());
    return b;
}

inline Bytes aiff(uint16_t channels, uint32_t frames, uint16_t bits, const char* compression,
                  const Bytes& sound, bool withSound = true)
{
    Bytes comm;
    putBE(comm, channels, 2);
    putBE(comm, frames, 4);
    putBE(comm, bits, 2);
    const unsigned char rate44100[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    comm.insert(comm.end(), rate44100, rate44100 + 10);
    if (compression != nullptr)
        put(comm, compression);
    Bytes b;
    put(b, "FORM");
    putBE(b, 0, 4);
    put(b, compression != nullptr ? "AIFC" : "AIFF");
    put(b, "COMM");
    putBE(b, static_cast<uint32_t>(comm.size()), 4);
    b.insert(b.end(), comm.begin(), comm.end());
    if (withSound)
    {
        put(b, "SSND");
        // The 8 extra bytes are the offset and block-size words written next, both zero.
        putBE(b, static_cast<uint32_t>(sound.size() + 8), 4);
        putBE(b, 0, 4);
        putBE(b, 0, 4);
        b.insert(b.end(), sound.begin(), sound.end());
    }
    return b;
}

inline Bytes pcm16(std::initializer_list<int> values)
{
    Bytes b;
    // Negative values keep their low 16 bits in two's complement: -1 becomes FF FF.
    for (int v : values)
        putLE(b, static_cast<uint32_t>(v), 2);
    return b;
}

inline void writeFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace PyravinTest
