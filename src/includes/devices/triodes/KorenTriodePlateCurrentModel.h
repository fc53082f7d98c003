#pragma once

#include "devices/triodes/TriodePlateCurrentModel.h"

namespace Pyravin
{

struct KorenTriodePlateCurrentModelParameters
{
    double mu;  // amplification factor
    double ex;  // exponent
    double kg1; // current divisor
    double kp;  // knee steepness
    double kvb; // knee voltage term (V^2)
    double vct; // grid offset added to Vgk (V)
};

/**
    Koren's triode plate-current model:
    Ip = 2/kg1 * (Vpk/kp * ln(1 + exp(kp * (1/mu + (Vgk + vct)/sqrt(kvb + Vpk^2)))))^ex,
    zero where the inner term is not positive. The combined operation continues exp
    linearly beyond |z| = 400 so that it stays finite for any voltages.
*/
class KorenTriodePlateCurrentModel : public TriodePlateCurrentModel
{
public:
    explicit KorenTriodePlateCurrentModel(KorenTriodePlateCurrentModelParameters parameters) noexcept;

    const void* getParameters() const noexcept override { return &parameters; }
    const KorenTriodePlateCurrentModelParameters& getRecord() const noexcept { return parameters; }

    double calculatePlateCurrent(double vg, double vk, double vp) const noexcept override;
    double calculatePlateCurrent1stDerivativeByVp(double vg, double vk, double vp) const noexcept override;
    double calculatePlateCurrent1stDerivativeByVg(double vg, double vk, double vp) const noexcept override;
    double calculatePlateCurrent1stDerivativeByVk(double vg, double vk, double vp) const noexcept override;
    void calculatePlateCurrentAndDerivatives(double vg, double vk, double vp, double& current, double& byVg,
                                             double& byVk, double& byVp) const noexcept override;

private:
    struct Terms;
    Terms evaluate(double vg, double vk, double vp) const noexcept;
    double plateCurrent(const Terms& t) const noexcept;
    double logTermSlope(const Terms& t) const noexcept;

    KorenTriodePlateCurrentModelParameters parameters;
    double inverseMu;
    double inverseKg1;
    double inverseKp;
};

} // namespace Pyravin
