#pragma once

#include "devices/triodes/TriodeGridCurrentModel.h"

namespace Pyravin
{

struct CohenTriodeGridCurrentModelParameters
{
    double kg;   // steepness (1/V)
    double kvp;  // plate-voltage coefficient (1/V)
    double kc;   // constant divisor
    double ex;   // exponent
    double vgk0; // grid threshold (V)
};

/**
    Cohen and Helie's grid-current model: a softplus of the grid voltage above a
    threshold raised to a power, scaled by 1/kc + 1/(1 + kvp * Vpk) so that a high
    plate voltage draws electrons away from the grid. Clamped at zero. The combined
    operation is composed of the four single operations.
*/
class CohenTriodeGridCurrentModel : public TriodeGridCurrentModel
{
public:
    explicit CohenTriodeGridCurrentModel(CohenTriodeGridCurrentModelParameters parameters) noexcept
        : parameters(parameters)
    {
    }

    const void* getParameters() const noexcept override { return &parameters; }
    const CohenTriodeGridCurrentModelParameters& getRecord() const noexcept { return parameters; }

    double calculateGridCurrent(double vg, double vk, double vp) const noexcept override;
    double calculateGridCurrent1stDerivativeByVp(double vg, double vk, double vp) const noexcept override;
    double calculateGridCurrent1stDerivativeByVg(double vg, double vk, double vp) const noexcept override;
    double calculateGridCurrent1stDerivativeByVk(double vg, double vk, double vp) const noexcept override;
    void calculateGridCurrentAndDerivatives(double vg, double vk, double vp, double& current, double& byVg,
                                            double& byVk, double& byVp) const noexcept override;

    /** Closed-form solve of a fixed quadratic grid law, 7.693e-6 * y^2 + 3.88e-4 * y (y = Vg - Vk). */
    double calculateGridCurrentDirect(double& v, double vk, double r, double g) const noexcept override;

private:
    struct Terms;
    Terms evaluate(double vg, double vk, double vp) const noexcept;

    CohenTriodeGridCurrentModelParameters parameters;
};

} // namespace Pyravin
