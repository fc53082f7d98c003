/*
 * Evaluates a pentode's plate current and its slopes by the four electrode voltages. Each public
 * method turns its voltages into one Terms through evaluate() and tests t.e1 for cutoff before it
 * uses the private slope helpers, which make no such test themselves. Nothing is stored between
 * calls.
 */
#include "devices/pentodes/KorenPentodePlateCurrentModel.h"

#include <cmath>

namespace Pyravin
{

// g = Vgk + gridOffset, h, L = ln(1 + h), u = Vsk/kp, E1 = u L, A = atan(Vpk/kvb).
struct KorenPentodePlateCurrentModel::Terms
{
    double vsk, vpk, g, h, logTerm, u, e1, arc;
};

KorenPentodePlateCurrentModel::Terms KorenPentodePlateCurrentModel::evaluate(double vg, double vk, double vs,
                                                                             double vp) const noexcept
{
    Terms t;
    t.vsk = vs - vk;
    t.vpk = vp - vk;
    t.g = vg - vk + gridOffset;
    t.h = std::exp(kp * (1.0 / mu + t.g / t.vsk));
    // At an exponent of -40, h is about 4e-18, 1 + h rounds to 1 and logTerm is exactly 0, which
    // the callers then treat as cutoff.
    t.logTerm = std::log(1.0 + t.h);
    t.u = t.vsk / kp;
    t.e1 = t.u * t.logTerm;
    t.arc = std::atan(t.vpk / kvb);
    return t;
}

double KorenPentodePlateCurrentModel::derivativeByVg(const Terms& t) const noexcept
{
    // Chain rule through e1, whose slope by vg is h / (1 + h); u^ex * kp / vsk stands for u^(ex -
    // 1). Needs t.e1 > 0, so that both pow bases are positive.
    return 2.0 * ex * std::pow(t.u, ex) * std::pow(t.logTerm, ex - 1.0) * kp * t.h * t.arc /
           ((1.0 + t.h) * t.vsk * kg1);
}

double KorenPentodePlateCurrentModel::derivativeByVs(const Terms& t) const noexcept
{
    // The screen voltage acts twice: the first term comes from u = vsk / kp, the second from g /
    // vsk inside the exponent, whose slope by vs is -g / vsk^2.
    return 2.0 * ex * std::pow(t.u, ex) * std::pow(t.logTerm, ex) * t.arc / (kg1 * t.vsk) -
           2.0 * ex * std::pow(t.u, ex) * std::pow(t.logTerm, ex - 1.0) * kp * t.g * t.h * t.arc /
               (kg1 * t.vsk * t.vsk * (1.0 + t.h));
}

double KorenPentodePlateCurrentModel::derivativeByVp(const Terms& t) const noexcept
{
    const double ratio = t.vpk / kvb;
    return 2.0 * std::pow(t.e1, ex) / (kg1 * kvb * (1.0 + ratio * ratio));
}

double KorenPentodePlateCurrentModel::calculatePlateCurrent(double vg, double vk, double vs,
                                                            double vp) const noexcept
{
    const Terms t = evaluate(vg, vk, vs, vp);
    // The negated test also takes a NaN as cutoff: with vsk = 0 and positive g and kp, u = 0
    // multiplies an infinite logTerm.
    if (!(t.e1 > 0.0))
        return 0.0;
    return 2.0 * std::pow(t.e1, ex) * t.arc / kg1;
}

double KorenPentodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVp(double vg, double vk, double vs,
                                                                             double vp) const noexcept
{
    const Terms t = evaluate(vg, vk, vs, vp);
    return t.e1 > 0.0 ? derivativeByVp(t) : 0.0;
}

double KorenPentodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVs(double vg, double vk, double vs,
                                                                             double vp) const noexcept
{
    const Terms t = evaluate(vg, vk, vs, vp);
    return t.e1 > 0.0 ? derivativeByVs(t) : 0.0;
}

double KorenPentodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVg(double vg, double vk, double vs,
                                                                             double vp) const noexcept
{
    const Terms t = evaluate(vg, vk, vs, vp);
    return t.e1 > 0.0 ? derivativeByVg(t) : 0.0;
}

double KorenPentodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVk(double vg, double vk, double vs,
                                                                             double vp) const noexcept
{
    const Terms t = evaluate(vg, vk, vs, vp);
    if (!(t.e1 > 0.0))
        return 0.0;
    // Only voltage differences enter the current, so raising all four electrodes together changes
    // nothing and the four slopes sum to zero.
    return -(derivativeByVg(t) + derivativeByVs(t) + derivativeByVp(t));
}

// Takes vp before vs, the reverse of evaluate() and the single-value methods; all are doubles, so
// a swap compiles unnoticed.
void KorenPentodePlateCurrentModel::calculatePlateCurrentAndDerivatives(double vg, double vk, double vp,
                                                                        double vs, double& current,
                                                                        double& byVg, double& byVk,
                                                                        double& byVp,
                                                                        double& byVs) const noexcept
{
    // One evaluation of the exponential, logarithm and arctangent for the current and all four slopes.
    const Terms t = evaluate(vg, vk, vs, vp);
    if (!(t.e1 > 0.0))
    {
        current = byVg = byVk = byVp = byVs = 0.0;
        return;
    }
    current = 2.0 * std::pow(t.e1, ex) * t.arc / kg1;
    byVg = derivativeByVg(t);
    byVs = derivativeByVs(t);
    byVp = derivativeByVp(t);
    byVk = -(byVg + byVs + byVp);
}

} // namespace Pyravin
