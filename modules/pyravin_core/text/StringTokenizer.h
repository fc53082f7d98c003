#pragma once

#include "pyravin_core/text/String.h"

#include <cstdint>

namespace Pyravin
{

/** Splits a String at a delimiter text or character, front to back. Without returned delimiters the text is
    trimmed of delimiters at both ends and runs of delimiters give no empty tokens; with them, every delimiter
    comes back as a token of its own. */
class StringTokenizer
{
public:
    StringTokenizer(const String& text, const String& delimiter, bool returnDelimiters);
    StringTokenizer(const String& text, char delimiter, bool returnDelimiters);

    bool hasMoreTokens() const noexcept { return position < text.length(); }

    /** The next token; a null String once hasMoreTokens is false. */
    String nextToken();

private:
    String text;
    String delimiter;
    int64_t position = 0;
    bool returnDelimiters = false;
};

} // namespace Pyravin
