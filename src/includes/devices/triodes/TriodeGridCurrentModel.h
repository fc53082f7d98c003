#pragma once

namespace Pyravin
{

/**
    Grid current of a triode as a function of its grid, cathode and plate voltages
    (Vg, Vk, Vp), with its partial derivatives. Implementations are immutable and
    shared read-only.
*/
class TriodeGridCurrentModel
{
public:
    virtual ~TriodeGridCurrentModel() = default;

    virtual const void* getParameters() const noexcept = 0;
    virtual double calculateGridCurrent(double vg, double vk, double vp) const noexcept = 0;
    virtual double calculateGridCurrent1stDerivativeByVp(double vg, double vk, double vp) const noexcept = 0;
    virtual double calculateGridCurrent1stDerivativeByVg(double vg, double vk, double vp) const noexcept = 0;
    virtual double calculateGridCurrent1stDerivativeByVk(double vg, double vk, double vp) const noexcept = 0;

    /** Writes Ig, dIg/dVg, dIg/dVk and dIg/dVp in this order. */
    virtual void calculateGridCurrentAndDerivatives(double vg, double vk, double vp, double& current,
                                                    double& byVg, double& byVk,
                                                    double& byVp) const noexcept = 0;

    /**
        Solves the grid node fed from a source at v through the resistance r: on return
        v holds the grid voltage, and the result is the current (v_source - Vg) * g, g
        being the conductance the caller pairs with r.
    */
    virtual double calculateGridCurrentDirect(double& v, double vk, double r, double g) const noexcept = 0;
};

} // namespace Pyravin
