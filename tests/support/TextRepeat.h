#pragma once

#include <string>

/** s written n times in a row. */
inline std::string repeat(const std::string& s, int n)
{
    std::string r;
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}
