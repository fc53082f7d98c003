/*
 * Evaluates the three-halves-power plate current and its derivatives for one operating point. Each
 * method first has evaluate reduce the three node voltages to Vgk and Vpk and the terms built from
 * them, then tests q before combining those terms. The single-value methods test q alone, while
 * the combined one also zeroes its outputs when the current is negative, so the two can differ
 * there.
 */
#include "devices/triodes/PyravinTriodePlateCurrentModel.h"

#include <cmath>

namespace Pyravin
{

namespace
{
struct Terms
{
    double vgk, vpk, q, sqrtQ, qSqrtQ, perveance, knee, slope;
};

// q, sqrt(q), q^(3/2), P = perveanceSlope * Vgk + perveance, D = Vpk + plateKnee and dq/dVgk.
inline Terms evaluate(const PyravinTriodePlateCurrentModelParameters& p, double vg, double vk,
                      double vp) noexcept
{
    Terms t;
    t.vgk = vg - vk;
    t.vpk = vp - vk;
    t.q = (p.muQuadratic * t.vgk + p.mu) * t.vgk + p.offset + t.vpk;
    // The guard keeps a negative or NaN q out of the square root; callers still have to test q
    // themselves, because a NaN q stays NaN in qSqrtQ.
    t.sqrtQ = t.q > 0.0 ? std::sqrt(t.q) : 0.0;
    t.qSqrtQ = t.q * t.sqrtQ;
    t.perveance = p.perveanceSlope * t.vgk + p.perveance;
    t.knee = t.vpk + p.plateKnee;
    t.slope = 2.0 * p.muQuadratic * t.vgk + p.mu;
    return t;
}
} // namespace

double PyravinTriodePlateCurrentModel::calculatePlateCurrent(double vg, double vk, double vp) const noexcept
{
    const Terms t = evaluate(parameters, vg, vk, vp);
    // Written as a negated comparison so that a NaN q gives zero as well as q <= 0.
    if (!(t.q > 0.0))
        return 0.0;
    return t.vpk / t.knee * t.qSqrtQ * t.perveance;
}

double PyravinTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVg(double vg, double vk,
                                                                              double vp) const noexcept
{
    const Terms t = evaluate(parameters, vg, vk, vp);
    if (!(t.q > 0.0))
        return 0.0;
    // The ratio does not depend on Vg, so the product rule covers just q^(3/2), whose derivative
    // is 1.5 * sqrt(q) * slope, and the perveance.
    return t.vpk / t.knee * (1.5 * t.sqrtQ * t.perveance * t.slope + t.qSqrtQ * parameters.perveanceSlope);
}

double PyravinTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVp(double vg, double vk,
                                                                              double vp) const noexcept
{
    const Terms t = evaluate(parameters, vg, vk, vp);
    if (!(t.q > 0.0))
        return 0.0;
    const double ratio = t.vpk / t.knee;
    const double ip = ratio * t.qSqrtQ * t.perveance;
    // The first part is the derivative of Vpk / D, which is (1 - ratio) / D: with Vpk = 100 and
    // plateKnee = 25 the ratio is 0.8 and the factor 0.2 / 125 = 0.0016. The second part uses
    // dq/dVp = 1.
    return (t.qSqrtQ * t.perveance - ip) / t.knee + 1.5 * ratio * t.perveance * t.sqrtQ;
}

double PyravinTriodePlateCurrentModel::calculatePlateCurrent1stDerivativeByVk(double vg, double vk,
                                                                              double vp) const noexcept
{
    const Terms t = evaluate(parameters, vg, vk, vp);
    if (!(t.q > 0.0))
        return 0.0;
    const double ratio = t.vpk / t.knee;
    const double ip = ratio * t.qSqrtQ * t.perveance;
    // Vk lowers Vgk and Vpk together, so this equals minus the sum of the Vg and Vp derivatives;
    // hence slope + 1.
    return -(t.vpk * parameters.perveanceSlope * t.qSqrtQ + t.qSqrtQ * t.perveance - ip) / t.knee -
           (t.slope + 1.0) * 1.5 * ratio * t.perveance * t.sqrtQ;
}

void PyravinTriodePlateCurrentModel::calculatePlateCurrentAndDerivatives(double vg, double vk, double vp,
                                                                         double& current, double& byVg,
                                                                         double& byVk,
                                                                         double& byVp) const noexcept
{
    // Same operation order as the four-lane models, so that both agree to the last bit.
    const Terms t = evaluate(parameters, vg, vk, vp);
    const double total = t.qSqrtQ * t.perveance;
    const double inverseD = 1.0 / t.knee;
    const double ratio = t.vpk * inverseD;
    const double ip = ratio * total;
    // A negative perveance term also ends here when Vpk > 0. At Vpk = 0 with q > 0 the current is
    // zero but not below it, so byVp keeps total / D.
    if (!(t.q > 0.0) || ip < 0.0)
    {
        current = byVg = byVk = byVp = 0.0;
        return;
    }
    const double halfPowerTerm = 1.5 * ratio * t.perveance * t.sqrtQ;
    current = ip;
    byVg = (1.5 * t.perveance * t.slope * t.sqrtQ + parameters.perveanceSlope * t.qSqrtQ) * ratio;
    byVk = -(t.vpk * parameters.perveanceSlope * t.qSqrtQ + (total - ip)) * inverseD -
           (t.slope + 1.0) * halfPowerTerm;
    byVp = (total - ip) * inverseD + halfPowerTerm;
}

} // namespace Pyravin
