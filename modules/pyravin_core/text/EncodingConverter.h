#pragma once

#include "pyravin_core/text/EncodingType.h"

#include <cstddef>
#include <memory>

namespace Pyravin
{

template <EncodingType Target>
struct EncodingConverter;

/** UTF-8 bytes to zero-terminated code points.

    Well-formed sequences give their code point. Every byte that does not belong to one (a stray continuation
    byte, a lead byte whose continuation bytes are missing, an overlong form, a value above U+10FFFF, lead
    bytes 0xF8-0xFF) gives one U+FFFD and the walk goes on at the next byte, so no valid text is lost. */
template <>
struct EncodingConverter<EncodingType::UTF32>
{
    static constexpr wchar_t replacementCharacter = 0xFFFD;

    static std::unique_ptr<wchar_t[]> convert(const char* utf8);
};

/** Code points to NUL-terminated UTF-8. Values above U+10FFFF have no encoding and give no bytes. */
template <>
struct EncodingConverter<EncodingType::UTF8>
{
    static std::unique_ptr<char[]> convert(const wchar_t* codePoints);

    /** 1 to 4 bytes (plus a NUL when asked); null for values above U+10FFFF. */
    static std::unique_ptr<char[]> convertSingleChar(wchar_t codePoint, bool addTerminator);

    /** Bytes of the normalised form of inputBytes bytes of UTF-8 (decoded and encoded again), NUL-terminated,
        in one pass; the input needs no terminator.
        numBytes and numChars receive the stored byte count and the code-point count. */
    static char* normalise(const char* utf8, size_t inputBytes, size_t& numBytes, int64_t& numChars);
};

} // namespace Pyravin
