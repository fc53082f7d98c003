#pragma once

namespace Pyravin
{

/** Screen-grid current of a pentode as a function of (Vg, Vk, Vs, Vp), with its partial derivatives. */
class PentodeScreenCurrentModel
{
public:
    virtual ~PentodeScreenCurrentModel() = default;

    /** Kept for the shape of the valve interfaces; a screen model has nothing to report. */
    virtual void getParameters() const noexcept {}
    virtual double calculateScreenCurrent(double vg, double vk, double vs, double vp) const noexcept = 0;
    virtual double calculateScreenCurrent1stDerivativeByVp(double vg, double vk, double vs,
                                                           double vp) const noexcept = 0;
    virtual double calculateScreenCurrent1stDerivativeByVs(double vg, double vk, double vs,
                                                           double vp) const noexcept = 0;
    virtual double calculateScreenCurrent1stDerivativeByVk(double vg, double vk, double vs,
                                                           double vp) const noexcept = 0;
    virtual double calculateScreenCurrent1stDerivativeByVg(double vg, double vk, double vs,
                                                           double vp) const noexcept = 0;

    /** Takes (Vg, Vk, Vs, Vp); writes Is, dIs/dVg, dIs/dVk, dIs/dVs, dIs/dVp. */
    virtual void calculateScreenCurrentAndDerivatives(double vg, double vk, double vs, double vp,
                                                      double& current, double& byVg, double& byVk,
                                                      double& byVs, double& byVp) const noexcept
    {
        current = calculateScreenCurrent(vg, vk, vs, vp);
        byVg = calculateScreenCurrent1stDerivativeByVg(vg, vk, vs, vp);
        byVk = calculateScreenCurrent1stDerivativeByVk(vg, vk, vs, vp);
        byVs = calculateScreenCurrent1stDerivativeByVs(vg, vk, vs, vp);
        byVp = calculateScreenCurrent1stDerivativeByVp(vg, vk, vs, vp);
    }
};

} // namespace Pyravin
