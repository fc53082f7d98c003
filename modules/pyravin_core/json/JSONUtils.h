#pragma once

#include "pyravin_core/text/String.h"

#include <cstdint>
#include <string>

namespace Pyravin
{

/** String escaping of the framework's JSON dialect.

    The writer escapes the way standard JSON does, so that any JSON reader gets the text back: quote and
    backslash are escaped, line feed, carriage return, tab, backspace and form feed take their one-letter
    escapes, the other control characters \u00XX and surrogate code points (which a String may hold but
    UTF-8 may not) \uXXXX. A backslash directly followed by n or r is written as
    \u005c: older texts of this dialect wrote a line feed as two backslashes and n, and the reader still
    reads that pair as a line feed, so the writer never produces it for anything else.

    The reader accepts every standard escape (surrogate pairs joined, lone surrogates kept) and the older
   forms: two backslashes and n or r as a line feed or carriage return, \u0000 dropped, and \u followed by
   four characters that are not all hexadecimal digits kept in the text as written. */
class JSONUtils
{
public:
    /** The escaped content of a string, without the surrounding quotes. */
    static String escape(const String& text);

    /** The text of escaped string content (as found between the quotes). */
    static String unescape(const String& content);

    /** The UTF-8 form of a code point: 1 to 4 bytes, empty for 0, "?" above U+10FFFF. */
    static String parseCodepoint(uint32_t codePoint);

    /** Appends the escaped form of numBytes bytes to out. */
    static void appendEscaped(std::string& out, const char* bytes, size_t numBytes);

    /** Appends the unescaped bytes of escaped content to out. A backslash that starts no known escape stays
        in the text as written. */
    static void appendUnescaped(std::string& out, const char* content, size_t numBytes);
};

} // namespace Pyravin
