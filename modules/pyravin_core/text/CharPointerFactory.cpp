#include "pyravin_core/text/CharPointerFactory.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace Pyravin
{

namespace
{
/** Formats with the C locale installed for the calling thread only, so that a locale set by the process (or
   by a host) never turns the decimal point into a comma. */
Utf8CharPointer* formatClassic(const char* pattern, ...)
{
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t previous = uselocale(classic);

    char small[64];
    va_list args;
    va_start(args, pattern);
    const int length = std::vsnprintf(small, sizeof(small), pattern, args);
    va_end(args);

    Utf8CharPointer* result = nullptr;
    if (length < 0)
        result = Utf8CharPointer::copyOf("", 0);
    else if (static_cast<size_t>(length) < sizeof(small))
        result = Utf8CharPointer::copyOf(small, length);
    else
    {
        auto* bytes = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
        va_start(args, pattern);
        std::vsnprintf(bytes, static_cast<size_t>(length) + 1, pattern, args);
        va_end(args);
        result = new Utf8CharPointer(bytes, length);
    }
    uselocale(previous);
    return result;
}

/** Whether the conversion of a printf pattern takes a 64-bit argument (a length modifier l, ll, j, z or t).
 */
bool takesWideArgument(const char* pattern) noexcept
{
    for (const char* p = pattern; *p != 0; ++p)
    {
        if (*p != '%')
            continue;
        for (++p; *p != 0; ++p)
        {
            if (*p == 'l' || *p == 'j' || *p == 'z' || *p == 't' || *p == 'q')
                return true;
            if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))
                return false;
        }
        return false;
    }
    return false;
}
} // namespace

Utf8CharPointer* CharPointerFactory<EncodingType::UTF8>::createFromNumber(double value, const char* pattern)
{
    if (value == 0.0)
        return Utf8CharPointer::copyOf("0", 1);
    return formatClassic(pattern, value);
}

Utf8CharPointer* CharPointerFactory<EncodingType::UTF8>::createFromNumber(int64_t value, const char* pattern)
{
    if (takesWideArgument(pattern))
        return formatClassic(pattern, static_cast<long long>(value));
    return formatClassic(pattern, static_cast<int>(value));
}

Utf8CharPointer* CharPointerFactory<EncodingType::UTF8>::createFromNumber(uint64_t value, const char* pattern)
{
    if (takesWideArgument(pattern))
        return formatClassic(pattern, static_cast<unsigned long long>(value));
    return formatClassic(pattern, static_cast<unsigned>(value));
}

Utf8CharPointer* CharPointerFactory<EncodingType::UTF8>::createFromPointer(const void* pointer)
{
    return formatClassic("0x%p", pointer);
}

} // namespace Pyravin
