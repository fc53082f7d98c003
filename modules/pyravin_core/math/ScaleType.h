#pragma once

#include <cstdint>

namespace Pyravin
{

/** Curve shapes of Math::Curves. A value outside 1 to 7 behaves like Linear. In the descriptions a is the
    shape parameter and b the break value; the break position m is 0.5 when a >= 1, else a. */
enum class ScaleType : int32_t
{
    Linear = 0,
    /** v / (a - (a - 1) v): bends below the diagonal for a > 1. */
    Taper = 1,
    /** v a / ((a - 1) v + 1): the inverse of Taper. */
    InverseTaper = 2,
    /** Taper and InverseTaper back to back at 0.5 (S-shaped). */
    SCurve = 3,
    /** InverseTaper and Taper back to back at 0.5. */
    InverseSCurve = 4,
    /** The two-segment line through (0, 0), (m, b) and (1, 1). */
    BreakPoint = 5,
    /** The two-segment line through (0, 0), (b, m) and (1, 1). */
    InverseBreakPoint = 6,
    /** a (rounded half to even) equal steps whose outputs are the step centres. */
    Stepped = 7,
};

} // namespace Pyravin
