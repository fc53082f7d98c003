#pragma once

namespace Pyravin
{

/**
    Plate current of a triode as a function of its grid, cathode and plate voltages
    (Vg, Vk, Vp), with the partial derivatives a Newton solver's Jacobian needs.
    Implementations are immutable and shared read-only.
*/
class TriodePlateCurrentModel
{
public:
    virtual ~TriodePlateCurrentModel() = default;

    virtual const void* getParameters() const noexcept = 0;
    virtual double calculatePlateCurrent(double vg, double vk, double vp) const noexcept = 0;
    virtual double calculatePlateCurrent1stDerivativeByVp(double vg, double vk, double vp) const noexcept = 0;
    virtual double calculatePlateCurrent1stDerivativeByVg(double vg, double vk, double vp) const noexcept = 0;
    virtual double calculatePlateCurrent1stDerivativeByVk(double vg, double vk, double vp) const noexcept = 0;

    /** Writes Ip, dIp/dVg, dIp/dVk and dIp/dVp in this order. */
    virtual void calculatePlateCurrentAndDerivatives(double vg, double vk, double vp, double& current,
                                                     double& byVg, double& byVk,
                                                     double& byVp) const noexcept = 0;
};

} // namespace Pyravin
