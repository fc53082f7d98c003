/*
 * Computes grid current and its slopes from the grid-to-cathode voltage alone, so the screen and
 * plate derivatives are zero. The slopes by Vg and by Vk are one value with opposite signs, taken
 * from a shared private helper. With the nominal table values and Vgk = 0, the current is about
 * 1.21e-5 A.
 */
#pragma once

#include "devices/pentodes/PentodeGridCurrentModel.h"

#include <cmath>

namespace Pyravin
{

/** Zoelzer's grid-current law on a pentode's control grid: Ig = gg (ln(1 + exp(cg Vgk)) / cg)^xi + ig0. */
class ZoelzerPentodeGridCurrentModel : public PentodeGridCurrentModel
{
public:
    ZoelzerPentodeGridCurrentModel(double gg, double cg, double xi, double ig0) noexcept
        : gg(gg), cg(cg), xi(xi), ig0(ig0)
    {
    }

    double calculateGridCurrent(double vg, double vk, double, double) const noexcept override
    {
        return gg * std::pow(std::log(1.0 + std::exp(cg * (vg - vk))) / cg, xi) + ig0;
    }

    double calculateGridCurrent1stDerivativeByVp(double, double, double, double) const noexcept override
    {
        return 0.0;
    }

    double calculateGridCurrent1stDerivativeByVs(double, double, double, double) const noexcept override
    {
        return 0.0;
    }

    double calculateGridCurrent1stDerivativeByVg(double vg, double vk, double, double) const noexcept override
    {
        return derivativeByVgk(vg - vk);
    }

    double calculateGridCurrent1stDerivativeByVk(double vg, double vk, double, double) const noexcept override
    {
        return -derivativeByVgk(vg - vk);
    }

    void calculateGridCurrentAndDerivatives(double vg, double vk, double vs, double vp, double& current,
                                            double& byVg, double& byVk, double& byVs,
                                            double& byVp) const noexcept override
    {
        // One slope evaluation serves both derivatives, where the base version would compute it
        // twice; the results are the same.
        const double slope = derivativeByVgk(vg - vk);
        current = calculateGridCurrent(vg, vk, vs, vp);
        byVg = slope;
        byVk = -slope;
        byVs = 0.0;
        byVp = 0.0;
    }

private:
    double derivativeByVgk(double vgk) const noexcept
    {
        // Chain rule on the law, with h / (1 + h) coming from the logarithm. Far below cutoff h
        // vanishes and the logarithm is 0, so xi must not be under 1: a negative power of 0 would
        // be infinite.
        const double h = std::exp(cg * vgk);
        return gg * xi * std::pow(std::log(1.0 + h), xi - 1.0) * h / ((1.0 + h) * std::pow(cg, xi - 1.0));
    }

    double gg, cg, xi, ig0;
};

} // namespace Pyravin
