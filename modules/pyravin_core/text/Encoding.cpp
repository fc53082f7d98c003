/*
 * Classifies, decodes, encodes and checks UTF-8 at different levels of strictness. The table looks
 * at the lead byte alone and drives the boundary walks; isValid adds a check that the promised
 * continuation bytes are present; decodeWellFormed also rejects overlong forms and values above
 * U+10FFFF. Text that passes isValid can therefore still contain sequences that decodeWellFormed
 * refuses, such as C0 80.
 */
#include "pyravin_core/text/Encoding.h"

namespace Pyravin
{

// Stray continuation bytes have 0 here, so a walk over damaged text advances by one byte at each
// of them.
const uint8_t Encoding<EncodingType::UTF8>::trailingBytes[256] = {
    // 0x00 - 0xBF: single bytes and stray continuation bytes
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
    // 0xC0 - 0xDF
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, //
    // 0xE0 - 0xEF, 0xF0 - 0xF7, 0xF8 - 0xFB, 0xFC - 0xFF
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};

// Bytes are tested in order and the first mismatch ends the test, so in NUL-terminated text
// nothing after the NUL is read. On a return of 0 codePoint is left unwritten.
int Encoding<EncodingType::UTF8>::decodeWellFormed(const unsigned char* p, char32_t& codePoint) noexcept
{
    const unsigned char lead = p[0];
    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }
    // Bytes 0x80-0xBF cannot lead, C0 and C1 could only start overlong forms of ASCII, and leads
    // above F4 would exceed U+10FFFF.
    if (lead < 0xC2 || lead > 0xF4)
        return 0;

    if (lead < 0xE0)
    {
        if (!isContinuationByte(p[1]))
            return 0;
        // For C3 A9: 3 << 6 = 192, plus 0x29 = 41, gives 233, which is U+00E9.
        codePoint = (char32_t(lead & 0x1F) << 6) | (p[1] & 0x3F);
        return 2;
    }
    if (lead < 0xF0)
    {
        // After E0 a second byte below A0 would encode a value under 0x800, which fits in two
        // bytes. ED gets no such limit, which lets surrogates through.
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        if (p[1] < low || p[1] > 0xBF || !isContinuationByte(p[2]))
            return 0;
        codePoint = (char32_t(lead & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        return 3;
    }
    // F0 needs at least 90 to reach 0x10000, and F4 at most 8F: F4 90 80 80 would be 0x110000.
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    if (p[1] < low || p[1] > high || !isContinuationByte(p[2]) || !isContinuationByte(p[3]))
        return 0;
    codePoint = (char32_t(lead & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
                (p[3] & 0x3F);
    return 4;
}

// The caller provides room for up to four bytes; out stays untouched when the result is 0.
int Encoding<EncodingType::UTF8>::encode(char32_t v, char* out) noexcept
{
    if (v < 0x80)
    {
        out[0] = static_cast<char>(v);
        return 1;
    }
    if (v < 0x800)
    {
        out[0] = static_cast<char>(0xC0 | (v >> 6));
        out[1] = static_cast<char>(0x80 | (v & 0x3F));
        return 2;
    }
    // U+20AC gives E0 | 2 = E2, then 80 | 02 = 82, then 80 | 2C = AC.
    if (v < 0x10000)
    {
        out[0] = static_cast<char>(0xE0 | (v >> 12));
        out[1] = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (v & 0x3F));
        return 3;
    }
    if (v <= 0x10FFFF)
    {
        out[0] = static_cast<char>(0xF0 | (v >> 18));
        out[1] = static_cast<char>(0x80 | ((v >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (v & 0x3F));
        return 4;
    }
    return 0;
}

bool Encoding<EncodingType::UTF8>::isValid(const char* text, int n, bool nulMustBeLast) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    int remaining = n;
    while (remaining > 0)
    {
        const unsigned char b = *bytes;
        if (b == 0)
            break;
        if (b < 0xC0)
        {
            ++bytes;
            --remaining;
            continue;
        }
        if (b >= 0xFC)
            return false;
        const int k = trailingBytes[b];
        if (k >= 3 && remaining < 4)
            return false;
        // The whole sequence is deducted before its continuation bytes are read, so one reaching
        // beyond n fails without reading past the range.
        remaining -= k + 1;
        if (remaining < 0)
            return false;
        ++bytes;
        for (int i = 0; i < k; ++i, ++bytes)
            if (!isContinuationByte(*bytes))
                return false;
    }
    // What remains is counted from the NUL onwards, or is 0 if none was met. "ab" plus NUL with n
    // = 3 leaves 1 and passes; "a", NUL, "b" leaves 2 and fails when nulMustBeLast is set. Bytes
    // after the NUL are not examined.
    return remaining < 2 || !nulMustBeLast;
}

} // namespace Pyravin
