#include "pyravin_core/text/CharactersConversion.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace Pyravin::Characters::Conversion::Detail
{

namespace
{
inline bool isBlank(char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool isDigit(char c) noexcept
{
    return c >= '0' && c <= '9';
}

/** Index of the first character after the leading blanks and an optional sign; negative tells the sign. */
size_t skipBlanksAndSign(const char* text, size_t n, bool& negative) noexcept
{
    size_t i = 0;
    while (i < n && isBlank(text[i]))
        ++i;
    if (i < n && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    return i;
}

/** strtod in the C locale, for the rare texts from_chars reports as out of range. */
double strtodClassic(const char* text) noexcept
{
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text, nullptr, classic);
}
} // namespace

size_t extractDouble(const char* text, size_t n, double& value) noexcept
{
    value = 0.0;
    // Accepted characters, as the classic-locale reader collects them: sign, digits, one decimal point
    // before the exponent, and one exponent mark after at least one digit, with its own optional sign.
    bool negative = false;
    size_t i = skipBlanksAndSign(text, n, negative);
    const size_t mantissaStart = i;
    bool foundDigit = false, foundPoint = false, foundExponent = false;
    size_t exponentAt = 0;
    while (i < n)
    {
        const char c = text[i];
        if (isDigit(c))
            foundDigit = true;
        else if (c == '.' && !foundPoint && !foundExponent)
            foundPoint = true;
        else if ((c == 'e' || c == 'E') && !foundExponent && foundDigit)
        {
            foundExponent = true;
            exponentAt = i;
            if (i + 1 < n && (text[i + 1] == '+' || text[i + 1] == '-'))
                ++i;
        }
        else
            break;
        ++i;
    }
    const size_t consumed = i;
    if (!foundDigit)
        return 0;
    // The collected characters must form a whole number: an exponent mark needs digits after it.
    if (foundExponent)
    {
        size_t e = exponentAt + 1;
        if (e < consumed && (text[e] == '+' || text[e] == '-'))
            ++e;
        if (e >= consumed)
            return 0;
    }

    double magnitude = 0.0;
    const auto [end, error] = std::from_chars(text + mantissaStart, text + consumed, magnitude);
    if (error == std::errc::result_out_of_range)
    {
        // Overflow fails with the nearest finite limit; underflow reads as the tiny or zero value.
        char buffer[512];
        const size_t length = consumed - mantissaStart;
        if (length < sizeof(buffer))
        {
            std::memcpy(buffer, text + mantissaStart, length);
            buffer[length] = 0;
            magnitude = strtodClassic(buffer);
        }
        else
            magnitude = foundExponent && text[exponentAt + 1] == '-' ? 0.0 : HUGE_VAL;
        if (std::isinf(magnitude))
        {
            value = negative ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max();
            return 0;
        }
    }
    else if (error != std::errc() || end != text + consumed)
        return 0;

    value = negative ? -magnitude : magnitude;
    return consumed;
}

size_t extractInt(const char* text, size_t n, int& value) noexcept
{
    value = 0;
    bool negative = false;
    size_t i = skipBlanksAndSign(text, n, negative);
    const size_t digitsStart = i;
    int64_t magnitude = 0;
    constexpr int64_t limit = int64_t(std::numeric_limits<int>::max()) + 1;
    while (i < n && isDigit(text[i]))
    {
        if (magnitude <= limit)
            magnitude = magnitude * 10 + (text[i] - '0');
        ++i;
    }
    if (i == digitsStart)
        return 0;
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<int>::max())
    {
        value = std::numeric_limits<int>::max();
        return 0;
    }
    if (signedValue < std::numeric_limits<int>::min())
    {
        value = std::numeric_limits<int>::min();
        return 0;
    }
    value = static_cast<int>(signedValue);
    return i;
}

} // namespace Pyravin::Characters::Conversion::Detail
