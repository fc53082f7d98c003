#pragma once

namespace Pyravin
{

/** Control-grid current of a pentode as a function of (Vg, Vk, Vs, Vp), with its partial derivatives. */
class PentodeGridCurrentModel
{
public:
    virtual ~PentodeGridCurrentModel() = default;

    /** Kept for the shape of the valve interfaces; a grid model has nothing to report. */
    virtual void getParameters() const noexcept {}
    virtual double calculateGridCurrent(double vg, double vk, double vs, double vp) const noexcept = 0;
    virtual double calculateGridCurrent1stDerivativeByVp(double vg, double vk, double vs,
                                                         double vp) const noexcept = 0;
    virtual double calculateGridCurrent1stDerivativeByVs(double vg, double vk, double vs,
                                                         double vp) const noexcept = 0;
    virtual double calculateGridCurrent1stDerivativeByVg(double vg, double vk, double vs,
                                                         double vp) const noexcept = 0;
    virtual double calculateGridCurrent1stDerivativeByVk(double vg, double vk, double vs,
                                                         double vp) const noexcept = 0;

    /** Takes (Vg, Vk, Vs, Vp); writes Ig, dIg/dVg, dIg/dVk, dIg/dVs, dIg/dVp. */
    virtual void calculateGridCurrentAndDerivatives(double vg, double vk, double vs, double vp,
                                                    double& current, double& byVg, double& byVk, double& byVs,
                                                    double& byVp) const noexcept
    {
        current = calculateGridCurrent(vg, vk, vs, vp);
        byVg = calculateGridCurrent1stDerivativeByVg(vg, vk, vs, vp);
        byVk = calculateGridCurrent1stDerivativeByVk(vg, vk, vs, vp);
        byVs = calculateGridCurrent1stDerivativeByVs(vg, vk, vs, vp);
        byVp = calculateGridCurrent1stDerivativeByVp(vg, vk, vs, vp);
    }
};

} // namespace Pyravin
