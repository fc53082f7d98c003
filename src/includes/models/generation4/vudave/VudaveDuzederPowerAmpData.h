#pragma once

/*
    The power section's network (ohm, siemens, farad, henry). Output stage and feedback: the output pair
    seen at the 8-ohm winding, the 16-ohm tap, the feedback divider and the presence and deep branches.
    Phase inverter: its one-port at the feedback node X with the grid drive g driven, in Foster form
    (a resistor and two series RC branches, each returning to a fraction of the grid drive). Master
    coupling and closed loop: the polynomials of the loop with the inverter's input driven through the
    master, in the units of the inverter's one-port.
*/
namespace Pyravin::VudaveDuzederPowerAmpData
{

// Output stage at the 8-ohm winding S: a Norton source gm / n per volt of grid drive behind n^2 rp.
inline constexpr double outputTransconductance = 0.0105;
inline constexpr double outputPlateResistance = 23000.0;
inline constexpr double turnsRatio = 0.04;
// The 16-ohm tap T = tapRatio V(S), an ideal winding.
inline constexpr double tapRatio = 1.414;
inline constexpr double feedbackResistor = 50000.0; // T to X
inline constexpr double feedbackShunt = 4700.0;     // X to ground
inline constexpr double presenceCapacitor = 1e-6;   // in series with Rpres, X to ground
inline constexpr double deepInductor = 1.3;         // in series with Rdeep and deepCapacitor, X to ground
inline constexpr double deepCapacitor = 2.2e-6;
inline constexpr double masterInputResistor = 220000.0; // in series with the source, into the master node
inline constexpr double inverterGridLeak = 1e6;         // the inverter's input grid to ground

/** The inverter's one-port at X in Foster form: conductance 1/r0 to u0 V(g), r1 + c1 to u1 V(g), r2 + c2 to
    u2 V(g). Poles (X shorted) -7471.22 and -8.5285e7 rad/s, zeros -5877.43 and -2.8727e6 rad/s;
    Thevenin 0.691836 V(g) behind 812956 ohm at DC, 1.00001 V(g) behind 21541.5 ohm at high frequency. */
struct InverterPort
{
    double r0, u0, r1, c1, u1, r2, c2, u2;
};
inline constexpr InverterPort inverter{812955.6921465042,     0.6918365011018915,  3005486.961948586,
                                       4.453419944146753e-11, 0.05410497955099628, 22291.992917302887,
                                       5.25990481933689e-13,  1.01547601452854};

/** Scale of the network's polynomials per unit of the inverter's one-port. */
inline constexpr double networkScale = 9.889130609869355e+31;

/** The closed loop from the master node (tap 0), ascending powers of s. With the input shorted: the loop's
    admittance at X, num / den, and the grid drive per volt at X, drive / den, per unit of the master
    divider's determinant (Rm + Rser + Rm Rser / gridLeak). With the grid drive held at 0 by the master
    node: the admittance at X, heldNum / heldDen. */
struct LoopPort
{
    double den[3], num[3], drive[3];
    double heldDen[3], heldNum[3];
};
inline constexpr LoopPort loop{{2.622262743143587e+33, 1.9126487806353646e+28, 1.0944081299085128e+21},
                               {1.0863808040183774e+29, 1.3293689928629971e+23, 2.3017988235367616e+16},
                               {-5.987890052445772e+34, -2.048813705732905e+28, 5.985192054163711e+20},
                               {6.5342163304861005e+34, 9.380384851221847e+27, 1.5520059886391614e+20},
                               {6.059217024094846e+28, 1.146204159202148e+22, 7204716096174373.0}};

} // namespace Pyravin::VudaveDuzederPowerAmpData
