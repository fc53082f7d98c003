/*
 * Computes parameter curves with stateless formulas chosen by ScaleType. applyCurve and
 * applyReverseCurve use the same private helpers with the partners swapped, so a change to one
 * helper must be matched in its inverse or a round trip no longer returns the starting value.
 */
#pragma once

#include "pyravin_core/math/ScaleType.h"

#include <cmath>
#include <type_traits>

namespace Pyravin::Math
{

/** Maps a normalised value through a curve shape and back: tapers (v / (a - (a - 1) v) and its inverse),
   their S-shaped pairings, two-segment break-point lines and centred steps. Branch-and-divide only; callers
   choose parameters that keep the divisors non-zero (a > 0 for the tapers, at least one step). Values outside
   [0, 1] are not clamped. */
struct Curves
{
    // The meaning of shape depends on type: the bend of a taper or S-curve, the break position of
    // the two-segment lines, or the number of steps. breakValue matters to the two break-point
    // types alone.
    template <typename T>
    static T applyCurve(T value, ScaleType type, T shape, T breakValue) noexcept
    {
        static_assert(std::is_floating_point_v<T>);
        switch (type)
        {
        case ScaleType::Taper:
            return taper(value, shape);
        case ScaleType::InverseTaper:
            return inverseTaper(value, shape);
        case ScaleType::SCurve:
            return sCurve(value, shape);
        case ScaleType::InverseSCurve:
            return inverseSCurve(value, shape);
        case ScaleType::BreakPoint:
            return breakPoint(value, shape, breakValue);
        case ScaleType::InverseBreakPoint:
            return inverseBreakPoint(value, shape, breakValue);
        case ScaleType::Stepped:
            return stepped(value, shape);
        default:
            return value;
        }
    }

    /** Undoes applyCurve through the partner formula; Linear and Stepped return the value unchanged. */
    template <typename T>
    static T applyReverseCurve(T value, ScaleType type, T shape, T breakValue) noexcept
    {
        static_assert(std::is_floating_point_v<T>);
        switch (type)
        {
        case ScaleType::Taper:
            return inverseTaper(value, shape);
        case ScaleType::InverseTaper:
            return taper(value, shape);
        case ScaleType::SCurve:
            return inverseSCurve(value, shape);
        case ScaleType::InverseSCurve:
            return sCurve(value, shape);
        case ScaleType::BreakPoint:
            return inverseBreakPoint(value, shape, breakValue);
        case ScaleType::InverseBreakPoint:
            return breakPoint(value, shape, breakValue);
        default:
            return value;
        }
    }

    static float linearizeFromCurve(float value, ScaleType type, float shape, float breakValue) noexcept
    {
        return applyReverseCurve(value, type, shape, breakValue);
    }

private:
    template <typename T>
    static T taper(T v, T a) noexcept
    {
        // Keeps 0 and 1 in place. With a = 3, 0.5 maps to 0.5 / (3 - 1) = 0.25.
        return v / (a - (a - 1) * v);
    }

    template <typename T>
    static T inverseTaper(T v, T a) noexcept
    {
        // Solves the taper formula for its input: with a = 3, 0.25 maps to 0.75 / 1.5 = 0.5.
        return v * a / ((a - 1) * v + 1);
    }

    template <typename T>
    static T sCurve(T v, T a) noexcept
    {
        // Each half is stretched to [0, 1], curved and shrunk again, and both meet at 0.5. With a
        // = 3, 0.25 gives 0.125 and 0.75 gives 0.875.
        if (v < T(0.5))
            return T(0.5) * taper(2 * v, a);
        return T(0.5) * (inverseTaper(2 * v - 1, a) + 1);
    }

    template <typename T>
    static T inverseSCurve(T v, T a) noexcept
    {
        // The same threshold serves the inverse because sCurve maps 0.5 to itself and each half
        // into itself.
        if (v < T(0.5))
            return T(0.5) * inverseTaper(2 * v, a);
        return T(0.5) * (taper(2 * v - 1, a) + 1);
    }

    template <typename T>
    static T breakPosition(T a) noexcept
    {
        // A shape of 1 or more cannot be a break inside the range, so the middle is used.
        return a >= 1 ? T(0.5) : a;
    }

    template <typename T>
    static bool isDegenerateBreak(T m, T b) noexcept
    {
        // A break on the edge of the range would make a divisor zero in one of the two directions;
        // both then return the value unchanged, so they still undo each other.
        return b == 1 || m == 1 || b == 0 || m == 0;
    }

    template <typename T>
    static T breakPoint(T v, T a, T b) noexcept
    {
        const T m = breakPosition(a);
        if (isDegenerateBreak(m, b))
            return v;
        if (v <= m)
            return v / m * b;
        // With a = 1 and b = 0.2 the break is at m = 0.5: 0.25 gives 0.1 on the first segment, and
        // 0.75 gives 0.25 * 1.6 + 0.2 = 0.6 on this one.
        return (v - m) * ((b - 1) / (m - 1)) + b;
    }

    template <typename T>
    static T inverseBreakPoint(T v, T a, T b) noexcept
    {
        const T m = breakPosition(a);
        if (isDegenerateBreak(m, b))
            return v;
        // Compares with b, not m, because b is the output that breakPoint gives at m.
        if (v <= b)
            return m * v / b;
        return ((m - 1) * v + b - m) / (b - 1);
    }

    /** Step centres; the step arithmetic is single precision in both instances. */
    template <typename T>
    static T stepped(T v, T a) noexcept
    {
        const int n = static_cast<int>(std::nearbyint(static_cast<double>(a)));
        // Truncation picks the step: with n = 4, 0.3 falls into k = 1 and gives 0.25 + 0.125 =
        // 0.375. An input of 1 yields k = 4, one past the last step, and is moved back to 3,
        // giving 0.875.
        int k = static_cast<int>(v * static_cast<T>(n));
        if (k >= n)
            k -= 1;
        const float step = 1.0f / static_cast<float>(n);
        return static_cast<T>(static_cast<float>(k) * step + 0.5f * step);
    }
};

} // namespace Pyravin::Math
