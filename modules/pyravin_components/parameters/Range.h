#pragma once

#include "pyravin_core/math/Curves.h"
#include "pyravin_core/math/ScaleType.h"

#include <cmath>

namespace Pyravin
{

/** A real interval [start, end] with the curve that maps the normalised axis onto it:
    real = start + (end - start) * applyCurve(x, scaleType, curve, curvePoint). The shape values stay single
    precision for both instances (float for parameters, double for the value-text model). The inclusive flags
    say whether typed text equal to an end belongs to the range. */
template <typename T>
struct Range
{
    T start = T(0);
    T end = T(1);
    ScaleType scaleType = ScaleType::Linear;
    float curve = 0.0f;
    float curvePoint = 0.0f;
    bool startInclusive = true;
    bool endInclusive = true;

    /** Real value at normalised position x. A stepped curve turns x into a step index, so there x is first
        limited to 0..1: a stored value outside it still selects the first or the last step. A step count that
        rounds below 1 has no step to select (the step width would be infinite): such a range is a straight
        line. */
    T toReal(T x) const noexcept
    {
        if (scaleType == ScaleType::Stepped)
        {
            if (!(std::nearbyint(curve) >= 1.0f))
                return start + (end - start) * x;
            x = x > T(1) ? T(1) : (x >= T(0) ? x : T(0));
        }
        return start + (end - start) * Math::Curves::applyCurve<T>(x, scaleType, static_cast<T>(curve),
                                                                   static_cast<T>(curvePoint));
    }

    /** Normalised position of a real value: 1 at or above end (tested first), 0 at or below start, otherwise
        the reverse curve of the relative position. */
    T toNormalised(T value) const noexcept
    {
        if (value >= end)
            return T(1);
        if (value <= start)
            return T(0);
        return Math::Curves::applyReverseCurve<T>((value - start) / (end - start), scaleType,
                                                  static_cast<T>(curve), static_cast<T>(curvePoint));
    }

    /** Whether typed text of this value belongs to the range: an end value by its inclusive flag, otherwise
        strictly between the ends. */
    bool accepts(T value) const noexcept
    {
        if (value == start && startInclusive)
            return true;
        if (value == end && endInclusive)
            return true;
        return start < value && value < end;
    }

    bool operator==(const Range& other) const noexcept
    {
        return start == other.start && end == other.end && scaleType == other.scaleType &&
               curve == other.curve && curvePoint == other.curvePoint &&
               startInclusive == other.startInclusive && endInclusive == other.endInclusive;
    }
    bool operator!=(const Range& other) const noexcept { return !(*this == other); }
};

} // namespace Pyravin
