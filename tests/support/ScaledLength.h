#pragma once

#include <cmath>

namespace PyravinTest
{

/** A length on the reference canvas at the window's scale, rounded as the layout rounds it: to the nearest
    pixel, ties to even. */
inline int roundHalfEven(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

} // namespace PyravinTest
