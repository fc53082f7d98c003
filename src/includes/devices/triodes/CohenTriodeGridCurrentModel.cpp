/*
 * Evaluates a triode's grid current and its slopes by grid, cathode and plate voltage. The four
 * single operations each run evaluate for the shared terms, then apply their own formula, and
 * nothing is kept between calls. The direct solve stands apart: it follows a fixed quadratic law
 * and reads none of the parameters.
 */
#include "devices/triodes/CohenTriodeGridCurrentModel.h"

#include "devices/triodes/QuadraticGridLaw.h"

#include <algorithm>
#include <cmath>

namespace Pyravin
{

// h = exp(kg (Vgk - vgk0)), L = ln(1 + h), Pw = L^ex, s = 1/kc + 1/(1 + kvp Vpk).
struct CohenTriodeGridCurrentModel::Terms
{
    double h, logTerm, power, sum, plateDenominator;
};

CohenTriodeGridCurrentModel::Terms CohenTriodeGridCurrentModel::evaluate(double vg, double vk,
                                                                         double vp) const noexcept
{
    const auto& p = parameters;
    Terms t;
    t.h = std::exp(p.kg * (vg - vk - p.vgk0));
    t.logTerm = std::log(1.0 + t.h);
    t.power = std::pow(t.logTerm, p.ex);
    // With kvp = 0.1, Vpk = 90 gives 1 + 9 = 10, so this part of the sum is 0.1, against 1 at Vpk
    // = 0.
    t.plateDenominator = 1.0 + p.kvp * (vp - vk);
    t.sum = 1.0 / p.kc + 1.0 / t.plateDenominator;
    return t;
}

double CohenTriodeGridCurrentModel::calculateGridCurrent(double vg, double vk, double vp) const noexcept
{
    const Terms t = evaluate(vg, vk, vp);
    return std::max(t.power * t.sum, 0.0);
}

double CohenTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVg(double vg, double vk,
                                                                          double vp) const noexcept
{
    const auto& p = parameters;
    const Terms t = evaluate(vg, vk, vp);
    // Where the current is clamped, its slope is 0 too. This also keeps a log term that rounded to
    // 0 out of the power below, which would be infinite for ex < 1.
    if (!(t.power * t.sum > 0.0))
        return 0.0;
    return p.ex * std::pow(t.logTerm, p.ex - 1.0) * p.kg * t.sum * t.h / (1.0 + t.h);
}

double CohenTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVp(double vg, double vk,
                                                                          double vp) const noexcept
{
    const Terms t = evaluate(vg, vk, vp);
    if (!(t.power * t.sum > 0.0))
        return 0.0;
    return -t.power * parameters.kvp / (t.plateDenominator * t.plateDenominator);
}

double CohenTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVk(double vg, double vk,
                                                                          double vp) const noexcept
{
    const auto& p = parameters;
    const Terms t = evaluate(vg, vk, vp);
    if (!(t.power * t.sum > 0.0))
        return 0.0;
    // The cathode enters Vgk and Vpk with a minus sign, so the result is minus the sum of the grid
    // and plate slopes.
    const double byVg = p.ex * std::pow(t.logTerm, p.ex - 1.0) * p.kg * t.sum * t.h / (1.0 + t.h);
    return t.power * p.kvp / (t.plateDenominator * t.plateDenominator) - byVg;
}

void CohenTriodeGridCurrentModel::calculateGridCurrentAndDerivatives(double vg, double vk, double vp,
                                                                     double& current, double& byVg,
                                                                     double& byVk,
                                                                     double& byVp) const noexcept
{
    current = calculateGridCurrent(vg, vk, vp);
    byVg = calculateGridCurrent1stDerivativeByVg(vg, vk, vp);
    byVk = calculateGridCurrent1stDerivativeByVk(vg, vk, vp);
    byVp = calculateGridCurrent1stDerivativeByVp(vg, vk, vp);
}

// On entry v is the drive, on return the solved grid voltage. With the cathode above the drive, v
// stays unchanged and the current is 0. r divides, so it must not be 0.
double CohenTriodeGridCurrentModel::calculateGridCurrentDirect(double& v, double vk, double r,
                                                               double g) const noexcept
{
    if (vk > v)
        return 0.0;
    const double vg = QuadraticGridLaw::numerator(v, vk, r) / (7693.0 * r);
    // Needs the drive still in v, so it comes before the overwrite.
    const double current = (v - vg) * g;
    v = vg;
    return current;
}

} // namespace Pyravin
