/*
 * Serves both diode arrangements by holding one model of each and handing their stored constants
 * to the shared ShockleyDiodePairs functions. Both members are built from the same record, so
 * either could answer for the parameters.
 */
#pragma once

#include "devices/diodes/AntiparallelDiodesCurrentModel.h"
#include "devices/diodes/ShockleyAsymmetricAntiparallelDiodesCurrentModel.h"
#include "devices/diodes/ShockleySymmetricAntiparallelDiodesCurrentModel.h"

namespace Pyravin
{

/** Shockley diode pairs in both arrangements, built from one parameter record. */
class ShockleyAntiparallelDiodesCurrentModel : public AntiparallelDiodesCurrentModel
{
public:
    explicit ShockleyAntiparallelDiodesCurrentModel(ShockleyDiodeCurrentModelParameters parameters) noexcept
        : symmetric(parameters), asymmetric(parameters)
    {
    }

    const ShockleyDiodeCurrentModelParameters* getParameters() const noexcept override
    {
        // The pointer leads into this object and is valid only while the object lives.
        return symmetric.getParameters();
    }

    void calculateSymmetricCurrentAndDerivatives(double vi, double vo, double& current, double& byVi,
                                                 double& byVo) const noexcept override
    {
        // Calls the shared function directly, with the same arithmetic as the member's own
        // combined method but without its virtual call.
        ShockleyDiodePairs::symmetric(*symmetric.getParameters(), vi, vo, current, byVi, byVo);
    }

    void calculateAsymmetricCurrentAndDerivatives(double vi, double vo, double& current, double& byVi,
                                                  double& byVo) const noexcept override
    {
        // The two derived constants were computed once when the member was built, so no call has
        // to repeat the products.
        ShockleyDiodePairs::asymmetric(*asymmetric.getParameters(), asymmetric.getHalfThermalFactor(),
                                       asymmetric.getThreeHalvesConductance(), vi, vo, current, byVi, byVo);
    }

private:
    ShockleySymmetricAntiparallelDiodesCurrentModel symmetric;
    ShockleyAsymmetricAntiparallelDiodesCurrentModel asymmetric;
};

} // namespace Pyravin
