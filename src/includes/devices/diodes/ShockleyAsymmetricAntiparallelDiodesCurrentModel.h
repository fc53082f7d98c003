/*
 * Models an uneven diode pair whose current depends only on v = Vo - Vi. The separate methods
 * evaluate the formula term by term, while the combined one gets current and slopes from a single
 * exponential, so the two routes can differ in the last bits.
 */
#pragma once

#include "devices/diodes/DiodeCurrentModel.h"
#include "devices/diodes/ShockleyDiodePairs.h"

#include <cmath>

namespace Pyravin
{

/**
    One Shockley diode forward against two in series backward, each with leakage:
    I = Is (exp(k v) - exp(-k v / 2)) + 1.5 Gp v, v = Vo - Vi.
*/
class ShockleyAsymmetricAntiparallelDiodesCurrentModel : public DiodeCurrentModel
{
public:
    // One leakage Gp forward and two in series backward, worth Gp / 2, add up to 1.5 Gp. With k =
    // 20 and Gp = 2e-9 the stored values are 10 and 3e-9. The initialisers read the argument, not
    // the member of the same name.
    explicit ShockleyAsymmetricAntiparallelDiodesCurrentModel(
        ShockleyDiodeCurrentModelParameters parameters) noexcept
        : parameters(parameters), halfThermalFactor(0.5 * parameters.thermalFactor),
          threeHalvesConductance(1.5 * parameters.parallelConductance)
    {
    }

    const ShockleyDiodeCurrentModelParameters* getParameters() const noexcept override { return &parameters; }

    double calculateCurrent(double vi, double vo) const noexcept override
    {
        const double v = vo - vi;
        // The two series diodes share the backward voltage equally, hence half the factor. At v =
        // 0 both exponentials are 1 and the current is zero.
        return parameters.saturationCurrent *
                   (std::exp(parameters.thermalFactor * v) - std::exp(-halfThermalFactor * v)) +
               threeHalvesConductance * v;
    }

    double calculateCurrent1stDerivativeByVo(double vi, double vo) const noexcept override
    {
        const double v = vo - vi;
        // Differentiating the backward term brings out -k / 2, which cancels its minus sign and
        // leaves the factor +0.5.
        return parameters.saturationCurrent * parameters.thermalFactor *
                   (std::exp(parameters.thermalFactor * v) + 0.5 * std::exp(-halfThermalFactor * v)) +
               threeHalvesConductance;
    }

    double calculateCurrent1stDerivativeByVi(double vi, double vo) const noexcept override
    {
        // Vi enters only through Vo - Vi, so the two slopes are exact opposites.
        return -calculateCurrent1stDerivativeByVo(vi, vo);
    }

    void calculateCurrentAndDerivatives(double vi, double vo, double& current, double& byVi,
                                        double& byVo) const noexcept override
    {
        ShockleyDiodePairs::asymmetric(parameters, halfThermalFactor, threeHalvesConductance, vi, vo, current,
                                       byVi, byVo);
    }

    double getHalfThermalFactor() const noexcept { return halfThermalFactor; }
    double getThreeHalvesConductance() const noexcept { return threeHalvesConductance; }

private:
    ShockleyDiodeCurrentModelParameters parameters;
    double halfThermalFactor;
    double threeHalvesConductance;
};

} // namespace Pyravin
