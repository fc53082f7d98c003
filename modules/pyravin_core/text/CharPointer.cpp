/*
 * Searches, compares, edits and lower-cases one owned block of UTF-8 bytes. Positions go in and
 * out as code point indexes, resolved by stepping from the start with Encoding's lead-byte table,
 * so a lookup takes time linear in the index, while matches are compared as raw bytes. Walks end
 * at the NUL but copies and comparisons use the stored byte count, so the two must agree. The
 * block has to come from malloc, because clear gives it back with free.
 */
#include "pyravin_core/text/CharPointer.h"

#include "pyravin_core/text/CharCaseMapper.h"
#include "pyravin_core/text/Encoding.h"
#include "pyravin_core/text/EncodingConverter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Pyravin
{

namespace
{
using Utf8 = Encoding<EncodingType::UTF8>;
}

CharPointer<EncodingType::UTF8>::CharPointer(char* bytesToOwn, int64_t size) noexcept
    : bytes(bytesToOwn), numBytes(size)
{
}

CharPointer<EncodingType::UTF8>* CharPointer<EncodingType::UTF8>::copyOf(const char* source, int64_t size)
{
    auto* copy = static_cast<char*>(std::malloc(static_cast<size_t>(size) + 1));
    // With size 0 the source is not touched, and the result is a one-byte buffer holding just the
    // NUL.
    if (size > 0)
        std::memcpy(copy, source, static_cast<size_t>(size));
    copy[size] = 0;
    return new CharPointer(copy, size);
}

CharPointer<EncodingType::UTF8>::~CharPointer()
{
    clear();
}

void CharPointer<EncodingType::UTF8>::clear() noexcept
{
    std::free(bytes);
    // Nulling the pointer makes a second call harmless: release clears the object through
    // onReferenceCountSetToZero, then the destructor clears it again.
    bytes = nullptr;
    numBytes = 0;
}

const char* CharPointer<EncodingType::UTF8>::operator[](int64_t index) const noexcept
{
    // An index past the end gives the address of the terminator, since the walk stops there.
    return Utf8::advance(bytes, index);
}

int64_t CharPointer<EncodingType::UTF8>::countChars() const noexcept
{
    return bytes == nullptr ? 0 : Utf8::countChars(bytes);
}

wchar_t CharPointer<EncodingType::UTF8>::charAt(int64_t index) const noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*>((*this)[index]);
    const unsigned char lead = *p;
    const int trailing = Utf8::getNumTrailingBytes(lead);
    if (trailing == 0)
        return static_cast<wchar_t>(static_cast<signed char>(lead)); // a stray continuation byte is negative
    if (trailing >= 4)
        return 0;
    // The mask strips the length bits of the lead byte, then each continuation byte adds six bits.
    // For E2 82 AC: 2, then 2 * 64 + 2 = 130, then 130 * 64 + 44 = 8364, which is U+20AC. A NUL is
    // no continuation byte, so the loop cannot run past the terminator.
    int32_t value = lead & (trailing == 1 ? 0x1F : trailing == 2 ? 0x0F : 0x07);
    for (int i = 1; i <= trailing && Utf8::isContinuationByte(p[i]); ++i)
        value = value * 64 + (p[i] & 0x3F);
    return static_cast<wchar_t>(value);
}

bool CharPointer<EncodingType::UTF8>::equals(const CharPointer& other) const noexcept
{
    // A cleared buffer equals nothing, not even another cleared one.
    if (bytes == nullptr || other.bytes == nullptr)
        return false;
    return numBytes == other.numBytes && std::memcmp(bytes, other.bytes, static_cast<size_t>(numBytes)) == 0;
}

int64_t CharPointer<EncodingType::UTF8>::indexOf(const CharPointer& other, int64_t startIndex) const noexcept
{
    if (other.numBytes == 0 || other.numBytes > numBytes)
        return -1;
    const char* p = (*this)[startIndex];
    if (startIndex > 0 && *p == 0)
        return -1;
    const char* const end = bytes + numBytes;
    const char first = other.bytes[0];
    // The index starts at 0 for a negative startIndex, matching where operator[] put p. It counts
    // code points, not bytes: "b" in "aéb" is found at 2, although its byte offset is 3.
    for (int64_t index = std::max<int64_t>(startIndex, 0); *p != 0; ++index)
    {
        if (end - p < other.numBytes)
            return -1;
        if (*p == first && std::memcmp(p, other.bytes, static_cast<size_t>(other.numBytes)) == 0)
            return index;
        p = Utf8::nextChar(p);
    }
    return -1;
}

int64_t CharPointer<EncodingType::UTF8>::lastIndexOf(const CharPointer& other) const noexcept
{
    return lastIndexOf(other, indexOfLastChar());
}

int64_t CharPointer<EncodingType::UTF8>::lastIndexOf(const CharPointer& other,
                                                     int64_t limitIndex) const noexcept
{
    const int64_t n = countChars();
    const int64_t m = other.countChars();
    if (n < m || m == 0)
        return -1;
    const int64_t last = std::min(limitIndex, n - 1);
    if (last < 0)
        return -1;
    // An occurrence must lie entirely within code points [0, last].
    const char* limitEnd = Utf8::nextChar((*this)[last]);
    // Code points are found by stepping forward, so the scan runs from the start and keeps the
    // latest match.
    int64_t found = -1;
    const char* p = bytes;
    for (int64_t j = 0; j <= last; ++j)
    {
        // Later positions leave even less room, so the search can end here. For "ab" in "abab"
        // with limit 2, limitEnd is byte 3; at j = 2 one byte is left, and the result stays 0.
        if (limitEnd - p < other.numBytes)
            break;
        if (std::memcmp(p, other.bytes, static_cast<size_t>(other.numBytes)) == 0)
            found = j;
        p = Utf8::nextChar(p);
    }
    return found;
}

void CharPointer<EncodingType::UTF8>::replace(const CharPointer& target, const CharPointer& replacement,
                                              int64_t startIndex)
{
    if (target.numBytes == 0)
        return;
    if (target.numBytes == replacement.numBytes &&
        std::memcmp(target.bytes, replacement.bytes, static_cast<size_t>(target.numBytes)) == 0)
        return;
    const int64_t index = indexOf(target, startIndex);
    if (index < 0)
        return;
    // The copies below need a byte offset, so the code point index is walked once more.
    const int64_t offset = (*this)[index] - bytes;
    const int64_t newSize = numBytes - target.numBytes + replacement.numBytes;
    auto* newBytes = static_cast<char*>(std::malloc(static_cast<size_t>(newSize) + 1));
    std::memcpy(newBytes, bytes, static_cast<size_t>(offset));
    std::memcpy(newBytes + offset, replacement.bytes, static_cast<size_t>(replacement.numBytes));
    std::memcpy(newBytes + offset + replacement.numBytes, bytes + offset + target.numBytes,
                static_cast<size_t>(numBytes - offset - target.numBytes));
    newBytes[newSize] = 0;
    // Freed only after the last copy, because the head and tail are read from the old block.
    // Pointers obtained earlier from getBytes are invalid from here on.
    std::free(bytes);
    bytes = newBytes;
    numBytes = newSize;
}

CharPointer<EncodingType::UTF8>* CharPointer<EncodingType::UTF8>::cloneToLowerCase() const
{
    auto codePoints = EncodingConverter<EncodingType::UTF32>::convert(bytes);
    // A zero written here would end the zero-terminated text early, so a zero mapping is ignored.
    for (wchar_t* c = codePoints.get(); *c != 0; ++c)
        if (const wchar_t lower = CharCaseMapper::toLowerCase(*c); lower != 0)
            *c = lower;
    auto lowered = EncodingConverter<EncodingType::UTF8>::convert(codePoints.get());
    // The converter's array belongs to a unique_ptr and is released by delete[], so the bytes are
    // copied into a malloc'ed block. The length is measured anew because a mapping or a U+FFFD
    // replacement can change the byte count.
    return copyOf(lowered.get(), static_cast<int64_t>(std::strlen(lowered.get())));
}

} // namespace Pyravin
