/*
 * Cuts a text into tokens with a position that moves forward in code points. When delimiters are
 * not returned, the constructors trim the text and nextToken skips runs, so each call starts on a
 * token's first character.
 */
#include "pyravin_core/text/StringTokenizer.h"

namespace Pyravin
{

StringTokenizer::StringTokenizer(const String& textToSplit, const String& delimiterText,
                                 bool returnDelimiters_)
    : text(textToSplit), delimiter(delimiterText), returnDelimiters(returnDelimiters_)
{
    if (!text.isNull() && !returnDelimiters && !delimiter.isNull())
        text = text.trim(delimiter);
}

StringTokenizer::StringTokenizer(const String& textToSplit, char delimiterChar, bool returnDelimiters_)
    : text(textToSplit), delimiter(delimiterChar), returnDelimiters(returnDelimiters_)
{
    if (!text.isNull() && !returnDelimiters)
        text = text.trim(static_cast<wchar_t>(static_cast<unsigned char>(delimiterChar)));
}

String StringTokenizer::nextToken()
{
    if (!hasMoreTokens())
        return String();

    const int64_t length = text.length();
    if (delimiter.isNullOrEmpty())
    {
        position = length;
        return text;
    }

    const int64_t delimiterLength = delimiter.length();
    int64_t index = text.indexOf(delimiter, position);
    if (returnDelimiters)
    {
        if (index < 0)
            index = length;
        // A token leaves position on its delimiter, so the next call lands here: "a,b" gives "a",
        // then "," at 1, then "b".
        if (index == position)
        {
            position += delimiterLength;
            return delimiter;
        }
        String token = text.substring(position, index);
        position = index;
        return token;
    }

    String token = text.substring(position, index < 0 ? length : index);
    position = index < 0 ? length : index + delimiterLength;
    // For "a,,b" position is 2 after the first token; this moves it to 3, so no empty token
    // follows.
    while (position < length && text.startsWith(delimiter, position))
        position += delimiterLength;
    return token;
}

} // namespace Pyravin
