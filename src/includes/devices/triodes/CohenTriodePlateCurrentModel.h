#pragma once

#include "devices/triodes/TriodePlateCurrentModel.h"

namespace Pyravin
{

struct CohenTriodePlateCurrentModelParameters
{
    double mu;   // amplification factor
    double ex;   // exponent
    double kg1;  // current divisor
    double kp;   // knee steepness
    double kvb;  // knee voltage term (V^2)
    double vct;  // grid offset added to Vgk (V)
    double kvb2; // linear knee term (V)
};

/**
    Cohen and Helie's refinement of Koren's plate-current model: the knee term under
    the square root gains a linear part, S = sqrt(kvb + kvb2 * Vpk + Vpk^2). The
    combined operation is composed of the four single operations.
*/
class CohenTriodePlateCurrentModel : public TriodePlateCurrentModel
{
public:
    explicit CohenTriodePlateCurrentModel(CohenTriodePlateCurrentModelParameters parameters) noexcept
        : parameters(parameters)
    {
    }

    const void* getParameters() const noexcept override { return &parameters; }
    const CohenTriodePlateCurrentModelParameters& getRecord() const noexcept { return parameters; }

    double calculatePlateCurrent(double vg, double vk, double vp) const noexcept override;
    double calculatePlateCurrent1stDerivativeByVp(double vg, double vk, double vp) const noexcept override;
    double calculatePlateCurrent1stDerivativeByVg(double vg, double vk, double vp) const noexcept override;
    double calculatePlateCurrent1stDerivativeByVk(double vg, double vk, double vp) const noexcept override;
    void calculatePlateCurrentAndDerivatives(double vg, double vk, double vp, double& current, double& byVg,
                                             double& byVk, double& byVp) const noexcept override;

private:
    struct Terms;
    Terms evaluate(double vg, double vk, double vp) const noexcept;
    double derivativeByVp(const Terms& t) const noexcept;
    double derivativeByVg(const Terms& t) const noexcept;

    CohenTriodePlateCurrentModelParameters parameters;
};

} // namespace Pyravin
