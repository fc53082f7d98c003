/*
 * Tells code at compile time which system it is built for, using the compiler's predefined macros,
 * with Linux as the fallback.
 */
#pragma once

#include <cstdint>

namespace Pyravin
{

/** What the build targets. */
class CompilationInfo
{
public:
    enum TargetOS : std::int32_t
    {
        Windows = 0,
        MacOS = 1,
        Linux = 2,
    };

    static constexpr std::int32_t getTargetOS() noexcept
    {
#if defined(_WIN32)
        return Windows;
#elif defined(__APPLE__)
        return MacOS;
#else
        return Linux;
#endif
    }
};

} // namespace Pyravin
