#pragma once

#include "pyravin_core/text/CharPointer.h"

#include <cstdint>
#include <string>

namespace juce
{
class String;
}

namespace Pyravin
{

/** The framework's text: an immutable value holding a handle to a shared, reference-counted buffer of UTF-8
    bytes and the text's length in code points. Copies share the buffer; every operation that "changes" text
    returns a new String. Positions and lengths count code points.

    A null String has no buffer; an empty String has a buffer holding only the terminator. Text that enters
    through the char-text, std::string and juce::String constructors is normalised: well-formed UTF-8 is kept
    byte for byte and every byte that is not part of a well-formed sequence becomes U+FFFD. Text built from
    numbers, from raw byte ranges and by concatenation is stored as it is.

    Operations other than the queries of nullness and length, equals, copying and concatenation expect a
    non-null receiver; code-point indexes lie within [0, length]. */
class String
{
public:
    static const String null;
    static const String empty;

    String() noexcept = default;
    String(const String& other) noexcept;
    String(String&& other) noexcept;
    String& operator=(const String& other) noexcept;
    String& operator=(String&& other) noexcept;
    ~String();

    /** Normalised copy of a NUL-terminated UTF-8 text (non-null). */
    String(const char* text);
    /** Normalised copy of the bytes up to the first NUL. */
    String(const std::string& text);
    /** Normalised copy of a juce::String's UTF-8 bytes; defined in JuceStringBridge.h. */
    String(const juce::String& text);
    /** One code point whose value is the byte taken as unsigned. */
    explicit String(char c);
    /** "true" or "false" when words is set, else "1" or "0". */
    String(bool value, bool words);
    explicit String(int value, const char* pattern = "%i");
    explicit String(double value, const char* pattern = "%f");

    /** Takes a normalised copy of text, unless this String is null and text is null, or text is this String's
        own byte pointer. */
    String& operator=(const char* text);

    static String valueOf(double value, const char* pattern);
    static String valueOf(float value, const char* pattern);
    static String valueOf(int value, const char* pattern);
    static String valueOf(unsigned value, const char* pattern);
    static String valueOf(const void* pointer);

    /** One code point; a null String for values that have no UTF-8 form (above U+10FFFF, or below 1). */
    static String parseChar(wchar_t codePoint);

    /** Normalised copy of numBytes bytes of UTF-8, up to the first NUL among them (no terminator needed). */
    static String fromUTF8(const char* bytes, int64_t numBytes);

    /** The bytes [from, to) exactly as they are, followed by a terminator. */
    static String parseRawData(const char* bytes, int64_t from, int64_t to);
    static String parseRawData(const unsigned char* bytes, int64_t from, int64_t to);

    bool isNull() const noexcept { return buffer == nullptr; }
    bool isEmpty() const noexcept { return numChars <= 0; }
    bool isNullOrEmpty() const noexcept { return isNull() || isEmpty(); }
    int64_t length() const noexcept { return numChars; }
    int64_t getSizeInBytes(bool includeTerminator) const noexcept;
    const char* getCharPointer() const noexcept { return buffer == nullptr ? nullptr : buffer->getBytes(); }

    /** The code point at index: a stray continuation byte gives its value sign-extended (negative), a lead
        byte 0xF8-0xFF gives 0, index == length gives 0. */
    wchar_t charAt(int64_t index) const noexcept;

    /** h = 31 h + b over the bytes taken as signed 8-bit values, in wrapping 32-bit arithmetic. */
    int32_t hashCode() const noexcept;

    /** Byte equality; a null String equals nothing, not even another null String. */
    bool equals(const String& other) const noexcept;
    bool equalsIgnoreCase(const String& other) const;

    /** -1, 0 or 1: the receiver's bytes from code point start compared with other's as unsigned bytes. */
    int compareTo(const String& other, int64_t start = 0) const noexcept;
    int compareToIgnoreCase(const String& other) const;

    int64_t indexOf(const String& other, int64_t start = 0) const noexcept;
    bool contains(const String& other, int64_t start = 0) const noexcept
    {
        return indexOf(other, start) >= 0;
    }
    bool contains(wchar_t codePoint, int64_t start = 0) const;
    bool startsWith(const String& other, int64_t start = 0) const noexcept;
    bool endsWith(const String& other) const noexcept;
    bool startsWithChar(wchar_t codePoint) const;
    bool endsWithChar(wchar_t codePoint) const;

    /** Code points [from, to). */
    String substring(int64_t from, int64_t to) const;
    String substring(int64_t from) const;
    /** The text before the first occurrence of s (through its end when included); the whole String when s
       does not occur. */
    String substringToFirstOccurrenceOf(const String& s, bool includeIt) const;
    /** Without the leading and trailing runs of codePoint. */
    String trim(wchar_t codePoint) const;
    /** Without leading and trailing repetitions of s. */
    String trim(const String& s) const;
    /** Every occurrence of target replaced, left to right; the search resumes after each inserted
        replacement, so the result never contains replacements of replacements. */
    String replaceAll(const String& target, const String& replacement) const;
    String toLowerCase() const;

    String concat(const String& other) const;
    String concat(const char* text) const;
    /** concat, with "<null>" in place of a null right operand. */
    String operator+(const String& other) const;
    String operator+(const char* text) const { return concat(text); }
    template <typename T>
    String operator+(const T& value) const
    {
        return concat(String(value));
    }

    int toInteger() const noexcept;
    double toDouble() const noexcept;
    std::string toStdString() const;
    /** Defined in JuceStringBridge.h. */
    juce::String toJuceString() const;

private:
    /** Attaches a buffer (taking one reference) and counts its code points. */
    explicit String(Utf8CharPointer* newBuffer) noexcept;
    static String fromNormalised(const char* text, size_t numBytes);
    int64_t byteOffsetOf(int64_t index) const noexcept;

    Utf8CharPointer* buffer = nullptr;
    int64_t numChars = 0;
};

} // namespace Pyravin
