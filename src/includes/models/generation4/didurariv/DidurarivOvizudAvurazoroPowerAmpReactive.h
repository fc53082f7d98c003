#pragma once

#include "models/generation4/PowerAmpFilter.h"

namespace Pyravin
{

/**
    The power section's linear network around the 6L6GC pair, order 10, as two taps of one network:
    tap 0 from the effects-loop output to the output valves' grid drive, tap 2 from the grid drive to
    the loudspeaker (the secondary).

    The network: the source resistance into the input node x (about 780 kohm to ground); the master
    pot (Rmb from x to its wiper w, Rma from w to ground); the phase inverter as a transconductance
    from w against the feedback node X into the grid-drive node g, with its load, its grid-to-feedback
    resistance and its Miller capacitance from w to g, and 2 pF from g to ground (the drive node's own
    capacitance: without it the Miller path closes a positive loop that the stand-in's ideal
    transconductance keeps above unity up to some MHz, a right-half-plane pole); the output valves driving the
   secondary as a current source RX / n times the grid drive (n = 0.04) behind n^2 RP, loaded by the
   loudspeaker (R1 in series with R2 || L1, R3 || L2 || C1 and R4 || L3); the feedback divider from the
   secondary to X; "Sharp" (Rsh from X to a 1 uF capacitor to ground, bridged by Csharp in series with 470
   ohm) and "Rumble" (Rru, 0.617 H and 3.2 uF in series from X to ground). The component values of the phase
   inverter, input shunt and feedback were fitted to the amplifier's measured responses.

    The polynomials are exact for this network: Cramer's rule on its nodal matrix, with the rows of
    X and of the secondary multiplied by the denominators of the rumble branch and of the loudspeaker
    impedance, evaluated as polynomial determinants (no symbolic expansion, no allocation). The network
    has nine reactances, so the s^10 coefficients are 0. With the valves' current entering the secondary
    in phase with the drive the feedback is negative and neither tap inverts. Above "Sharp" 0.9 the numerator
   is scaled by 1 - (S - 0.9).

    Parameters (0 to 1): 0 "Master Select", 1 "Master 1", 2 "Master 2", 3 "Sharp", 4 "Rumble",
    5 "SharpCap" (10 nF, 1 pF, 22 nF).
*/
class DidurarivOvizudAvurazoroPowerAmpReactive : public PowerAmpFilter<double, 10, 6>
{
public:
    DidurarivOvizudAvurazoroPowerAmpReactive(double sourceResistanceOhms, OutputTap::Value tap,
                                             float sampleRate);

    void onParameterValueChange() noexcept override;

    /** The control-dependent quantities of the network. */
    struct Controls
    {
        double rma, rmb, rsh, rru, csharp, numeratorGain;
    };
    Controls controls() const noexcept;
};

} // namespace Pyravin
