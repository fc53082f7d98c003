#pragma once

#include "pyravin_core/text/EncodingType.h"
#include "pyravin_core/text/ReferenceCountedObject.h"

#include <cstdint>

namespace Pyravin
{

template <EncodingType Type>
class CharPointer;

/** The shared, immutable byte buffer behind String: NUL-terminated UTF-8 bytes owned by the buffer, released
    when the last String that refers to it goes. Positions count code points found by stepping from the start.
 */
template <>
class CharPointer<EncodingType::UTF8> : public ReferenceCountedObject<CharPointer<EncodingType::UTF8>>
{
public:
    /** Takes ownership of malloc'ed, NUL-terminated bytes of the given length (terminator excluded). */
    CharPointer(char* bytesToOwn, int64_t numBytes) noexcept;

    /** Copies numBytes bytes and adds a terminator. */
    static CharPointer* copyOf(const char* bytes, int64_t numBytes);

    ~CharPointer() override;

    void onReferenceCountSetToZero() override { clear(); }

    /** Address of the first byte of code point index (an index of 0 or less gives the start). */
    virtual const char* operator[](int64_t index) const noexcept;
    virtual const char* operator[](int32_t index) const noexcept { return (*this)[int64_t(index)]; }

    /** Identity: both point at the same bytes. */
    virtual bool operator==(const CharPointer& other) const noexcept { return bytes == other.bytes; }

    virtual int64_t lastIndexOf(const CharPointer& other) const noexcept;
    virtual int64_t indexOfLastChar() const noexcept { return countChars() - 1; }
    virtual wchar_t charAt(int64_t index) const noexcept;
    virtual int64_t size(bool includeTerminator) const noexcept
    {
        return numBytes + (includeTerminator ? 1 : 0);
    }
    virtual void clear() noexcept;
    virtual bool equals(const CharPointer& other) const noexcept;

    int64_t indexOf(const CharPointer& other, int64_t startIndex) const noexcept;
    int64_t lastIndexOf(const CharPointer& other, int64_t limitIndex) const noexcept;

    /** In place: replaces the first occurrence of target at or after code point startIndex. Only for a
        buffer that no other String shares yet. */
    void replace(const CharPointer& target, const CharPointer& replacement, int64_t startIndex);

    CharPointer* cloneToLowerCase() const;

    const char* getBytes() const noexcept { return bytes; }
    int64_t countChars() const noexcept;

private:
    char* bytes = nullptr;
    int64_t numBytes = 0;
};

using Utf8CharPointer = CharPointer<EncodingType::UTF8>;

} // namespace Pyravin
