#pragma once

#include "devices/pentodes/PentodePlateCurrentModel.h"

namespace Pyravin
{

/**
    Koren's pentode plate-current model: the triode law driven by the screen voltage,
    Ip = 2/kg1 * (Vsk/kp * ln(1 + exp(kp * (1/mu + (Vgk + gridOffset)/Vsk))))^ex
    * atan(Vpk/kvb), zero where the inner term is not positive.
*/
class KorenPentodePlateCurrentModel : public PentodePlateCurrentModel
{
public:
    KorenPentodePlateCurrentModel(double mu, double ex, double kg1, double kg2, double kp, double kvb,
                                  double gridOffset) noexcept
        : mu(mu), ex(ex), kg1(kg1), kg2(kg2), kp(kp), kvb(kvb), gridOffset(gridOffset)
    {
    }

    double getParameters() const noexcept override { return mu; }
    double calculatePlateCurrent(double vg, double vk, double vs, double vp) const noexcept override;
    double calculatePlateCurrent1stDerivativeByVp(double vg, double vk, double vs,
                                                  double vp) const noexcept override;
    double calculatePlateCurrent1stDerivativeByVs(double vg, double vk, double vs,
                                                  double vp) const noexcept override;
    double calculatePlateCurrent1stDerivativeByVg(double vg, double vk, double vs,
                                                  double vp) const noexcept override;
    double calculatePlateCurrent1stDerivativeByVk(double vg, double vk, double vs,
                                                  double vp) const noexcept override;
    void calculatePlateCurrentAndDerivatives(double vg, double vk, double vp, double vs, double& current,
                                             double& byVg, double& byVk, double& byVp,
                                             double& byVs) const noexcept override;

private:
    struct Terms;
    Terms evaluate(double vg, double vk, double vs, double vp) const noexcept;
    double derivativeByVg(const Terms& t) const noexcept;
    double derivativeByVs(const Terms& t) const noexcept;
    double derivativeByVp(const Terms& t) const noexcept;

    double mu, ex, kg1;
    double kg2; // kept with the valve's data; the plate law does not use it
    double kp, kvb;
    double gridOffset; // V added to Vgk
};

} // namespace Pyravin
