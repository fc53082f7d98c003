#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

namespace Pyravin::Characters::Conversion
{

namespace Detail
{
/** Reads a number as formatted stream extraction does in the classic locale: white space skipped, an optional
    sign, then only the characters such a read accepts. Returns the count of bytes consumed (0 when the read
    fails) and stores the value; a failed read stores 0, a double beyond the finite range stores the nearest
    finite limit and fails, an int beyond 32 bits stores the nearest limit. Never reads past n bytes. */
size_t extractDouble(const char* text, size_t n, double& value) noexcept;
size_t extractInt(const char* text, size_t n, int& value) noexcept;
} // namespace Detail

/** Whether the whole text (leading white space allowed) reads as one double. */
inline bool isNumber(const char* text, int n) noexcept
{
    if (n <= 0)
        return false;
    double value = 0.0;
    return Detail::extractDouble(text, static_cast<size_t>(n), value) == static_cast<size_t>(n);
}

inline bool isNumber(const char* text) noexcept
{
    return isNumber(text, static_cast<int>(std::strlen(text)));
}

/** The number read from the start of the text; 0 when nothing can be read. Independent of the process
    locale. */
template <typename T>
T toNumber(const char* text) noexcept
{
    static_assert(std::is_same_v<T, double> || std::is_same_v<T, int>, "toNumber reads double or int");
    T value = 0;
    if constexpr (std::is_same_v<T, double>)
        Detail::extractDouble(text, std::strlen(text), value);
    else
        Detail::extractInt(text, std::strlen(text), value);
    return value;
}

template <typename T>
T toNumber(const char* text, int n) noexcept
{
    static_assert(std::is_same_v<T, int>, "toNumber over n bytes reads int");
    T value = 0;
    if (n > 0)
        Detail::extractInt(text, static_cast<size_t>(n), value);
    return value;
}

} // namespace Pyravin::Characters::Conversion
