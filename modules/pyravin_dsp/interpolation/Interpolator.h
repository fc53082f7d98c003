#pragma once

#include "pyravin_core/containers/AutoPointer.h"
#include "pyravin_core/containers/StandardAllocator.h"

namespace Pyravin
{

/** Spacing of a table's abscissas. */
enum ProgressionType : int
{
    UniformProgression = 2
};

/** A table of points (x[i], y[i]) taken over from the caller (blocks from the C heap). */
template <typename T>
class Interpolator
{
public:
    Interpolator(AutoPointer<T, StandardAllocator> xValues, AutoPointer<T, StandardAllocator> yValues,
                 int numPoints)
        : x(xValues.release()), y(yValues.release()), count(numPoints)
    {
    }

    virtual ~Interpolator()
    {
        StandardAllocator::release(x);
        StandardAllocator::release(y);
    }

    Interpolator(const Interpolator&) = delete;
    Interpolator& operator=(const Interpolator&) = delete;

    T* x;
    T* y;
    int count;
};

} // namespace Pyravin
