/*
 * Evaluates a smooth grid-current law and its slopes for one pair of voltages at a time, and
 * separately solves a fixed quadratic law in closed form. The smooth law depends on vg and vk only
 * through their difference, so one slope, taken with both signs, serves the two voltages. The
 * combined method repeats the formulas of the single-value methods but takes the exponential and
 * the logarithm once. The direct solve does not read the model's parameters.
 */
#include "devices/triodes/ZoelzerTriodeGridCurrentModel.h"

#include "devices/triodes/QuadraticGridLaw.h"

#include <cmath>

namespace Pyravin
{

namespace
{
// 1/7693 as the model has always stored it (its last digit differs).
constexpr double inverseQuadraticCoefficient = 0.0001299883010529052;

// Chain rule on gg * (L / cg)^xi with L = ln(1 + h): the factor cg from the exponent cancels one
// division by cg, which leaves cg^(xi - 1) in the denominator. With xi = 1 and vgk = 0, h is 1 and
// the result is gg / 2.
inline double derivativeByVgk(const ZoelzerTriodeGridCurrentModelParameters& p, double vgk) noexcept
{
    const double h = std::exp(p.cg * vgk);
    const double logTerm = std::log(1.0 + h);
    return p.gg * p.xi * std::pow(logTerm, p.xi - 1.0) * h / ((1.0 + h) * std::pow(p.cg, p.xi - 1.0));
}
} // namespace

double ZoelzerTriodeGridCurrentModel::calculateGridCurrent(double vg, double vk, double) const noexcept
{
    const auto& p = parameters;
    const double logTerm = std::log(1.0 + std::exp(p.cg * (vg - vk)));
    return p.gg * std::pow(logTerm / p.cg, p.xi) + p.ig0;
}

double ZoelzerTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVp(double, double,
                                                                            double) const noexcept
{
    return 0.0;
}

double ZoelzerTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVg(double vg, double vk,
                                                                            double) const noexcept
{
    return derivativeByVgk(parameters, vg - vk);
}

double ZoelzerTriodeGridCurrentModel::calculateGridCurrent1stDerivativeByVk(double vg, double vk,
                                                                            double) const noexcept
{
    return -derivativeByVgk(parameters, vg - vk);
}

void ZoelzerTriodeGridCurrentModel::calculateGridCurrentAndDerivatives(double vg, double vk, double,
                                                                       double& current, double& byVg,
                                                                       double& byVk,
                                                                       double& byVp) const noexcept
{
    const auto& p = parameters;
    const double h = std::exp(p.cg * (vg - vk));
    const double logTerm = std::log(1.0 + h);
    const double logPower = std::pow(logTerm, p.xi - 1.0);
    const double inverseCgPower = 1.0 / std::pow(p.cg, p.xi - 1.0);
    current = p.gg * std::pow(logTerm / p.cg, p.xi) + p.ig0;
    // The constant ig0 drops out of the slope.
    const double slope = p.gg * p.xi * logPower * h / (1.0 + h) * inverseCgPower;
    byVg = slope;
    byVk = -slope;
    byVp = 0.0;
}

double ZoelzerTriodeGridCurrentModel::calculateGridCurrentDirect(double& v, double vk, double r,
                                                                 double g) const noexcept
{
    // This exit leaves v as it came in.
    if (vk > v)
        return 0.0;
    const double vg = QuadraticGridLaw::numerator(v, vk, r) * g * inverseQuadraticCoefficient;
    // Uses the incoming v, so v may be overwritten only after this line.
    const double current = (v - vg) * g;
    v = vg;
    return current;
}

} // namespace Pyravin
