/*
 * Computes a grid current that depends on x = Vgk alone, in three regions: constant at or below
 * zero, quadratic up to the knee, and the tangent beyond it. The evaluation methods pick the
 * region from x and use the slope and knee current prepared at construction. The direct solve
 * instead works out candidate grid voltages and picks the region from where they land.
 */
#include "devices/triodes/QuadraticToLinearTriodeGridCurrentModel.h"

#include <cmath>

namespace Pyravin
{

double QuadraticToLinearTriodeGridCurrentModel::slopeAt(double x) const noexcept
{
    // At exactly zero the flat side wins and the slope is 0; just above it the quadratic starts
    // from b.
    if (x <= 0.0)
        return 0.0;
    if (x >= parameters.knee)
        return slope;
    return 2.0 * parameters.a * x + parameters.b;
}

double QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrent(double vg, double vk,
                                                                     double) const noexcept
{
    const auto& p = parameters;
    const double x = vg - vk;
    if (x <= 0.0)
        return p.c;
    // Both formulas agree at the knee, so either could own that point. With a = 2, b = 1, c = 0
    // and knee = 3, slope is 13 and kneeCurrent 21; x = 4 then gives 34.
    if (x >= p.knee)
        return (x - p.knee) * slope + kneeCurrent;
    return p.b * x + p.a * x * x + p.c;
}

double QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVp(double, double,
                                                                                      double) const noexcept
{
    return 0.0;
}

double QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVg(double vg, double vk,
                                                                                      double) const noexcept
{
    return slopeAt(vg - vk);
}

double QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVk(double vg, double vk,
                                                                                      double) const noexcept
{
    return -slopeAt(vg - vk);
}

void QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrentAndDerivatives(double vg, double vk, double,
                                                                                 double& current,
                                                                                 double& byVg, double& byVk,
                                                                                 double& byVp) const noexcept
{
    const auto& p = parameters;
    const double x = vg - vk;
    double g;
    // The region limits must match those of slopeAt and calculateGridCurrent, or the combined
    // results would part from the single ones.
    if (x <= 0.0)
    {
        current = p.c;
        g = 0.0;
    }
    else if (x >= p.knee)
    {
        current = (x - p.knee) * slope + kneeCurrent;
        g = slope;
    }
    else
    {
        current = p.b * x + p.a * x * x + p.c;
        g = 2.0 * p.a * x + p.b;
    }
    byVg = g;
    byVk = -g;
    byVp = 0.0;
}

double QuadraticToLinearTriodeGridCurrentModel::calculateGridCurrentDirect(double& v, double vk, double r,
                                                                           double g) const noexcept
{
    // (v - Vg) / r = Ig(Vg - Vk) has one solution, since Ig never falls. Each branch of
    // the law is solved in closed form and taken where its solution lies in its region:
    // the source's own distance from the cathode can sit above the knee while the
    // solution, pulled down by the grid current, lies below it.
    const auto& p = parameters;
    const double d = v - vk;
    // Solution for the flat region, where the current is c; it stands unless a branch below
    // replaces it.
    double vg = v - r * p.c;
    if (d > 0.0)
    {
        const double linear = ((p.knee * slope - kneeCurrent) * r + vk * slope * r + v) / (slope * r + 1.0);
        // Larger root of a*r*y^2 + (1 + b*r)*y + c*r - d = 0 with y = Vg - Vk, shifted back by vk.
        // The division needs a and r to be nonzero.
        const double quadratic = (2.0 * p.a * r * vk +
                                  std::sqrt(1.0 + 2.0 * p.b * r + (p.b * p.b - 4.0 * p.a * p.c) * r * r +
                                            4.0 * p.a * r * (v - vk)) -
                                  p.b * r - 1.0) /
                                 (2.0 * p.a * r);
        // With a = 1, b = c = 0, knee = 1, r = 1 and vk = 0, a source at 5 gives linear = 2, which
        // is kept. A source at 1.3125 gives linear of about 0.77, below the knee, so quadratic =
        // 0.75 is taken.
        if (linear - vk >= p.knee)
            vg = linear;
        else if (quadratic - vk > 0.0)
            vg = quadratic;
    }
    // Must come before v is overwritten, since it needs the source voltage.
    const double current = (v - vg) * g;
    v = vg;
    return current;
}

} // namespace Pyravin
