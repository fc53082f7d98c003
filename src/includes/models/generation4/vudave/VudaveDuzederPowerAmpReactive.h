#pragma once

#include "models/generation4/PowerAmpFilter.h"

namespace Pyravin
{

/**
    The power section's linear network, order 9, as two taps of one network: tap 0 from the master's
    input to the output valves' grid drive g with the feedback loop closed, tap 2 from g to the 8-ohm
    winding S.

    The network: the output pair at S as a Norton source gm / n per volt of g (gm 10.5 mS, n = 0.04) behind
    n^2 rp (rp 23 kohm), the loudspeaker Zs = Zn / Zd across S (R1 in series with R2 || L1, R3 || L2 || C1
    and R4 || L3); the 16-ohm tap T = 1.414 V(S), an ideal winding whose current reflects into S, 50 kohm
    from T to the feedback node X and 4.7 kohm from X to ground; presence (Rpres and 1 uF) and deep (Rdeep,
    1.3 H and 2.2 uF, a 94 Hz trap) from X to ground; the phase inverter, which X sees as a degree-2
    one-port driven by g (Foster form: 812956 ohm to 0.6918 V(g), 3.0055 Mohm + 44.53 pF to 0.0541 V(g),
    22.292 kohm + 0.526 pF to 1.0155 V(g)); the master node, fed through the source resistance plus
    220 kohm, with the selected master Rm to ground and the inverter's grid (1 Mohm leak) as its third
    connection.

    The polynomials are the network's nodal determinant and Cramer numerators, with the row of S
    multiplied by the loudspeaker's Zn and the row of X by the denominators of the inverter, presence and
    deep branches; they are exact, multilinear in the component values and free of division. The closed
    loop of tap 0 enters through its port polynomials at X (with the input shorted, and with g held by the
    master node), scaled by the master divider: the master acts on the level, not on the loop's poles.

    Parameters (0 to 1): 0 master select (master 2 from 0.5), 1 master 1, 2 master 2, 3 presence, 4 deep.
*/
class VudaveDuzederPowerAmpReactive : public PowerAmpFilter<double, 9, 5>
{
public:
    VudaveDuzederPowerAmpReactive(double sourceResistanceOhms, OutputTap::Value tap, float sampleRate);
    ~VudaveDuzederPowerAmpReactive() override = default;

    void onParameterValueChange() noexcept override;
    using PowerAmpFilter<double, 9, 5>::onParameterValueChange;

    /** The control-dependent resistances of the network (ohm). */
    struct Controls
    {
        double rpres; // presence pot and its series resistor
        double rdeep; // deep pot and its series resistor
        double rm;    // the selected master pot in parallel with 1 Mohm
    };
    Controls controls() const noexcept;
};

} // namespace Pyravin
