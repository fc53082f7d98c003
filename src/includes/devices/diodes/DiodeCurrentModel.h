#pragma once

#include "devices/diodes/ShockleyDiodeCurrentModelParameters.h"

namespace Pyravin
{

/**
    Current through a diode network from its output-side terminal Vo to its
    input-side terminal Vi, with its derivatives. Implementations are immutable.
*/
class DiodeCurrentModel
{
public:
    virtual ~DiodeCurrentModel() = default;

    virtual const ShockleyDiodeCurrentModelParameters* getParameters() const noexcept = 0;
    virtual double calculateCurrent(double vi, double vo) const noexcept = 0;
    virtual double calculateCurrent1stDerivativeByVi(double vi, double vo) const noexcept = 0;
    virtual double calculateCurrent1stDerivativeByVo(double vi, double vo) const noexcept = 0;

    /** Writes I, dI/dVi and dI/dVo in this order. */
    virtual void calculateCurrentAndDerivatives(double vi, double vo, double& current, double& byVi,
                                                double& byVo) const noexcept = 0;
};

} // namespace Pyravin
