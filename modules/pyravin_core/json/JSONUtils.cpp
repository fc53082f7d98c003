/*
 * Converts between the raw bytes of a string and its escaped JSON content. Both directions copy
 * runs of plain bytes in one append and stop at the bytes that need a decision: those needsEscape
 * selects when writing, backslashes when reading. The String versions wrap these loops, collecting
 * the result in a std::string. Writer and reader depend on each other: an escape changed in
 * appendEscaped must still be undone by appendUnescaped.
 */
#include "pyravin_core/json/JSONUtils.h"

#include "pyravin_core/text/Encoding.h"

namespace Pyravin
{

namespace
{
using Utf8 = Encoding<EncodingType::UTF8>;

/** Value of four hexadecimal digits, or -1 when one of them is not a digit. */
int32_t readHex4(const char* p) noexcept
{
    // The caller makes sure that four bytes can be read. The first digit is the most significant:
    // "00e9" gives 14 * 16 + 9 = 233. The largest result is 0xFFFF, so -1 cannot be mistaken for a
    // value.
    int32_t value = 0;
    for (int i = 0; i < 4; ++i)
    {
        const char c = p[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

void appendCodePoint(std::string& out, uint32_t codePoint)
{
    if (codePoint == 0)
        return;
    char bytes[4];
    const int n = Utf8::encode(codePoint, bytes);
    if (n == 0)
        out.push_back('?');
    else
        out.append(bytes, static_cast<size_t>(n));
}

/** Control characters, quote and backslash, and 0xED, the lead byte of the encoded surrogate code points. */
inline bool needsEscape(unsigned char c) noexcept
{
    // The parameter is unsigned because bytes from 0x80 up would be negative in a signed char and
    // pass for control characters. 0xED also starts the ordinary characters U+D000 to U+D7FF, so
    // it merely marks a candidate that appendEscaped examines further.
    return c < 0x20 || c == '"' || c == '\\' || c == 0xED;
}
} // namespace

void JSONUtils::appendEscaped(std::string& out, const char* bytes, size_t numBytes)
{
    static const char hexDigits[] = "0123456789abcdef";
    const char* const end = bytes + numBytes;
    const char* p = bytes;
    while (p < end)
    {
        const char* run = p;
        while (p < end && !needsEscape(static_cast<unsigned char>(*p)))
            ++p;
        out.append(run, static_cast<size_t>(p - run));
        if (p == end)
            break;
        // p now stands behind c, so the cases below look ahead with p[0] and p[1] after checking
        // them against end.
        const auto c = static_cast<unsigned char>(*p++);
        switch (c)
        {
        case '"':
            out.append("\\\"");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        // The second byte decides: 0xA0 to 0xBF means a surrogate, 0x80 to 0x9F an ordinary
        // character. For the latter 0xED is copied as it is and the remaining bytes follow with
        // the next run.
        case 0xED:
            // A surrogate code point stored on its own is not UTF-8: standard JSON writes it as an escape.
            if (end - p >= 2 && (static_cast<unsigned char>(p[0]) & 0xE0) == 0xA0 &&
                (static_cast<unsigned char>(p[1]) & 0xC0) == 0x80)
            {
                const unsigned unit = 0xD000u | ((static_cast<unsigned char>(p[0]) & 0x3Fu) << 6) |
                                      (static_cast<unsigned char>(p[1]) & 0x3Fu);
                out.append("\\u");
                for (int shift = 12; shift >= 0; shift -= 4)
                    out.push_back(hexDigits[(unit >> shift) & 15]);
                p += 2;
            }
            else
                out.push_back(static_cast<char>(c));
            break;
        // The test is for the letters n and r; a real line feed after the backslash is the byte
        // 0x0A and gets its own escape in the next round.
        case '\\':
            // Two backslashes and n or r would read back as a line feed or carriage return.
            if (p < end && (*p == 'n' || *p == 'r'))
                out.append("\\u005c");
            else
                out.append("\\\\");
            break;
        default:
            out.append("\\u00");
            out.push_back(hexDigits[c >> 4]);
            out.push_back(hexDigits[c & 15]);
        }
    }
}

void JSONUtils::appendUnescaped(std::string& out, const char* content, size_t numBytes)
{
    const char* const end = content + numBytes;
    const char* p = content;
    while (p < end)
    {
        const char* run = p;
        while (p < end && *p != '\\')
            ++p;
        out.append(run, static_cast<size_t>(p - run));
        if (p == end)
            break;
        // A backslash as the last byte has no letter to read at p[1], so it is kept as text.
        if (end - p < 2)
        {
            out.push_back('\\');
            break;
        }
        const char letter = p[1];
        switch (letter)
        {
        case '"':
            out.push_back('"');
            p += 2;
            break;
        case '/':
            out.push_back('/');
            p += 2;
            break;
        case 'n':
            out.push_back('\n');
            p += 2;
            break;
        case 'r':
            out.push_back('\r');
            p += 2;
            break;
        case 't':
            out.push_back('\t');
            p += 2;
            break;
        case 'b':
            out.push_back('\b');
            p += 2;
            break;
        case 'f':
            out.push_back('\f');
            p += 2;
            break;
        case '\\':
            // The older writer's line feed and carriage return: two backslashes and n or r.
            if (end - p >= 3 && (p[2] == 'n' || p[2] == 'r'))
            {
                out.push_back(p[2] == 'n' ? '\n' : '\r');
                p += 3;
            }
            else
            {
                out.push_back('\\');
                p += 2;
            }
            break;
        case 'u':
        {
            const int32_t unit = end - p >= 6 ? readHex4(p + 2) : -1;
            if (unit < 0)
            {
                out.append(p, 2); // not an escape: kept as written
                p += 2;
                break;
            }
            p += 6;
            uint32_t codePoint = static_cast<uint32_t>(unit);
            if (codePoint >= 0xD800 && codePoint <= 0xDBFF)
            {
                // If no low surrogate follows, p stays where it is, and whatever comes next is
                // decoded by itself in the next round.
                const int32_t low = end - p >= 6 && p[0] == '\\' && p[1] == 'u' ? readHex4(p + 2) : -1;
                if (low >= 0xDC00 && low <= 0xDFFF)
                {
                    codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + static_cast<uint32_t>(low - 0xDC00);
                    p += 6;
                }
            }
            // A surrogate without its partner is kept as the code point it names.
            appendCodePoint(out, codePoint);
            break;
        }
        default:
            out.append(p, 2);
            p += 2;
        }
    }
}

String JSONUtils::escape(const String& text)
{
    if (text.isNull())
        return text;
    std::string out;
    // The 8 spare bytes leave room for a few escapes; with more of them the string grows by
    // itself.
    out.reserve(static_cast<size_t>(text.getSizeInBytes(false)) + 8);
    appendEscaped(out, text.getCharPointer(), static_cast<size_t>(text.getSizeInBytes(false)));
    return String::fromUTF8(out.data(), static_cast<int64_t>(out.size()));
}

String JSONUtils::unescape(const String& content)
{
    if (content.isNull())
        return content;
    std::string out;
    // Unescaping does not lengthen the text, since each escape is at least as long as the bytes it
    // stands for, so this capacity is enough.
    out.reserve(static_cast<size_t>(content.getSizeInBytes(false)));
    appendUnescaped(out, content.getCharPointer(), static_cast<size_t>(content.getSizeInBytes(false)));
    return String::fromUTF8(out.data(), static_cast<int64_t>(out.size()));
}

String JSONUtils::parseCodepoint(uint32_t codePoint)
{
    std::string out;
    appendCodePoint(out, codePoint);
    return String::parseRawData(out.data(), 0, static_cast<int64_t>(out.size()));
}

} // namespace Pyravin
