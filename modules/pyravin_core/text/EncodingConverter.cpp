/*
 * Converts between UTF-8 and zero-terminated code points, and repairs UTF-8 of a given length. The
 * two convert functions walk their input twice, first to measure and then to write, so both passes
 * must take identical steps. normalise makes a single pass and enlarges its output when bad bytes
 * need more room. Decoding in both directions of use rests on decodeWellFormed, with one U+FFFD
 * for a byte it refuses.
 */
#include "pyravin_core/text/EncodingConverter.h"

#include "pyravin_core/text/Encoding.h"

#include <cstdlib>
#include <cstring>

namespace Pyravin
{

namespace
{
using Utf8 = Encoding<EncodingType::UTF8>;

/** One step of the decoder: the code point at p (U+FFFD for a bad byte) and the bytes it takes. */
inline int decodeStep(const unsigned char* p, char32_t& codePoint) noexcept
{
    const int n = Utf8::decodeWellFormed(p, codePoint);
    if (n > 0)
        return n;
    // Taking just one byte lets decoding resume at the next: E2 82 41 gives U+FFFD, U+FFFD, "A".
    codePoint = EncodingConverter<EncodingType::UTF32>::replacementCharacter;
    return 1;
}
} // namespace

std::unique_ptr<wchar_t[]> EncodingConverter<EncodingType::UTF32>::convert(const char* utf8)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8);
    size_t count = 0;
    char32_t codePoint = 0;
    // A sequence containing the NUL is never well formed, so p cannot jump over the terminator.
    for (const unsigned char* p = bytes; *p != 0; ++count)
        p += decodeStep(p, codePoint);

    // make_unique zero-fills the array, so the extra element already is the terminator.
    auto result = std::make_unique<wchar_t[]>(count + 1);
    size_t i = 0;
    for (const unsigned char* p = bytes; *p != 0; ++i)
    {
        p += decodeStep(p, codePoint);
        result[i] = static_cast<wchar_t>(codePoint);
    }
    return result;
}

std::unique_ptr<char[]> EncodingConverter<EncodingType::UTF8>::convert(const wchar_t* codePoints)
{
    // The measuring pass needs only the returned lengths; the bytes written here are discarded.
    char scratch[4];
    size_t count = 0;
    for (const wchar_t* c = codePoints; *c != 0; ++c)
        count += static_cast<size_t>(Utf8::encode(static_cast<char32_t>(*c), scratch));

    auto result = std::make_unique<char[]>(count + 1);
    char* out = result.get();
    for (const wchar_t* c = codePoints; *c != 0; ++c)
        out += Utf8::encode(static_cast<char32_t>(*c), out);
    *out = 0;
    return result;
}

std::unique_ptr<char[]> EncodingConverter<EncodingType::UTF8>::convertSingleChar(wchar_t codePoint,
                                                                                 bool addTerminator)
{
    char scratch[4];
    const int n = Utf8::encode(static_cast<char32_t>(codePoint), scratch);
    // Tested before allocating, so a null result means the value has no encoding. Code point 0
    // does have one: a single zero byte.
    if (n == 0)
        return nullptr;
    auto result = std::make_unique<char[]>(static_cast<size_t>(n + (addTerminator ? 1 : 0)));
    std::memcpy(result.get(), scratch, static_cast<size_t>(n));
    if (addTerminator)
        result[static_cast<size_t>(n)] = 0;
    return result;
}

// The caller owns the returned block and must release it with free, as CharPointer does. A NUL
// inside the range is kept and counted like any other character.
char* EncodingConverter<EncodingType::UTF8>::normalise(const char* utf8, size_t inputBytes, size_t& numBytes,
                                                       int64_t& numChars)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    const auto* end = p + inputBytes;

    // A bad byte grows to the three bytes of U+FFFD, so the worst case is three times the input.
    size_t capacity = inputBytes + 1;
    auto* out = static_cast<char*>(std::malloc(capacity));
    size_t used = 0;
    int64_t chars = 0;
    while (p < end)
    {
        const unsigned char* runStart = p;
        // ASCII runs are copied in one go; each byte is one code point, so the run length is added
        // to both counts.
        while (p < end && *p < 0x80)
            ++p;
        if (p != runStart)
        {
            std::memcpy(out + used, runStart, static_cast<size_t>(p - runStart));
            used += static_cast<size_t>(p - runStart);
            chars += p - runStart;
            continue;
        }
        char32_t codePoint = 0;
        unsigned char tail[4] = {};
        const unsigned char* at = p;
        if (end - p < 4)
        {
            // Near the end of a range that need not be NUL-terminated: decode from a zero-padded copy.
            std::memcpy(tail, p, static_cast<size_t>(end - p));
            // The zero padding is no continuation byte, so a sequence cut off by the end is
            // refused without reading beyond the input.
            at = tail;
        }
        const int n = Utf8::decodeWellFormed(at, codePoint);
        if (n > 0 && p + n <= end)
        {
            // A well-formed sequence is already in its shortest form, so copying it equals
            // encoding it again.
            std::memcpy(out + used, p, static_cast<size_t>(n));
            used += static_cast<size_t>(n);
            p += n;
        }
        else
        {
            // Up to here there is room for every remaining byte at its own size plus the NUL. A
            // bad byte takes three instead, so the block grows to hold the rest at three bytes
            // each. For FF FF the capacity starts at 3 and 0 + 3 + 2 >= 3 raises it to 0 + 3 * 2 +
            // 1 = 7: two replacements and the NUL.
            if (used + 3 + static_cast<size_t>(end - p) >= capacity)
            {
                capacity = used + 3 * static_cast<size_t>(end - p) + 1;
                out = static_cast<char*>(std::realloc(out, capacity));
            }
            used += static_cast<size_t>(Utf8::encode(0xFFFD, out + used));
            ++p;
        }
        ++chars;
    }
    out[used] = 0;
    numBytes = used;
    numChars = chars;
    return out;
}

} // namespace Pyravin
