#pragma once

#include "pyravin_dsp/interpolation/CubicInterpolator.h"
#include "pyravin_dsp/interpolation/LinearExtrapolator.h"

namespace Pyravin
{

/** A tabulated curve as a function: the interpolator between the first and the last point and a
    straight line through the two end points on each side beyond them. */
template <typename T, typename InterpolatorType = CubicInterpolator<T>,
          typename Lower = LinearExtrapolator<T>, typename Upper = LinearExtrapolator<T>>
class RegressionModel
{
public:
    /** Takes over x and y (n ≥ 2 points, uniformly increasing x). */
    RegressionModel(AutoPointer<T, StandardAllocator> x, AutoPointer<T, StandardAllocator> y, int n)
        : interpolator(static_cast<AutoPointer<T, StandardAllocator>&&>(x),
                       static_cast<AutoPointer<T, StandardAllocator>&&>(y), n)
    {
        const T* px = interpolator.x;
        const T* py = interpolator.y;
        lower.fit(px[0], py[0], px[1], py[1]);
        const int top = interpolator.bounds.upperBreakpointOffset + n - 2;
        upper.fit(px[top], py[top], px[top + 1], py[top + 1]);
    }

    T evaluate(T x) const noexcept
    {
        if (x <= interpolator.lowerBreakpoint())
            return lower.evaluate(x);
        if (x >= interpolator.upperBreakpoint())
            return upper.evaluate(x);
        return interpolator.interpolate(x);
    }

    /** The straight lines below and above the end points, read-only. */
    const Lower& getLowerExtrapolator() const noexcept { return lower; }
    const Upper& getUpperExtrapolator() const noexcept { return upper; }

    /** The spline between the end points, read-only. */
    const InterpolatorType& getInterpolator() const noexcept { return interpolator; }

private:
    Lower lower;
    Upper upper;
    InterpolatorType interpolator;
};

} // namespace Pyravin
