#pragma once

#include "devices/diodes/ShockleyDiodeCurrentModelParameters.h"

namespace Pyravin
{

/**
    A pair of antiparallel diodes in its symmetric (one diode each way) and
    asymmetric (one forward, two in series backward) arrangements. Each operation
    writes I (from Vo to Vi), dI/dVi and dI/dVo.
*/
class AntiparallelDiodesCurrentModel
{
public:
    virtual ~AntiparallelDiodesCurrentModel() = default;

    virtual const ShockleyDiodeCurrentModelParameters* getParameters() const noexcept = 0;
    virtual void calculateSymmetricCurrentAndDerivatives(double vi, double vo, double& current, double& byVi,
                                                         double& byVo) const noexcept = 0;
    virtual void calculateAsymmetricCurrentAndDerivatives(double vi, double vo, double& current, double& byVi,
                                                          double& byVo) const noexcept = 0;
};

} // namespace Pyravin
