/*
 * Models an even diode pair whose current is an odd function of v = Vo - Vi, so swapping the
 * terminals just flips its sign. The separate methods use the library's sinh and cosh, and the
 * combined one builds both from a single exponential and its reciprocal.
 */
#pragma once

#include "devices/diodes/DiodeCurrentModel.h"
#include "devices/diodes/ShockleyDiodePairs.h"

#include <cmath>

namespace Pyravin
{

/** Two equal Shockley diodes in antiparallel with leakage: I = 2 (Gp v + Is sinh(k v)), v = Vo - Vi. */
class ShockleySymmetricAntiparallelDiodesCurrentModel : public DiodeCurrentModel
{
public:
    explicit ShockleySymmetricAntiparallelDiodesCurrentModel(
        ShockleyDiodeCurrentModelParameters parameters) noexcept
        : parameters(parameters)
    {
    }

    const ShockleyDiodeCurrentModelParameters* getParameters() const noexcept override { return &parameters; }

    double calculateCurrent(double vi, double vo) const noexcept override
    {
        const double v = vo - vi;
        // Each diode contributes its own leakage, and the two opposed exponentials combine into 2
        // sinh(k v), since their constant -1 terms cancel.
        return 2.0 * (parameters.parallelConductance * v +
                      parameters.saturationCurrent * std::sinh(parameters.thermalFactor * v));
    }

    double calculateCurrent1stDerivativeByVo(double vi, double vo) const noexcept override
    {
        // cosh is smallest at v = 0, so with positive parameters the slope never falls below 2 (Is
        // k + Gp).
        return 2.0 * (parameters.saturationCurrent * parameters.thermalFactor *
                          std::cosh(parameters.thermalFactor * (vo - vi)) +
                      parameters.parallelConductance);
    }

    double calculateCurrent1stDerivativeByVi(double vi, double vo) const noexcept override
    {
        // The current depends on the difference alone, so raising Vi acts like lowering Vo.
        return -calculateCurrent1stDerivativeByVo(vi, vo);
    }

    void calculateCurrentAndDerivatives(double vi, double vo, double& current, double& byVi,
                                        double& byVo) const noexcept override
    {
        ShockleyDiodePairs::symmetric(parameters, vi, vo, current, byVi, byVo);
    }

private:
    ShockleyDiodeCurrentModelParameters parameters;
};

} // namespace Pyravin
