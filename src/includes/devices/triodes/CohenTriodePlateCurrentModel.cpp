/*
 * Evaluates a triode's plate current and its slopes by grid, cathode and plate voltage. Each
 * public single operation computes the shared terms once and returns 0 unless E1 is positive; only
 * then do the private derivative helpers run. The combined operation calls the four single ones,
 * so it computes the terms four times.
 */
#include "devices/triodes/CohenTriodePlateCurrentModel.h"

#include <cmath>

namespace Pyravin
{

// Ip = 2/kg1 * e1^ex with e1 = u * logTerm, u = Vpk/kp and logTerm = ln(1 + h); s is the knee root
// and g the offset grid voltage.
struct CohenTriodePlateCurrentModel::Terms
{
    double vpk, s, g, h, logTerm, e1, u;
};

CohenTriodePlateCurrentModel::Terms CohenTriodePlateCurrentModel::evaluate(double vg, double vk,
                                                                           double vp) const noexcept
{
    const auto& p = parameters;
    Terms t;
    t.vpk = vp - vk;
    t.s = std::sqrt(p.kvb + p.kvb2 * t.vpk + t.vpk * t.vpk);
    t.g = vg - vk + p.vct;
    // With mu = 100, g = -2 and s = 200 the two parts cancel (0.01 - 0.01), so h = 1 and the log
    // term is ln 2, about 0.693.
    t.h = std::exp(p.kp * (1.0 / p.mu + t.g / t.s));
    t.logTerm = std::log(1.0 + t.h);
    t.u = t.vpk / p.kp;
    t.e1 = t.u * t.logTerm;
    return t;
}

// Chain rule through the log term, whose slope by Vg is kp/s * h/(1 + h). Needs e1 > 0, which the
// callers check.
double CohenTriodePlateCurrentModel::derivativeByVg(const Terms& t) const noexcept
{
    const auto& p = parameters;
    return (2.0 / p.kg1) * p.ex * std::pow(t.u, p.ex) * std::pow(t.logTerm, p.ex - 1.0) * p.kp * t.h /
           ((1.0 + t.h) * t.s);
}

double CohenTriodePlateCurrentModel::derivativeByVp(const Terms& t) const noexcept
{
    const auto& p = parameters;
    const double ip = 2.0 * std::pow(t.e1, p.ex) / p.kg1;
    // dS/dVpk without its 1/S, which joins the 1/S^2 from differentiating g/S to make the cube
    // below. Vpk = 100 and kvb2 = 20 give 110.
    const double halfDsDVpk = (2.0 * t.vpk + p.kvb2) * 0.5;
    return p.ex * ip / t.vpk - (2.0 / p.kg1) * p.ex * std::pow(t.u, p.ex) * std::pow(t.logTerm, p.ex - 1.0) *
                                   p.kp * t.g * halfDsDVpk * t.h / ((1.0 + t.h) * t.s * t.s * t.s);
}

double CohenTriodePlateCurrentModel::calculatePlateCurrent(double vg, double vk, double vp) const noexcept
{
    const Terms t = evaluate(vg, vk, vp);
    // Written as a negated comparison so that a NaN, as from a negative value under the root, also
    // ends as 0.
    if (!(t.e1 > 0.0))
        return 0.0;
    return 2.0 * std::pow(t.e1, parameters.ex) / parameters.kg1;
}

double CohenTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVp(double vg, double vk,
                                                                            double vp) const noexcept
{
    const Terms t = evaluate(vg, vk, vp);
    return t.e1 > 0.0 ? derivativeByVp(t) : 0.0;
}

double CohenTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVg(double vg, double vk,
                                                                            double vp) const noexcept
{
    const Terms t = evaluate(vg, vk, vp);
    return t.e1 > 0.0 ? derivativeByVg(t) : 0.0;
}

double CohenTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVk(double vg, double vk,
                                                                            double vp) const noexcept
{
    const Terms t = evaluate(vg, vk, vp);
    // Raising Vk lowers Vgk and Vpk alike, hence minus both slopes.
    return t.e1 > 0.0 ? -(derivativeByVg(t) + derivativeByVp(t)) : 0.0;
}

void CohenTriodePlateCurrentModel::calculatePlateCurrentAndDerivatives(double vg, double vk, double vp,
                                                                       double& current, double& byVg,
                                                                       double& byVk,
                                                                       double& byVp) const noexcept
{
    current = calculatePlateCurrent(vg, vk, vp);
    byVg = calculatePlateCurrent1stDerivativeByVg(vg, vk, vp);
    byVk = calculatePlateCurrent1stDerivativeByVk(vg, vk, vp);
    byVp = calculatePlateCurrent1stDerivativeByVp(vg, vk, vp);
}

} // namespace Pyravin
