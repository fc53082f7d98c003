#pragma once

namespace Pyravin
{

/** The straight line slope · x + intercept through two points. */
template <typename T>
struct LinearExtrapolator
{
    T slope = 0;
    T intercept = 0;

    void fit(T x0, T y0, T x1, T y1) noexcept
    {
        slope = (y0 - y1) / (x0 - x1);
        intercept = -(y0 * x1 - y1 * x0) / (x0 - x1);
    }

    T evaluate(T x) const noexcept { return slope * x + intercept; }
};

} // namespace Pyravin
