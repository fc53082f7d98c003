#pragma once

#include "pyravin_dsp/interpolation/SplineInterpolator.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace Pyravin
{

template <typename T, int Progression = UniformProgression>
class CubicInterpolator;

/** Natural cubic spline (zero second derivative at both ends) on uniformly spaced abscissas.
    The second derivatives come from the classic tridiagonal sweep; each segment j is stored as
    c0 + c1 t + c2 t² + c3 t³ with t = (x - x[j]) / spacing, so evaluation needs no search. */
template <>
class CubicInterpolator<double, UniformProgression> : public SplineInterpolator<double, 3, UniformProgression>
{
public:
    /** Coefficients per segment, index of the lower breakpoint, offset of the upper breakpoint from n - 1. */
    struct Bounds
    {
        int32_t coefficientsPerSegment;
        int32_t lowerBreakpoint;
        int32_t upperBreakpointOffset;
    };
    static constexpr Bounds staticBounds = {4, 0, 0};

    CubicInterpolator(AutoPointer<double, StandardAllocator> xValues,
                      AutoPointer<double, StandardAllocator> yValues, int numPoints)
        : SplineInterpolator<double, 3, UniformProgression>(
              static_cast<AutoPointer<double, StandardAllocator>&&>(xValues),
              static_cast<AutoPointer<double, StandardAllocator>&&>(yValues), numPoints)
    {
        if (count >= 2)
            inverseSpacing = 1.0 / (x[1] - x[0]);
        buildSegments();
    }

    double lowerBreakpoint() const noexcept { return x[bounds.lowerBreakpoint]; }
    double upperBreakpoint() const noexcept { return x[count - 1 + bounds.upperBreakpointOffset]; }
    /** 1 / (x[1] - x[0]): the segments' t per unit of x. */
    double getInverseSpacing() const noexcept { return inverseSpacing; }

    /** The spline between the end points. The segment index is clamped to the last segment, so a
        value just below the last knot never reads past the table. */
    double interpolate(double value) const noexcept
    {
        const double position = (value - x[0]) * inverseSpacing;
        int j = std::isnan(position) ? 0 : static_cast<int>(position);
        if (j > count - 2)
            j = count - 2;
        if (j < 0)
            j = 0;
        const double t = (value - x[j]) * inverseSpacing;
        const double* c = segments + 4 * j;
        return ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
    }

private:
    double inverseSpacing = 0;

public:
    Bounds bounds = staticBounds;

private:
    void buildSegments()
    {
        const int n = count;
        if (n <= 1)
            return;
        std::vector<double> m(static_cast<size_t>(n), 0.0), u(static_cast<size_t>(n), 0.0);
        for (int i = 1; i <= n - 2; ++i)
        {
            const double sigma = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
            const double p = sigma * m[i - 1] + 2.0;
            m[i] = (sigma - 1.0) / p;
            const double d = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
            u[i] = (6.0 * d / (x[i + 1] - x[i - 1]) - sigma * u[i - 1]) / p;
        }
        m[n - 1] = 0;
        for (int k = n - 2; k >= 0; --k)
            m[k] = m[k] * m[k + 1] + u[k];

        for (int j = 0; j <= n - 2; ++j)
        {
            const double h = x[j + 1] - x[j];
            const double h2 = h * h;
            double* c = segments + 4 * j;
            c[0] = y[j];
            c[1] = -h2 * m[j] / 3.0 - y[j] + y[j + 1] - h2 * m[j + 1] / 6.0;
            c[2] = h2 * m[j] / 2.0;
            c[3] = (m[j + 1] - m[j]) * h2 / 6.0;
        }
    }
};

} // namespace Pyravin
