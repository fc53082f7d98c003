#pragma once

#include <cmath>

namespace Pyravin::QuadraticGridLaw
{

/**
    Grid node fed from a source at v through r, with the fixed grid law
    Ig(y) = 7.693e-6 * y^2 + 3.88e-4 * y, y = Vg - Vk: the numerator N of the
    closed-form solution Vg = N / (7693 r) of (v - Vg) / r = Ig(Vg - Vk), scaled to
    integer coefficients.
*/
inline double numerator(double v, double vk, double r) noexcept
{
    return -194000.0 * r + 7693.0 * r * vk +
           2000.0 * std::sqrt(48500000.0 * r + 9409.0 * r * r + 1923250.0 * r * (v - vk) + 62500000000.0) -
           500000000.0;
}

} // namespace Pyravin::QuadraticGridLaw
