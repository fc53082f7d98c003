#pragma once

#include "pyravin_core/text/EncodingType.h"

#include <cstdint>

namespace Pyravin
{

template <EncodingType Type>
struct Encoding;

/** UTF-8 byte structure: code-point boundaries, well-formed sequences and the validity test of stored state.

    Boundaries are found from the lead byte alone through the trailing-byte table (0xC0-0xDF one, 0xE0-0xEF
   two, 0xF0-0xF7 three, 0xF8-0xFB four, 0xFC-0xFF five trailing bytes), never stepping over a terminating
   NUL. */
template <>
struct Encoding<EncodingType::UTF8>
{
    static const uint8_t trailingBytes[256];

    static int getNumTrailingBytes(unsigned char leadByte) noexcept { return trailingBytes[leadByte]; }

    static bool isContinuationByte(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

    /** The byte after the code point that starts at p; stops early at a NUL so that a sequence cut short by
       the terminator never makes the walk leave the text. */
    static const char* nextChar(const char* p) noexcept
    {
        const int trailing = trailingBytes[static_cast<unsigned char>(*p)];
        ++p;
        for (int i = 0; i < trailing && *p != 0; ++i)
            ++p;
        return p;
    }

    /** Address of code point index (stepping from start; no bound check beyond the terminator). */
    static const char* advance(const char* start, int64_t index) noexcept
    {
        const char* p = start;
        for (int64_t i = 0; i < index && *p != 0; ++i)
            p = nextChar(p);
        return p;
    }

    /** Number of code points up to the terminator. */
    static int64_t countChars(const char* p) noexcept
    {
        int64_t count = 0;
        while (*p != 0)
        {
            p = nextChar(p);
            ++count;
        }
        return count;
    }

    /** Decodes one well-formed sequence (shortest form, at most U+10FFFF; surrogate values are accepted as
        the encoder writes them). Returns its byte count, or 0 when the lead byte does not start one. */
    static int decodeWellFormed(const unsigned char* p, char32_t& codePoint) noexcept;

    /** Writes the UTF-8 form of value (1 to 4 bytes) and returns the count; 0 for values above U+10FFFF. */
    static int encode(char32_t value, char* out) noexcept;

    /** Whether n bytes are acceptable UTF-8: stray continuation bytes pass as single bytes, lead bytes
        0xFC-0xFF and missing continuation bytes fail. With nulMustBeLast, a NUL followed by further bytes
        fails. */
    static bool isValid(const char* bytes, int n, bool nulMustBeLast) noexcept;
};

} // namespace Pyravin
