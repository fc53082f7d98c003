#pragma once

#include "devices/simd/PackedType.h"

#include <cmath>

namespace Pyravin
{

/**
    The few operations the Gemini solvers need beyond + - * /, for one value (double) and for four lanes
    (PackedType<double, InstructionSet::SSE2Pair>), so one solver source serves both.
*/
namespace GeminiLaneOperations
{

using Packed = PackedType<double, InstructionSet::SSE2Pair>;

/** |d| <= tolerance (in every lane); a NaN compares false. */
inline bool allWithin(double d, double tolerance) noexcept
{
    return std::abs(d) <= tolerance;
}

inline bool allWithin(const Packed& d, double tolerance) noexcept
{
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128d t = _mm_set1_pd(tolerance);
    const __m128d low = _mm_cmple_pd(_mm_and_pd(d.low, magnitude), t);
    const __m128d high = _mm_cmple_pd(_mm_and_pd(d.high, magnitude), t);
    return _mm_movemask_pd(_mm_and_pd(low, high)) == 3;
}

/** value where present > 0 (in each lane), else 0. */
inline double keepWherePositive(double value, double present) noexcept
{
    return present > 0.0 ? value : 0.0;
}

inline Packed keepWherePositive(const Packed& value, const Packed& present) noexcept
{
    return maskedBy(value, lessThan(Packed(), present));
}

/** a where a >= b (in each lane), else b: a lane with a NaN gives b. */
inline double atLeast(double a, double b) noexcept
{
    return a >= b ? a : b;
}

inline Packed atLeast(const Packed& a, const Packed& b) noexcept
{
    return select(greaterOrEqual(a, b), a, b);
}

/** value where a >= b (in each lane), else 0. */
inline double keepWhereAtLeast(double value, double a, double b) noexcept
{
    return a >= b ? value : 0.0;
}

inline Packed keepWhereAtLeast(const Packed& value, const Packed& a, const Packed& b) noexcept
{
    return maskedBy(value, greaterOrEqual(a, b));
}

/** The value rounded to single precision and widened back (in each lane). */
inline double roundedToFloat(double value) noexcept
{
    return static_cast<double>(static_cast<float>(value));
}

} // namespace GeminiLaneOperations

} // namespace Pyravin
