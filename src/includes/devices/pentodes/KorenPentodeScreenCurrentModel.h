/*
 * Computes a pentode's screen current and its slopes as a power law of one drive voltage, which
 * base() forms from the grid, cathode and screen voltages. derivativeByVg() gives the slope by
 * that drive, and the slopes by screen and cathode are constant multiples of it. The plate voltage
 * has no influence, so its slope is zero.
 */
#pragma once

#include "devices/pentodes/PentodeScreenCurrentModel.h"

#include <cmath>

namespace Pyravin
{

/** Koren's screen-current model: Is = (Vsk/mu + Vgk)^ex / kg2 where the base is positive, else 0. */
class KorenPentodeScreenCurrentModel : public PentodeScreenCurrentModel
{
public:
    KorenPentodeScreenCurrentModel(double mu, double ex, double kg2) noexcept : mu(mu), ex(ex), kg2(kg2) {}

    double calculateScreenCurrent(double vg, double vk, double vs, double) const noexcept override
    {
        const double t = base(vg, vk, vs);
        return t > 0.0 ? std::exp(ex * std::log(t)) / kg2 : 0.0;
    }

    double calculateScreenCurrent1stDerivativeByVp(double, double, double, double) const noexcept override
    {
        return 0.0;
    }

    double calculateScreenCurrent1stDerivativeByVs(double vg, double vk, double vs,
                                                   double) const noexcept override
    {
        return derivativeByVg(base(vg, vk, vs)) / mu;
    }

    double calculateScreenCurrent1stDerivativeByVk(double vg, double vk, double vs,
                                                   double) const noexcept override
    {
        // The cathode enters base() twice, through vsk / mu and through vgk, hence the factor -(1
        // + 1 / mu); with mu = 10 it is -1.1.
        return -(1.0 + 1.0 / mu) * derivativeByVg(base(vg, vk, vs));
    }

    double calculateScreenCurrent1stDerivativeByVg(double vg, double vk, double vs,
                                                   double) const noexcept override
    {
        return derivativeByVg(base(vg, vk, vs));
    }

    void calculateScreenCurrentAndDerivatives(double vg, double vk, double vs, double, double& current,
                                              double& byVg, double& byVk, double& byVs,
                                              double& byVp) const noexcept override
    {
        const double t = base(vg, vk, vs);
        const double slope = derivativeByVg(t);
        current = t > 0.0 ? std::exp(ex * std::log(t)) / kg2 : 0.0;
        byVg = slope;
        byVk = -(1.0 + 1.0 / mu) * slope;
        byVs = slope / mu;
        byVp = 0.0;
    }

private:
    // With mu = 10, vsk = 250 and vgk = -5 this gives 25 - 5 = 20; at vgk = -25 it reaches 0 and
    // the current stops.
    double base(double vg, double vk, double vs) const noexcept { return (vs - vk) / mu + (vg - vk); }
    double derivativeByVg(double t) const noexcept
    {
        // The test keeps pow from a negative base, which gives NaN for a fractional exponent, and
        // matches the zero current at cutoff.
        return t > 0.0 ? ex * std::pow(t, ex - 1.0) / kg2 : 0.0;
    }

    double mu, ex, kg2;
};

} // namespace Pyravin
