/*
 * Turns typed values and text into bytes for the one raw write that a concrete stream supplies.
 * The typed writes emit a value's memory as it stands, while operator<< first formats the value as
 * text and sends it through the String write, which also converts line ends. The write calls
 * report failure by returning false; operator<< drops that result and returns the stream for
 * chaining. The typed writes are virtual, so an override also changes what the UTF-16 path emits.
 */
#include "pyravin_core/streams/OutputStream.h"

#include "pyravin_core/text/Encoding.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace Pyravin
{

namespace
{
String signedText(int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters and the terminator, so 32 are
    // enough.
    char text[32];
    std::snprintf(text, sizeof(text), "%" PRId64, value);
    return String(text);
}

String unsignedText(uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%" PRIu64, value);
    return String(text);
}

String byteText(unsigned char value)
{
    return String::parseChar(static_cast<wchar_t>(value));
}

template <typename T>
bool writeBytesOf(OutputStream& stream, T value)
{
    // Copies the object representation, so the number of bytes is sizeof(T) and their order is the
    // machine's.
    return stream.write(static_cast<const void*>(&value), static_cast<int64_t>(sizeof(T)));
}
} // namespace

bool OutputStream::write(const String& text, bool asUtf16, bool writeByteOrderMark)
{
    if (text.isNull())
        return true;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.getCharPointer());
    const int64_t size = text.getSizeInBytes(false);

    if (!asUtf16)
    {
        static const char lineEnd[] = {13, 10};
        // Bytes from runStart up to i are still unwritten. Text is sent in whole runs between
        // converted line feeds rather than byte by byte.
        int64_t runStart = 0;
        for (int64_t i = 0; i < size; ++i)
        {
            // In "a\nb\r\nc" the first line feed ends the run "a" and becomes CR LF; the second
            // already follows a CR, so it stays inside the run "b\r\nc", written after the loop.
            if (bytes[i] != 10 || (i > 0 && bytes[i - 1] == 13))
                continue;
            if (i > runStart && !write(bytes + runStart, i - runStart))
                return false;
            if (!write(lineEnd, 2))
                return false;
            runStart = i + 1;
        }
        // Nothing is left when the text is empty or ends in a converted line feed.
        return size <= runStart || write(bytes + runStart, size - runStart);
    }

    if (writeByteOrderMark)
    {
        static const unsigned char mark[] = {0xFF, 0xFE};
        if (!write(mark, 2))
            return false;
    }
    // Starts at 0, so a line feed at the very beginning also gets its CR.
    char32_t previous = 0;
    int64_t i = 0;
    while (i < size)
    {
        char32_t codePoint = 0;
        const int n = Encoding<EncodingType::UTF8>::decodeWellFormed(bytes + i, codePoint);
        // A malformed sequence advances by one byte, which guarantees progress, and is written as
        // U+FFFD.
        i += n > 0 ? n : 1;
        if (n <= 0)
            codePoint = 0xFFFD;
        if (codePoint == 10 && previous != 13 && !write(static_cast<short>(13)))
            return false;
        if (codePoint > 0xFFFF)
        {
            // Beyond the basic plane: a surrogate pair.
            const char32_t v = codePoint - 0x10000;
            // U+1F600 gives v = 0xF600, whose upper bits 0x3D make 0xD83D and lower ten bits 0x200
            // make 0xDE00.
            if (!write(static_cast<short>(0xD800 + (v >> 10))) ||
                !write(static_cast<short>(0xDC00 + (v & 0x3FF))))
                return false;
        }
        else if (!write(static_cast<short>(codePoint)))
        {
            return false;
        }
        previous = codePoint;
    }
    return true;
}

bool OutputStream::write(bool value)
{
    // Converted to one byte holding 1 or 0, whatever the size of bool is.
    return writeBytesOf<unsigned char>(*this, value ? 1 : 0);
}
bool OutputStream::write(short value)
{
    return writeBytesOf(*this, value);
}
bool OutputStream::write(unsigned short value)
{
    return writeBytesOf(*this, value);
}
bool OutputStream::write(int value)
{
    return writeBytesOf(*this, value);
}
bool OutputStream::write(unsigned int value)
{
    return writeBytesOf(*this, value);
}
bool OutputStream::write(int64_t value)
{
    return writeBytesOf(*this, value);
}
bool OutputStream::write(uint64_t value)
{
    return writeBytesOf(*this, value);
}
bool OutputStream::write(float value)
{
    return writeBytesOf(*this, value);
}
bool OutputStream::write(double value)
{
    return writeBytesOf(*this, value);
}
bool OutputStream::write(char value)
{
    return writeBytesOf(*this, value);
}
bool OutputStream::write(unsigned char value)
{
    return writeBytesOf(*this, value);
}
bool OutputStream::write(wchar_t value)
{
    // Widened or kept at 32 bits, so a wide character takes four bytes even where wchar_t has two.
    return writeBytesOf(*this, static_cast<int32_t>(value));
}

bool OutputStream::write(const char* text)
{
    return text == nullptr || write(static_cast<const void*>(text), static_cast<int64_t>(std::strlen(text)));
}

OutputStream& OutputStream::operator<<(bool value)
{
    write(String(value ? "true" : "false"));
    return *this;
}
OutputStream& OutputStream::operator<<(short value)
{
    write(signedText(value));
    return *this;
}
OutputStream& OutputStream::operator<<(unsigned short value)
{
    write(unsignedText(value));
    return *this;
}
OutputStream& OutputStream::operator<<(int value)
{
    write(signedText(value));
    return *this;
}
OutputStream& OutputStream::operator<<(unsigned int value)
{
    write(unsignedText(value));
    return *this;
}
OutputStream& OutputStream::operator<<(int64_t value)
{
    write(signedText(value));
    return *this;
}
OutputStream& OutputStream::operator<<(uint64_t value)
{
    write(unsignedText(value));
    return *this;
}
OutputStream& OutputStream::operator<<(float value)
{
    write(String::valueOf(static_cast<double>(value), "%f"));
    return *this;
}
OutputStream& OutputStream::operator<<(double value)
{
    write(String::valueOf(value, "%f"));
    return *this;
}
OutputStream& OutputStream::operator<<(char value)
{
    // The cast comes first so that a negative char is not sign-extended: -23 becomes code 233.
    write(byteText(static_cast<unsigned char>(value)));
    return *this;
}
OutputStream& OutputStream::operator<<(unsigned char value)
{
    write(byteText(value));
    return *this;
}
OutputStream& OutputStream::operator<<(wchar_t value)
{
    // A wide character is written as its number, not as a character: L'A' gives 65.
    write(signedText(value));
    return *this;
}
OutputStream& OutputStream::operator<<(const char* text)
{
    if (text != nullptr)
        write(String(text));
    // Null text writes nothing, and the chain goes on.
    return *this;
}
OutputStream& OutputStream::operator<<(const String& text)
{
    write(text);
    return *this;
}

} // namespace Pyravin
