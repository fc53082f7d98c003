#pragma once

namespace Pyravin
{

/** Plate current of a pentode as a function of (Vg, Vk, Vs, Vp), with its partial derivatives. */
class PentodePlateCurrentModel
{
public:
    virtual ~PentodePlateCurrentModel() = default;

    /** The amplification factor mu, which the pentode stages read for their small-signal figures. */
    virtual double getParameters() const noexcept = 0;
    virtual double calculatePlateCurrent(double vg, double vk, double vs, double vp) const noexcept = 0;
    virtual double calculatePlateCurrent1stDerivativeByVp(double vg, double vk, double vs,
                                                          double vp) const noexcept = 0;
    virtual double calculatePlateCurrent1stDerivativeByVs(double vg, double vk, double vs,
                                                          double vp) const noexcept = 0;
    virtual double calculatePlateCurrent1stDerivativeByVg(double vg, double vk, double vs,
                                                          double vp) const noexcept = 0;
    virtual double calculatePlateCurrent1stDerivativeByVk(double vg, double vk, double vs,
                                                          double vp) const noexcept = 0;

    /** Takes (Vg, Vk, Vp, Vs); writes Ip, dIp/dVg, dIp/dVk, dIp/dVp, dIp/dVs. */
    virtual void calculatePlateCurrentAndDerivatives(double vg, double vk, double vp, double vs,
                                                     double& current, double& byVg, double& byVk,
                                                     double& byVp, double& byVs) const noexcept
    {
        current = calculatePlateCurrent(vg, vk, vs, vp);
        byVg = calculatePlateCurrent1stDerivativeByVg(vg, vk, vs, vp);
        byVk = calculatePlateCurrent1stDerivativeByVk(vg, vk, vs, vp);
        byVp = calculatePlateCurrent1stDerivativeByVp(vg, vk, vs, vp);
        byVs = calculatePlateCurrent1stDerivativeByVs(vg, vk, vs, vp);
    }
};

} // namespace Pyravin
