#pragma once

namespace Pyravin
{

/** A resistance that stands for an open branch (ohm): the solver takes anything above 100 Mohm as no
    conductance at all. */
inline constexpr double openResistor = 999000000.0;

/** The components of one dual-triode stage of the JCM800 preamp solver (V, ohm, F). */
struct MarshallJCM800HotModV2StageComponents
{
    double vb1;  ///< supply of the first triode
    double rp1;  ///< plate load, vb1 to vp1
    double rk1;  ///< cathode resistor, vk1 to ground
    double cp1;  ///< across rp1
    double cgp1; ///< grid to plate, input to vp1
    double ck1;  ///< cathode bypass, vk1 to ground
    double cc1;  ///< coupling, vp1 to vo1
    double rc1;  ///< across cc1
    double rs1;  ///< series, vo1 to vn1
    double rs2;  ///< series, vn1 to vn2
    double rsh;  ///< shunt, vn2 to ground
    double rg2;  ///< grid resistor, vg2 to ground
    double cs1;  ///< across rs1
    double cs2;  ///< across rs2
    double rst2; ///< grid stopper, vn2 to vg2
    double vb2;  ///< supply of the second triode
    double rp2;  ///< plate load, vb2 to vp2
    double rk2;  ///< cathode resistor, vk2 to ground
    double cp2;  ///< across rp2
    double cgp2; ///< grid to plate, vg2 to vp2
    double ck2;  ///< cathode capacitor, vk2 to vlk2
    double rlk2; ///< in series with ck2, vlk2 to ground
    double cc2;  ///< output coupling, vp2 to vo2
    double rl2;  ///< output load, vo2 to ground
};

/** Node voltages of one stage (V). The solver numbers its nodes in this order. */
struct MarshallJCM800HotModV2StageVoltages
{
    double vp1, vk1, vo1, vn1, vn2, vg2, vp2, vk2, vlk2, vo2;

    static constexpr int numNodes = 10;

    /** The voltage of a node by its solver number. */
    double operator[](int node) const noexcept { return this->*fields[node]; }
    double& operator[](int node) noexcept { return this->*fields[node]; }

private:
    using Field = double MarshallJCM800HotModV2StageVoltages::*;
    static constexpr Field fields[numNodes] = {
        &MarshallJCM800HotModV2StageVoltages::vp1,  &MarshallJCM800HotModV2StageVoltages::vk1,
        &MarshallJCM800HotModV2StageVoltages::vo1,  &MarshallJCM800HotModV2StageVoltages::vn1,
        &MarshallJCM800HotModV2StageVoltages::vn2,  &MarshallJCM800HotModV2StageVoltages::vg2,
        &MarshallJCM800HotModV2StageVoltages::vp2,  &MarshallJCM800HotModV2StageVoltages::vk2,
        &MarshallJCM800HotModV2StageVoltages::vlk2, &MarshallJCM800HotModV2StageVoltages::vo2};
};

} // namespace Pyravin
