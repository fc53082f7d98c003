#pragma once

#include "models/generation4/PowerAmpFilter.h"

namespace Pyravin
{

/**
    The power section's linear network around the 6L6GC pair, order 10, as two taps of one network:
    tap 0 from the effects-loop output to the output valves' grid drive, tap 2 from the grid drive to
    the loudspeaker (the secondary).

    The network: the source resistance into the input node (1 Mohm to ground); the master pot (Rmb
    from the input to its wiper w, Rma from w to ground); a long-tailed pair phase inverter in its
    small-signal model (both triodes gm 2.49 mA/V, rp 56.4 kohm): the first triode's grid behind a
    32.4 kohm grid stopper from w, its plate the grid drive g (488 kohm load), the second triode's grid
    at signal ground (10 Mohm plate load), the joined cathodes over 716 ohm of bias and a 19.6 kohm tail
    to the feedback node X, the first grid's leak (399 kohm, from w) returning to the foot of the bias
    resistor; the Miller capacitance (2.34 pF) from the grid to g, and 5.85 pF from w to the cathodes,
    ahead of the stopper; the output valves as a current source RX / n per volt of drive (n = 0.04) into
    the secondary behind n^2 RP, loaded by the loudspeaker (R1 in series with R2 || L1, R3 || L2 || C1
    and R4 || L3); the feedback divider, 8.38 kohm from the secondary to X and 7.00 kohm from X to
    ground; "Sharp" (Rsh from X to a 1 uF capacitor to ground, bridged by Csharp in series with 470 ohm)
    and "Rumble" (Rru, 0.602 H and 3.30 uF in series from X to ground). The fixed values were fitted to
    the amplifier's measured responses.

    The polynomials are exact for this network: Cramer's rule on its nodal matrix (the input node and the
    bias node, which carry no capacitance, folded in exactly), with the rows of X and of the secondary
    multiplied by the denominators of the rumble branch and of the loudspeaker impedance, evaluated
    as polynomial determinants (no symbolic expansion, no allocation) on the thread that changes the
    control. Both taps invert as wired (the drive is taken at the plate that follows the wiper
    inverted, and the output stage inverts once more); the sign is taken out of each. Above "Sharp"
    0.9 the numerator is scaled by 1 - (S - 0.9).

    Parameters (0 to 1): 0 "Master Select", 1 "Master 1", 2 "Master 2", 3 "Sharp", 4 "Rumble",
    5 "SharpCap" (10 nF, 1 pF, 22 nF).
*/
class DidurarivOvizudAvurazoroPowerAmpReactive : public PowerAmpFilter<double, 10, 6>
{
public:
    /** The network divides by the source resistance: 0 (an ideal voltage source), a negative value or NaN
        is held to this smallest resistance. */
    static constexpr double minimumSourceResistance = 1.0e-3; // ohm

    DidurarivOvizudAvurazoroPowerAmpReactive(double sourceResistanceOhms, OutputTap::Value tap,
                                             float sampleRate);

    void onParameterValueChange() noexcept override;

    /** The control-dependent quantities of the network. */
    struct Controls
    {
        double rma, rmb, rsh, rru, csharp, numeratorGain;
    };
    Controls controls() const noexcept;

private:
    struct Polynomials
    {
        double numerator[13];
        double denominator[13];
    };
    void computeTap(Polynomials& result) const noexcept;
};

} // namespace Pyravin
