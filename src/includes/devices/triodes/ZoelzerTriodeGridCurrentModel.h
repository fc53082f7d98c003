#pragma once

#include "devices/triodes/TriodeGridCurrentModel.h"

namespace Pyravin
{

struct ZoelzerTriodeGridCurrentModelParameters
{
    double xi;  // exponent
    double gg;  // scale
    double cg;  // steepness (1/V)
    double ig0; // offset current (A)
};

/**
    Zoelzer's grid-current model: a power of the softplus of the grid-cathode voltage,
    Ig = gg * (ln(1 + exp(cg * Vgk)) / cg)^xi + ig0, independent of the plate voltage
    and not clamped.
*/
class ZoelzerTriodeGridCurrentModel : public TriodeGridCurrentModel
{
public:
    explicit ZoelzerTriodeGridCurrentModel(ZoelzerTriodeGridCurrentModelParameters parameters) noexcept
        : parameters(parameters)
    {
    }

    const void* getParameters() const noexcept override { return &parameters; }
    const ZoelzerTriodeGridCurrentModelParameters& getRecord() const noexcept { return parameters; }

    double calculateGridCurrent(double vg, double vk, double vp) const noexcept override;
    double calculateGridCurrent1stDerivativeByVp(double vg, double vk, double vp) const noexcept override;
    double calculateGridCurrent1stDerivativeByVg(double vg, double vk, double vp) const noexcept override;
    double calculateGridCurrent1stDerivativeByVk(double vg, double vk, double vp) const noexcept override;
    void calculateGridCurrentAndDerivatives(double vg, double vk, double vp, double& current, double& byVg,
                                            double& byVk, double& byVp) const noexcept override;

    /** Closed-form solve of a fixed quadratic grid law, 7.693e-6 * y^2 + 3.88e-4 * y (y = Vg - Vk). */
    double calculateGridCurrentDirect(double& v, double vk, double r, double g) const noexcept override;

private:
    ZoelzerTriodeGridCurrentModelParameters parameters;
};

} // namespace Pyravin
