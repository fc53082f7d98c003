/*
 * Implements a text value on top of shared, reference-counted UTF-8 buffers. Char text and
 * std::string go through fromNormalised, while numbers, raw ranges and edited text reach the
 * private constructor, which takes a reference and counts the code points. Queries turn code-point
 * positions into byte pointers with the buffer's index operator, then compare or copy plain bytes.
 * Editing methods leave the receiver's buffer alone, since other Strings may hold it, and some
 * return a sharing copy when nothing changes.
 */
#include "pyravin_core/text/String.h"

#include "pyravin_core/text/CharPointerFactory.h"
#include "pyravin_core/text/CharactersConversion.h"
#include "pyravin_core/text/Encoding.h"
#include "pyravin_core/text/EncodingConverter.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace Pyravin
{

namespace
{
using Utf8 = Encoding<EncodingType::UTF8>;

/** A one-code-point text for the comparisons by character (no bytes for values without an encoding). */
struct EncodedChar
{
    explicit EncodedChar(wchar_t codePoint) noexcept
    {
        // Zero and negative values must not reach encode, because a negative wchar_t would turn
        // into a huge char32_t; they leave numBytes at 0.
        numBytes = codePoint > 0 ? Utf8::encode(static_cast<char32_t>(codePoint), bytes) : 0;
        bytes[numBytes] = 0;
    }

    char bytes[5] = {};
    int numBytes = 0;
};
} // namespace

const String String::null;
// Priority 101 has this built before static objects without a priority, even those of other source
// files, so that their constructors can already copy it.
__attribute__((init_priority(101))) const String String::empty("");

// Callers pass a newly made buffer without counting a reference for this String. A null newBuffer
// gives a null String of length 0.
String::String(Utf8CharPointer* newBuffer) noexcept : buffer(newBuffer)
{
    if (buffer != nullptr)
    {
        buffer->incReferenceCount();
        numChars = buffer->countChars();
    }
}

String::String(const String& other) noexcept : buffer(other.buffer), numChars(other.numChars)
{
    if (buffer != nullptr)
        buffer->incReferenceCount();
}

String::String(String&& other) noexcept
    : buffer(std::exchange(other.buffer, nullptr)), numChars(std::exchange(other.numChars, 0))
{
}

String& String::operator=(const String& other) noexcept
{
    // The new reference is taken before the old one is dropped, so sharing buffers is harmless.
    if (other.buffer != nullptr)
        other.buffer->incReferenceCount();
    Utf8CharPointer::release(buffer);
    buffer = other.buffer;
    numChars = other.numChars;
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    // Without this test a self-move would release the very buffer it is about to take over.
    if (this != &other)
    {
        Utf8CharPointer::release(buffer);
        buffer = std::exchange(other.buffer, nullptr);
        numChars = std::exchange(other.numChars, 0);
    }
    return *this;
}

String::~String()
{
    Utf8CharPointer::release(buffer);
}

String String::fromNormalised(const char* text, size_t inputBytes)
{
    size_t numBytes = 0;
    int64_t count = 0;
    char* bytes = EncodingConverter<EncodingType::UTF8>::normalise(text, inputBytes, numBytes, count);
    // The default constructor is used because normalise has already counted the code points; the
    // private one would count them again. The reference it would have taken is therefore added by
    // hand below.
    String result;
    result.buffer = new Utf8CharPointer(bytes, static_cast<int64_t>(numBytes));
    result.buffer->incReferenceCount();
    result.numChars = count;
    return result;
}

String String::fromUTF8(const char* bytes, int64_t numBytes)
{
    return fromNormalised(bytes, numBytes > 0 ? strnlen(bytes, static_cast<size_t>(numBytes)) : 0);
}

String::String(const char* text) : String(fromNormalised(text, std::strlen(text))) {}

String::String(const std::string& text) : String(fromNormalised(text.c_str(), std::strlen(text.c_str()))) {}

// The cast through unsigned char keeps bytes from 0x80 up positive where char is signed: 0xE9
// becomes 233, stored as the two bytes C3 A9, and not -23, which has no encoding.
String::String(char c) : String(parseChar(static_cast<wchar_t>(static_cast<unsigned char>(c))))
{
    if (buffer == nullptr)
        *this = String::empty;
}

String::String(bool value, bool words) : String(words ? (value ? "true" : "false") : (value ? "1" : "0")) {}

String::String(int value, const char* pattern) : String(valueOf(value, pattern)) {}

String::String(double value, const char* pattern) : String(valueOf(value, pattern)) {}

String& String::operator=(const char* text)
{
    if (text == nullptr && buffer == nullptr)
        return *this;
    if (text == getCharPointer())
        return *this;
    // The new String is complete before the old buffer is released, so text may also point into
    // the middle of this String's own bytes.
    return *this = String(text);
}

String String::valueOf(double value, const char* pattern)
{
    return String(CharPointerFactory<EncodingType::UTF8>::createFromNumber(value, pattern));
}

String String::valueOf(float value, const char* pattern)
{
    return valueOf(static_cast<double>(value), pattern);
}

String String::valueOf(int value, const char* pattern)
{
    return String(
        CharPointerFactory<EncodingType::UTF8>::createFromNumber(static_cast<int64_t>(value), pattern));
}

String String::valueOf(unsigned value, const char* pattern)
{
    return String(
        CharPointerFactory<EncodingType::UTF8>::createFromNumber(static_cast<uint64_t>(value), pattern));
}

String String::valueOf(const void* pointer)
{
    return String(CharPointerFactory<EncodingType::UTF8>::createFromPointer(pointer));
}

String String::parseChar(wchar_t codePoint)
{
    // Zero has no bytes in EncodedChar and would come out as a null String below; this test makes
    // it the empty one.
    if (codePoint == 0)
        return String::empty;
    const EncodedChar encoded(codePoint);
    if (encoded.numBytes == 0)
        return String();
    return String(Utf8CharPointer::copyOf(encoded.bytes, encoded.numBytes));
}

String String::parseRawData(const char* bytes, int64_t from, int64_t to)
{
    return String(Utf8CharPointer::copyOf(bytes + from, to - from));
}

String String::parseRawData(const unsigned char* bytes, int64_t from, int64_t to)
{
    return parseRawData(reinterpret_cast<const char*>(bytes), from, to);
}

int64_t String::getSizeInBytes(bool includeTerminator) const noexcept
{
    return buffer == nullptr ? 0 : buffer->size(includeTerminator);
}

int64_t String::byteOffsetOf(int64_t index) const noexcept
{
    return (*buffer)[index] - buffer->getBytes();
}

wchar_t String::charAt(int64_t index) const noexcept
{
    return buffer->charAt(index);
}

// The sum is unsigned so that overflow wraps, and bytes go through signed char so that the result
// does not depend on the platform's char. "ab" gives 31 * 97 + 98 = 3105; the bytes C3 A9 count as
// -61 and -87 and give -1978. Null and empty text both give 0.
int32_t String::hashCode() const noexcept
{
    uint32_t h = 0;
    if (buffer != nullptr)
        for (const char* p = buffer->getBytes(); *p != 0; ++p)
            h = 31u * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    return static_cast<int32_t>(h);
}

bool String::equals(const String& other) const noexcept
{
    return buffer != nullptr && other.buffer != nullptr && buffer->equals(*other.buffer);
}

bool String::equalsIgnoreCase(const String& other) const
{
    if (isNull() || other.isNull())
        return false;
    return toLowerCase().equals(other.toLowerCase());
}

int String::compareTo(const String& other, int64_t start) const noexcept
{
    // Only the receiver is shifted by start; other is compared whole, up to its terminator. "abcd"
    // from 2 against "cd" gives 0, against "c" gives 1. The size of strcmp's result is not
    // specified, hence the reduction to its sign.
    const int result = std::strcmp((*buffer)[start], other.getCharPointer());
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int String::compareToIgnoreCase(const String& other) const
{
    return toLowerCase().compareTo(other.toLowerCase(), 0);
}

int64_t String::indexOf(const String& other, int64_t start) const noexcept
{
    // This also answers for a null or empty receiver before the buffer is read, so an empty text
    // contains nothing, not even an empty other.
    if (start >= numChars)
        return -1;
    return buffer->indexOf(*other.buffer, start);
}

bool String::contains(wchar_t codePoint, int64_t start) const
{
    const EncodedChar encoded(codePoint);
    if (encoded.numBytes == 0)
        return false;
    return indexOf(String(Utf8CharPointer::copyOf(encoded.bytes, encoded.numBytes)), start) >= 0;
}

bool String::startsWith(const String& other, int64_t start) const noexcept
{
    const char* p = (*buffer)[start];
    const int64_t remaining = buffer->getBytes() + buffer->size(false) - p;
    const int64_t n = other.getSizeInBytes(false);
    return n <= remaining && std::memcmp(p, other.getCharPointer(), static_cast<size_t>(n)) == 0;
}

bool String::endsWith(const String& other) const noexcept
{
    if (numChars < other.numChars)
        return false;
    // Stepping back by code points can land on a tail with a different number of bytes, so sizes
    // are compared first: for "né" and "e" the tail has 2 bytes against 1, and memcmp does not
    // run.
    const char* p = (*buffer)[numChars - other.numChars];
    const int64_t remaining = buffer->getBytes() + buffer->size(false) - p;
    return remaining == other.getSizeInBytes(false) &&
           std::memcmp(p, other.getCharPointer(), static_cast<size_t>(remaining)) == 0;
}

bool String::startsWithChar(wchar_t codePoint) const
{
    const EncodedChar encoded(codePoint);
    return encoded.numBytes > 0 && buffer->size(false) >= encoded.numBytes &&
           std::memcmp(buffer->getBytes(), encoded.bytes, static_cast<size_t>(encoded.numBytes)) == 0;
}

bool String::endsWithChar(wchar_t codePoint) const
{
    if (isEmpty())
        return false;
    const EncodedChar encoded(codePoint);
    if (encoded.numBytes == 0)
        return false;
    const char* p = (*buffer)[numChars - 1];
    const int64_t remaining = buffer->getBytes() + buffer->size(false) - p;
    return remaining == encoded.numBytes &&
           std::memcmp(p, encoded.bytes, static_cast<size_t>(remaining)) == 0;
}

String String::substring(int64_t from, int64_t to) const
{
    // The bounds are code points but the copied size is in bytes: for "aéb", substring(1, 2) runs
    // from byte 1 to byte 3 and copies 2 bytes.
    const char* begin = (*buffer)[from];
    const char* end = (*buffer)[to];
    return String(Utf8CharPointer::copyOf(begin, end - begin));
}

String String::substring(int64_t from) const
{
    const char* begin = (*buffer)[from];
    return String(Utf8CharPointer::copyOf(begin, buffer->getBytes() + buffer->size(false) - begin));
}

String String::substringToFirstOccurrenceOf(const String& s, bool includeIt) const
{
    const int64_t index = indexOf(s, 0);
    if (index < 0)
        return *this;
    return substring(0, includeIt ? index + s.numChars : index);
}

String String::trim(wchar_t codePoint) const
{
    const EncodedChar encoded(codePoint);
    const char* const bytes = buffer->getBytes();
    const char* p = bytes;
    const auto isTrimmed = [&](const char* at)
    {
        const char* next = Utf8::nextChar(at);
        return next - at == encoded.numBytes && std::memcmp(at, encoded.bytes, size_t(encoded.numBytes)) == 0;
    };
    while (*p != 0 && isTrimmed(p))
        p = Utf8::nextChar(p);
    const char* begin = p;
    // One forward pass finds the end: it moves only past characters that stay, so trimmed ones
    // inside survive. For "--a-b--" begin is at byte 2, end goes to 3 after a and to 5 after b,
    // which leaves "a-b". If everything was trimmed, begin equals end and the result is empty.
    const char* end = p;
    while (*p != 0)
    {
        const char* next = Utf8::nextChar(p);
        if (!isTrimmed(p))
            end = next;
        p = next;
    }
    return String(Utf8CharPointer::copyOf(begin, end - begin));
}

String String::trim(const String& s) const
{
    // An empty s matches at every position and removes nothing, so the loops below would not end.
    if (s.isEmpty())
        return *this;
    String result = *this;
    // The front is stripped before the back, which matters when repetitions overlap: "aaa" without
    // "aa" keeps its last "a".
    while (result.startsWith(s, 0))
        result = result.substring(s.numChars);
    while (result.numChars >= s.numChars && result.endsWith(s))
        result = result.substring(0, result.numChars - s.numChars);
    return result;
}

String String::replaceAll(const String& target, const String& replacement) const
{
    int64_t index = indexOf(target, 0);
    if (index < 0 || target.equals(replacement))
        return *this;

    // The replacements are made in place, so they need a private copy. The reference taken here is
    // dropped after result has taken its own.
    auto* text = Utf8CharPointer::copyOf(buffer->getBytes(), buffer->size(false));
    text->incReferenceCount();
    while (index >= 0)
    {
        text->replace(*target.buffer, *replacement.buffer, index);
        // The search goes on behind the inserted text, counted in code points. Replacing "a" by
        // "aa" in "aXa" gives "aaXa", resumes at 2, finds 3, gives "aaXaa" and resumes at 5, the
        // end.
        index = text->indexOf(*target.buffer, index + replacement.numChars);
    }
    String result(text);
    Utf8CharPointer::release(text);
    return result;
}

String String::toLowerCase() const
{
    return String(buffer->cloneToLowerCase());
}

String String::concat(const String& other) const
{
    if (other.numChars < 1)
        return *this;
    const int64_t ownBytes = getSizeInBytes(false);
    const int64_t otherBytes = other.getSizeInBytes(false);
    auto* bytes = static_cast<char*>(std::malloc(static_cast<size_t>(ownBytes + otherBytes) + 1));
    // A null receiver has no bytes and a null pointer, so its copy is skipped and the result is
    // just other's text.
    if (ownBytes > 0)
        std::memcpy(bytes, getCharPointer(), static_cast<size_t>(ownBytes));
    std::memcpy(bytes + ownBytes, other.getCharPointer(), static_cast<size_t>(otherBytes));
    bytes[ownBytes + otherBytes] = 0;
    // The length is counted afresh, not added up, because raw halves such as C3 and A9 can join
    // into one character.
    return String(new Utf8CharPointer(bytes, ownBytes + otherBytes));
}

String String::concat(const char* text) const
{
    return concat(String(text));
}

String String::operator+(const String& other) const
{
    if (other.isNull())
        return concat(String("<null>"));
    return concat(other);
}

int String::toInteger() const noexcept
{
    return Characters::Conversion::toNumber<int>(getCharPointer());
}

double String::toDouble() const noexcept
{
    return Characters::Conversion::toNumber<double>(getCharPointer());
}

std::string String::toStdString() const
{
    return buffer == nullptr ? std::string()
                             : std::string(buffer->getBytes(), static_cast<size_t>(buffer->size(false)));
}

} // namespace Pyravin
