#pragma once

#include "pyravin_dsp/interpolation/Interpolator.h"

#include <cstdint>

namespace Pyravin
{

/** An interpolator with a table of Degree + 1 polynomial coefficients per segment. */
template <typename T, int Degree>
class AbstractSplineInterpolator : public Interpolator<T>
{
public:
    AbstractSplineInterpolator(AutoPointer<T, StandardAllocator> xValues,
                               AutoPointer<T, StandardAllocator> yValues, int numPoints)
        : Interpolator<T>(static_cast<AutoPointer<T, StandardAllocator>&&>(xValues),
                          static_cast<AutoPointer<T, StandardAllocator>&&>(yValues), numPoints),
          segments(StandardAllocator::allocateZeroed<T>(static_cast<int64_t>(Degree + 1) *
                                                        (numPoints > 0 ? numPoints : 0)))
    {
    }

    ~AbstractSplineInterpolator() override { StandardAllocator::release(segments); }

    const T* getSegments() const noexcept { return segments; }

protected:
    /** Coefficients c0 .. cDegree of segment j, lowest power first. */
    T* segments;
};

/** A spline of the given degree on abscissas of the given progression. */
template <typename T, int Degree, int Progression>
class SplineInterpolator : public AbstractSplineInterpolator<T, Degree>
{
public:
    using AbstractSplineInterpolator<T, Degree>::AbstractSplineInterpolator;
};

} // namespace Pyravin
