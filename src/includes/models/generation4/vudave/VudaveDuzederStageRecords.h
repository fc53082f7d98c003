#pragma once

namespace Pyravin
{

/**
    The components of the Vudave Duzeder channel 1 preamp (V, ohm, F): V1 and V2 as gain stages, the
    network between them that holds the volume resistor, and V3 as a cathode follower on V2's plate. A
    capacitor's current is counted from its first node to its second.
*/
struct VudaveDuzederCh1Components
{
    double vb1;  ///< supply of V1's plate resistor
    double vb2;  ///< supply of V2's plate resistor
    double vb3;  ///< supply at V3's plate
    double rp1;  ///< plate resistor, vb1 to node 0 (V1's plate)
    double cp1;  ///< ground to node 0
    double cgp1; ///< grid to plate of V1, input to node 0
    double cc1;  ///< coupling, node 0 to node 2
    double rk1;  ///< cathode resistor, node 1 to ground
    double ck1;  ///< cathode bypass, node 1 to ground
    double r2;   ///< node 2 to ground
    double r23;  ///< node 2 to node 3
    double c25;  ///< node 2 to node 5
    double c23;  ///< across r23
    double r3;   ///< node 3 to ground
    double r43;  ///< node 4 to node 3
    double c34;  ///< across r43
    double r45;  ///< node 4 to node 5
    double c45;  ///< across r45
    double r56;  ///< node 5 to node 6 (into V2's grid)
    double rv;   ///< volume resistor, node 5 to ground
    double cgp2; ///< grid to plate of V2, node 6 to node 7
    double rp2;  ///< plate resistor, vb2 to node 7 (V2's plate, V3's grid)
    double cp2;  ///< ground to node 7
    double rk2;  ///< cathode resistor, node 8 to ground
    double ck2;  ///< cathode bypass, node 8 to ground
    double rk3;  ///< cathode resistor, node 9 (V3's cathode) to ground
    double cc3;  ///< output coupling, node 9 to node 10
    double rl3;  ///< load, node 10 to ground
};

/**
    One dual-triode stage of the Vudave Duzeder channel 2 preamp (V, ohm, F): triode A with its plate and
    cathode networks, its coupling into a three-section ladder (nodes 2 to 5), and triode B behind the
    ladder with its plate, cathode and output networks. An open branch is 999 Mohm, a link 1 ohm, an absent
    capacitor 0 F. A capacitor's current is counted from its first node to its second.
*/
struct VudaveDuzederCh2StageComponents
{
    double vba;  ///< supply of triode A
    double rpa;  ///< plate resistor, vba to node 0 (plate A)
    double rka;  ///< cathode resistor, node 1 (cathode A) to ground
    double cpa;  ///< ground to node 0
    double cgpa; ///< grid to plate of A, input to node 0
    double cka;  ///< cathode bypass, node 1 to ground
    double cca;  ///< coupling, node 0 to node 2
    double rca;  ///< across cca
    double r2;   ///< node 2 to ground
    double r23;  ///< node 2 to node 3
    double r43;  ///< node 4 to node 3
    double r45;  ///< node 4 to node 5
    double rgb;  ///< grid resistor, node 6 (grid B) to ground
    double r3;   ///< node 3 to ground
    double r56;  ///< node 5 to node 6
    double c23;  ///< across r23
    double c34;  ///< across r43
    double c45;  ///< across r45
    double c25;  ///< node 2 to node 5, across the ladder
    double vbb;  ///< supply of triode B
    double rpb;  ///< plate resistor, node 7 (plate B) to vbb
    double rkb;  ///< cathode resistor, node 8 (cathode B) to ground
    double cpb;  ///< ground to node 7
    double cgpb; ///< grid to plate of B, node 6 to node 7
    double ckb;  ///< cathode capacitor, node 8 to node 9
    double r9;   ///< node 9 to ground, in series with ckb
    double ccb;  ///< output coupling, node 7 to node 10
    double rlb;  ///< load, node 10 to ground
};

/**
    One dual-triode stage of the Vudave Duzeder channel 3 preamp (V, ohm, F): triode A, its coupling into a
    resistive divider (node 3) before triode B's grid, and triode B with its plate, cathode and output
    networks. Open, link and absent values as for channel 2.
*/
struct VudaveDuzederCh3StageComponents
{
    double vba;  ///< supply of triode A
    double rpa;  ///< plate resistor, node 0 (plate A) to vba
    double rka;  ///< cathode resistor, node 1 (cathode A) to ground
    double cpa;  ///< ground to node 0
    double cgpa; ///< grid to plate of A, input to node 0
    double cka;  ///< cathode bypass, node 1 to ground
    double cca;  ///< coupling, node 0 to node 2
    double rca;  ///< across cca
    double r2;   ///< node 2 to ground
    double r23;  ///< node 2 to node 3
    double r3;   ///< node 3 to ground
    double r43;  ///< node 4 (grid B) to node 3
    double rgb;  ///< grid resistor, node 4 to ground
    double vbb;  ///< supply of triode B
    double rpb;  ///< plate resistor, node 5 (plate B) to vbb
    double rkb;  ///< cathode resistor, node 6 (cathode B) to ground
    double cpb;  ///< ground to node 5
    double cgpb; ///< grid to plate of B, node 4 to node 5
    double ckb;  ///< cathode capacitor, node 6 to node 7
    double r7;   ///< node 7 to ground, in series with ckb
    double ccb;  ///< output coupling, node 5 to node 8
    double rlb;  ///< load, node 8 to ground
};

} // namespace Pyravin
