#pragma once

#include "devices/triodes/TriodePlateCurrentModel.h"

namespace Pyravin
{

struct PyravinTriodePlateCurrentModelParameters
{
    double mu;             // coefficient of Vgk
    double perveanceSlope; // coefficient of Vgk in the perveance
    double plateKnee;      // V
    double perveance;      // perveance at Vgk = 0
    double offset;         // V
    double muQuadratic;    // coefficient of Vgk^2
};

/**
    The framework's own plate-current model: a three-halves power law in the
    effective voltage q = muQuadratic * Vgk^2 + mu * Vgk + offset + Vpk, with a
    perveance linear in Vgk and a plate knee,
    Ip = Vpk / (Vpk + plateKnee) * q^(3/2) * (perveanceSlope * Vgk + perveance).
    Needs one square root and no transcendental function.
*/
class PyravinTriodePlateCurrentModel : public TriodePlateCurrentModel
{
public:
    explicit PyravinTriodePlateCurrentModel(PyravinTriodePlateCurrentModelParameters parameters) noexcept
        : parameters(parameters)
    {
    }

    const void* getParameters() const noexcept override { return &parameters; }
    const PyravinTriodePlateCurrentModelParameters& getRecord() const noexcept { return parameters; }

    double calculatePlateCurrent(double vg, double vk, double vp) const noexcept override;
    double calculatePlateCurrent1stDerivativeByVp(double vg, double vk, double vp) const noexcept override;
    double calculatePlateCurrent1stDerivativeByVg(double vg, double vk, double vp) const noexcept override;
    double calculatePlateCurrent1stDerivativeByVk(double vg, double vk, double vp) const noexcept override;

    /** Writes zeros also where the current comes out negative (Vpk < 0 with q > 0). */
    void calculatePlateCurrentAndDerivatives(double vg, double vk, double vp, double& current, double& byVg,
                                             double& byVk, double& byVp) const noexcept override;

private:
    PyravinTriodePlateCurrentModelParameters parameters;
};

} // namespace Pyravin
