#pragma once

#include "devices/triodes/TriodeGridCurrentModel.h"

namespace Pyravin
{

struct QuadraticToLinearTriodeGridCurrentModelParameters
{
    double a;    // quadratic coefficient (A/V^2)
    double b;    // linear coefficient (A/V)
    double c;    // constant current (A)
    double knee; // V
};

/**
    Grid current that rises as a quadratic of Vgk from zero up to the knee and
    continues along the quadratic's tangent above it: continuous with a continuous
    slope, constant c at and below Vgk = 0. Needs no transcendental function.
*/
class QuadraticToLinearTriodeGridCurrentModel : public TriodeGridCurrentModel
{
public:
    explicit QuadraticToLinearTriodeGridCurrentModel(
        QuadraticToLinearTriodeGridCurrentModelParameters parameters) noexcept
        : parameters(parameters), slope(2.0 * parameters.a * parameters.knee + parameters.b),
          kneeCurrent(parameters.a * parameters.knee * parameters.knee + parameters.b * parameters.knee +
                      parameters.c)
    {
    }

    const void* getParameters() const noexcept override { return &parameters; }
    const QuadraticToLinearTriodeGridCurrentModelParameters& getRecord() const noexcept { return parameters; }

    double calculateGridCurrent(double vg, double vk, double vp) const noexcept override;
    double calculateGridCurrent1stDerivativeByVp(double vg, double vk, double vp) const noexcept override;
    double calculateGridCurrent1stDerivativeByVg(double vg, double vk, double vp) const noexcept override;
    double calculateGridCurrent1stDerivativeByVk(double vg, double vk, double vp) const noexcept override;
    void calculateGridCurrentAndDerivatives(double vg, double vk, double vp, double& current, double& byVg,
                                            double& byVk, double& byVp) const noexcept override;

    /** Exact solve of the grid node in the region of the law where the solution lies. */
    double calculateGridCurrentDirect(double& v, double vk, double r, double g) const noexcept override;

private:
    double slopeAt(double vgk) const noexcept;

    QuadraticToLinearTriodeGridCurrentModelParameters parameters;
    double slope;       // of the quadratic at the knee (A/V)
    double kneeCurrent; // value of the quadratic at the knee (A)
};

} // namespace Pyravin
