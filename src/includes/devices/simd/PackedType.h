#pragma once

#include "pyravin_dsp/simd/InstructionSet.h"

#include <emmintrin.h>

namespace Pyravin
{

template <typename T, InstructionSet Set>
struct PackedType;

/**
    Four doubles processed lane by lane, held as two 128-bit InstructionSet::SSE2Pair halves
    (lanes 0 and 1, then lanes 2 and 3). Comparisons return lane masks (all bits
    set where true) that select() and maskedBy() use, so that conditional
    formulas run without branches.
*/
template <>
struct alignas(32) PackedType<double, InstructionSet::SSE2Pair>
{
    static constexpr int numLanes = 4;

    __m128d low;
    __m128d high;

    PackedType() noexcept : low(_mm_setzero_pd()), high(_mm_setzero_pd()) {}
    PackedType(__m128d lanes01, __m128d lanes23) noexcept : low(lanes01), high(lanes23) {}
    explicit PackedType(double value) noexcept : low(_mm_set1_pd(value)), high(_mm_set1_pd(value)) {}
    PackedType(double lane0, double lane1, double lane2, double lane3) noexcept
        : low(_mm_setr_pd(lane0, lane1)), high(_mm_setr_pd(lane2, lane3))
    {
    }

    double get(int lane) const noexcept
    {
        const __m128d half = lane < 2 ? low : high;
        return _mm_cvtsd_f64((lane & 1) == 0 ? half : _mm_unpackhi_pd(half, half));
    }

    /** Replaces one lane in its register (no round trip through memory, whose partial store a following
        full load could not forward). */
    void set(int lane, double value) noexcept
    {
        __m128d& half = lane < 2 ? low : high;
        const __m128d v = _mm_set_sd(value);
        half = (lane & 1) == 0 ? _mm_move_sd(half, v) : _mm_unpacklo_pd(half, v);
    }

    double operator[](int lane) const noexcept { return get(lane); }

    friend PackedType operator+(const PackedType& a, const PackedType& b) noexcept
    {
        return {_mm_add_pd(a.low, b.low), _mm_add_pd(a.high, b.high)};
    }
    friend PackedType operator-(const PackedType& a, const PackedType& b) noexcept
    {
        return {_mm_sub_pd(a.low, b.low), _mm_sub_pd(a.high, b.high)};
    }
    friend PackedType operator*(const PackedType& a, const PackedType& b) noexcept
    {
        return {_mm_mul_pd(a.low, b.low), _mm_mul_pd(a.high, b.high)};
    }
    friend PackedType operator/(const PackedType& a, const PackedType& b) noexcept
    {
        return {_mm_div_pd(a.low, b.low), _mm_div_pd(a.high, b.high)};
    }
    /** Flips the sign bit of every lane, as the scalar unary minus does (−0 for 0). */
    friend PackedType operator-(const PackedType& a) noexcept
    {
        const __m128d sign = _mm_set1_pd(-0.0);
        return {_mm_xor_pd(a.low, sign), _mm_xor_pd(a.high, sign)};
    }

    PackedType& operator+=(const PackedType& b) noexcept { return *this = *this + b; }
    PackedType& operator-=(const PackedType& b) noexcept { return *this = *this - b; }
    PackedType& operator*=(const PackedType& b) noexcept { return *this = *this * b; }
    PackedType& operator/=(const PackedType& b) noexcept { return *this = *this / b; }

    friend PackedType sqrt(const PackedType& a) noexcept { return {_mm_sqrt_pd(a.low), _mm_sqrt_pd(a.high)}; }

    /** Lane masks; an unordered comparison (a NaN lane) is false. */
    friend PackedType greaterOrEqual(const PackedType& a, const PackedType& b) noexcept
    {
        return {_mm_cmpge_pd(a.low, b.low), _mm_cmpge_pd(a.high, b.high)};
    }
    friend PackedType lessThan(const PackedType& a, const PackedType& b) noexcept
    {
        return {_mm_cmplt_pd(a.low, b.low), _mm_cmplt_pd(a.high, b.high)};
    }

    /** a where the mask is set, +0 elsewhere. */
    friend PackedType maskedBy(const PackedType& a, const PackedType& mask) noexcept
    {
        return {_mm_and_pd(a.low, mask.low), _mm_and_pd(a.high, mask.high)};
    }

    /** a where the mask is set, b elsewhere. */
    friend PackedType select(const PackedType& mask, const PackedType& a, const PackedType& b) noexcept
    {
        return {_mm_or_pd(_mm_and_pd(mask.low, a.low), _mm_andnot_pd(mask.low, b.low)),
                _mm_or_pd(_mm_and_pd(mask.high, a.high), _mm_andnot_pd(mask.high, b.high))};
    }
};

} // namespace Pyravin
