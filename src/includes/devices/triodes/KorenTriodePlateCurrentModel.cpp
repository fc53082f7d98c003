/*
 * Evaluates a triode's plate current and its slopes by grid, cathode and plate voltage, in two
 * ways. The single operations share evaluate and the two helpers for the current and the common
 * slope factor, and work out their terms on each call. The combined operation computes everything
 * in one pass, with the reciprocals stored at construction and a guarded exponential. Both ways
 * give 0 unless E1 is positive.
 */
#include "devices/triodes/KorenTriodePlateCurrentModel.h"

#include <cmath>

namespace Pyravin
{

namespace
{
constexpr double expOf400 = 5.221469689764144e173;
constexpr double expOfMinus401 = 7.04551520987685e-175;

/** exp continued by its tangent above 400 and by a vanishing hyperbola below -400. */
inline double guardedExp(double z) noexcept
{
    // The tangent at 400 is e^400 * (1 + z - 400), so z = 402 gives 3 * e^400. Growing linearly, h
    // stays finite far beyond the point where exp overflows, and h / (1 + h) does not become
    // infinity over infinity.
    if (z > 400.0)
        return expOf400 * (z - 399.0);
    // At z = -401 this is e^-401 itself. Values this small vanish in 1 + h, so the log term, and
    // with it the current, is 0.
    if (z < -400.0)
        return expOfMinus401 / (-400.0 - z);
    return std::exp(z);
}
} // namespace

// Shared terms of the single operations: S, g, h, L, E1 and u of the model.
struct KorenTriodePlateCurrentModel::Terms
{
    double vpk, s, g, h, logTerm, e1, u;
};

// The reciprocals are derived from the parameters once, so they must change together with them;
// mu, kg1 and kp must not be 0.
KorenTriodePlateCurrentModel::KorenTriodePlateCurrentModel(KorenTriodePlateCurrentModelParameters p) noexcept
    : parameters(p), inverseMu(1.0 / p.mu), inverseKg1(1.0 / p.kg1), inverseKp(1.0 / p.kp)
{
}

KorenTriodePlateCurrentModel::Terms KorenTriodePlateCurrentModel::evaluate(double vg, double vk,
                                                                           double vp) const noexcept
{
    const auto& p = parameters;
    Terms t;
    t.vpk = vp - vk;
    t.s = std::sqrt(p.kvb + t.vpk * t.vpk);
    t.g = vg - vk + p.vct;
    t.h = std::exp(p.kp * (1.0 / p.mu + t.g / t.s));
    t.logTerm = std::log(1.0 + t.h);
    t.u = t.vpk / p.kp;
    t.e1 = t.u * t.logTerm;
    return t;
}

// Ip = 2/kg1 * E1^ex for a conducting triode (E1 > 0).
double KorenTriodePlateCurrentModel::plateCurrent(const Terms& t) const noexcept
{
    return 2.0 * std::pow(t.e1, parameters.ex) / parameters.kg1;
}

// kp * dIp/dL = kp * 2/kg1 * ex * u^ex * L^(ex - 1), the factor every derivative of Ip shares.
double KorenTriodePlateCurrentModel::logTermSlope(const Terms& t) const noexcept
{
    const auto& p = parameters;
    return (2.0 / p.kg1) * p.ex * std::pow(t.u, p.ex) * std::pow(t.logTerm, p.ex - 1.0) * p.kp;
}

double KorenTriodePlateCurrentModel::calculatePlateCurrent(double vg, double vk, double vp) const noexcept
{
    const Terms t = evaluate(vg, vk, vp);
    // E1 is not positive for Vpk <= 0 or when the log term rounds to 0. Returning here keeps a
    // negative base out of the power, and in the slopes a zero Vpk out of the division.
    if (!(t.e1 > 0.0))
        return 0.0;
    return plateCurrent(t);
}

double KorenTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVg(double vg, double vk,
                                                                            double vp) const noexcept
{
    const Terms t = evaluate(vg, vk, vp);
    if (!(t.e1 > 0.0))
        return 0.0;
    return logTermSlope(t) * t.h / ((1.0 + t.h) * t.s);
}

double KorenTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVp(double vg, double vk,
                                                                            double vp) const noexcept
{
    const auto& p = parameters;
    const Terms t = evaluate(vg, vk, vp);
    if (!(t.e1 > 0.0))
        return 0.0;
    const double ip = plateCurrent(t);
    // The first part comes from u, the second from S in the exponent: dS/dVpk = Vpk/S, and with
    // the 1/S^2 of g/S that makes the cube.
    return p.ex * ip / t.vpk - logTermSlope(t) * t.g * t.vpk * t.h / ((1.0 + t.h) * t.s * t.s * t.s);
}

double KorenTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVk(double vg, double vk,
                                                                            double vp) const noexcept
{
    const auto& p = parameters;
    const Terms t = evaluate(vg, vk, vp);
    if (!(t.e1 > 0.0))
        return 0.0;
    const double ip = plateCurrent(t);
    // Minus the sum of the grid and plate slopes, written out with the common factor taken
    // outside.
    return logTermSlope(t) * (t.g * t.vpk / (t.s * t.s * t.s) - 1.0 / t.s) * t.h / (1.0 + t.h) -
           p.ex * ip / t.vpk;
}

void KorenTriodePlateCurrentModel::calculatePlateCurrentAndDerivatives(double vg, double vk, double vp,
                                                                       double& current, double& byVg,
                                                                       double& byVk,
                                                                       double& byVp) const noexcept
{
    const auto& p = parameters;
    const double vpk = vp - vk;
    const double s = std::sqrt(p.kvb + vpk * vpk);
    const double inverseS = 1.0 / s;
    const double g = vg - vk + p.vct;
    // The single operations use plain exp here, so a change to the model has to be made in
    // evaluate as well.
    const double h = guardedExp(p.kp * (inverseMu + g * inverseS));
    const double logTerm = std::log(1.0 + h);
    const double u = vpk * inverseKp;
    const double e1 = u * logTerm;
    if (!(e1 > 0.0))
    {
        // All four outputs are written on this path too, so the caller never reads stale values.
        current = byVg = byVk = byVp = 0.0;
        return;
    }
    // Ip = 2/kg1 * u^ex * L^ex, and dIp/dL = 2/kg1 * ex * u^ex * L^(ex - 1).
    const double scaledPower = 2.0 * inverseKg1 * std::pow(u, p.ex);
    // Multiplying by the log term once more gives L^ex without a third power call: for L = 4 and
    // ex = 1.5, 2 * 4 = 8.
    const double logPower = std::pow(logTerm, p.ex - 1.0);
    const double ip = scaledPower * logPower * logTerm;
    const double dLogTerm = p.ex * scaledPower * logPower * p.kp * h / (1.0 + h);
    const double dVg = dLogTerm * inverseS;
    const double dVp = p.ex * ip / vpk - dLogTerm * g * vpk * inverseS * inverseS * inverseS;
    current = ip;
    byVg = dVg;
    // The current depends on voltage differences alone, so the three slopes add up to 0.
    byVk = -(dVg + dVp);
    byVp = dVp;
}

} // namespace Pyravin
