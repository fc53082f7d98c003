#pragma once

#include "devices/SpeakerReactiveLoad.h"
#include "devices/stages/PushPullPentodeCoupledStagesComponents.h"
#include "devices/triodes/QuadraticToLinearTriodeGridCurrentModel.h"
#include "devices/triodes/VectorizedPyravinTriodePlateCurrentModelV2.h"
#include "devices/triodes/VectorizedTriodeModel.h"
#include "models/generation4/OutputValveCurves.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2StageRecords.h"

namespace Pyravin
{

/**
    Circuit data of the Marshall JCM800 with the Hot Mod V2 modification: the preamp
    stages the four-lane solver runs, the triode curves they use, the idle points, the
    output stage, the EL34 curve anchors, and the fixed values of the input network, the
    tone stack and the power-amp network. Everything here is constant.
*/
namespace MarshallJCM800HotModV2TriodeModels
{

/**
    The preamp's four dual-triode stages (V, ohm, F). An open branch is openResistor, a link 1 ohm,
    an absent capacitor 0 F. Consecutive stages share a valve: vb2 to ck2 of one stage are vb1 to
    ck1 of the next.
*/
inline constexpr MarshallJCM800HotModV2StageComponents dualStageComponents[4] = {
    {.vb1 = 334.0,
     .rp1 = 100000.0,
     .rk1 = 2700.0,
     .cp1 = 1.2e-10,
     .cgp1 = 2.4e-12,
     .ck1 = 6.800000000000001e-07,
     .cc1 = 2.2000000000000002e-08,
     .rc1 = openResistor,
     .rs1 = 470000.0,
     .rs2 = 900000.0,
     .rsh = 100000.0,
     .rg2 = openResistor,
     .cs1 = 4.7e-10,
     .cs2 = 1e-09,
     .rst2 = 1.0,
     .vb2 = 334.0,
     .rp2 = 100000.0,
     .rk2 = 10000.0,
     .cp2 = 1.2e-10,
     .cgp2 = 2.4e-12,
     .ck2 = 0.0,
     .rlk2 = 1.0,
     .cc2 = 2.2000000000000002e-08,
     .rl2 = 940000.0},
    {.vb1 = 334.0,
     .rp1 = 100000.0,
     .rk1 = 10000.0,
     .cp1 = 1.2e-10,
     .cgp1 = 2.4e-12,
     .ck1 = 0.0,
     .cc1 = 2.2000000000000002e-08,
     .rc1 = openResistor,
     .rs1 = 1.0,
     .rs2 = 470000.0,
     .rsh = 470000.0,
     .rg2 = openResistor,
     .cs1 = 0.0,
     .cs2 = 4.7e-10,
     .rst2 = 1.0,
     .vb2 = 348.0,
     .rp2 = 100000.0,
     .rk2 = 820.0,
     .cp2 = 1e-09,
     .cgp2 = 2.4e-12,
     .ck2 = 0.0,
     .rlk2 = 1.0,
     .cc2 = 2.2000000000000003e-09,
     .rl2 = 268000.0},
    {.vb1 = 348.0,
     .rp1 = 100000.0,
     .rk1 = 820.0,
     .cp1 = 1e-09,
     .cgp1 = 2.4e-12,
     .ck1 = 0.0,
     .cc1 = 2.2000000000000003e-09,
     .rc1 = openResistor,
     .rs1 = 1.0,
     .rs2 = 1.0,
     .rsh = 330000.0,
     .rg2 = 1100000.0,
     .cs1 = 0.0,
     .cs2 = 0.0,
     .rst2 = 330000.0,
     .vb2 = 348.0,
     .rp2 = 100000.0,
     .rk2 = 2700.0,
     .cp2 = 1.2e-10,
     .cgp2 = 2.4e-12,
     .ck2 = 0.0,
     .rlk2 = 1.0,
     .cc2 = 2.2000000000000002e-08,
     .rl2 = openResistor},
    {.vb1 = 348.0,
     .rp1 = 100000.0,
     .rk1 = 2700.0,
     .cp1 = 1.2e-10,
     .cgp1 = 2.4e-12,
     .ck1 = 0.0,
     .cc1 = 0.0,
     .rc1 = 1.0,
     .rs1 = 1.0,
     .rs2 = 1.0,
     .rsh = openResistor,
     .rg2 = openResistor,
     .cs1 = 0.0,
     .cs2 = 0.0,
     .rst2 = 1.0,
     .vb2 = 348.0,
     .rp2 = 1.0,
     .rk2 = 100000.0,
     .cp2 = 0.0,
     .cgp2 = 2.4e-12,
     .ck2 = 2.2e-07,
     .rlk2 = 50000.0,
     .cc2 = 2.2000000000000002e-08,
     .rl2 = openResistor}};

/** Plate current of every preamp triode: mu, perveance slope, plate knee (V), perveance, offset (V). */
inline constexpr PyravinTriodePlateCurrentModelV2Parameters plateCurrentParameters = {
    79.334984, 2.202666576e-07, 0.42, 1.6743249000000001e-06, 14.645};

/** Grid current of every preamp triode: quadratic (A/V^2), linear (A/V), constant (A), knee (V). */
inline constexpr QuadraticToLinearTriodeGridCurrentModelParameters gridCurrentParameters = {
    0.0002152147111422227, 0.0, 0.0, 5.0};

/** Small-signal record the model pairs carry: plate resistance (ohm) and three capacitances (F). */
inline constexpr TriodeComponents triodeComponents = {.plateResistance = 62500.0,
                                                      .gridCathodeCapacitance = 2.3e-12,
                                                      .gridPlateCapacitance = 2.4e-12,
                                                      .plateCathodeCapacitance = 9e-13};

} // namespace MarshallJCM800HotModV2TriodeModels

namespace MarshallJCM800HotModV2Data
{

/** Idle operating point of each preamp stage (V). */
inline constexpr MarshallJCM800HotModV2StageVoltages idlePoints[4] = {{.vp1 = 249.41308678134956,
                                                                       .vk1 = 2.28384665690341,
                                                                       .vo1 = 1.311019e-13,
                                                                       .vn1 = 8.858722e-14,
                                                                       .vn2 = 7.338589e-15,
                                                                       .vg2 = -6.105977e-15,
                                                                       .vp2 = 300.90846467267335,
                                                                       .vk2 = 3.309153532732655,
                                                                       .vlk2 = 0.0,
                                                                       .vo2 = 9.377983e-11},
                                                                      {.vp1 = 300.90846467267363,
                                                                       .vk1 = 3.309153532732681,
                                                                       .vo1 = -3.142019e-12,
                                                                       .vn1 = -3.141793e-12,
                                                                       .vn2 = -1.566634e-12,
                                                                       .vg2 = -1.566411e-12,
                                                                       .vp2 = 193.86993145004283,
                                                                       .vk2 = 1.263866562109656,
                                                                       .vlk2 = 0.0,
                                                                       .vo2 = -2.54144e-13},
                                                                      {.vp1 = 193.8699314500427,
                                                                       .vk1 = 1.263866562109652,
                                                                       .vo1 = 4.002535e-13,
                                                                       .vn1 = 4.002519e-13,
                                                                       .vn2 = 4.002503e-13,
                                                                       .vg2 = 2.688504e-13,
                                                                       .vp2 = 259.98429368224487,
                                                                       .vk2 = 2.376424070579418,
                                                                       .vlk2 = 0.0,
                                                                       .vo2 = 26.554547532516743},
                                                                      {.vp1 = 258.37357828083896,
                                                                       .vk1 = 2.362346883788146,
                                                                       .vo1 = 258.37355695991204,
                                                                       .vn1 = 258.3735356389851,
                                                                       .vn2 = 258.37351431805814,
                                                                       .vg2 = 258.3734929971312,
                                                                       .vp2 = 347.9974407335065,
                                                                       .vk2 = 258.05874203689046,
                                                                       .vlk2 = 2.355497e-9,
                                                                       .vo2 = -4.297636751217681}};

/** Idle voltage of the cathode follower's cathode, which drives the tone stack (V). */
inline constexpr double idleOutputVoltage = 258.05874203689046;

/**
    One EL34 output stage: plate and screen supply (V), grid, screen and plate-load
    resistors, cathode resistor (ohm), AC plate and cathode loads (ohm, 1e50: none), Miller
    capacitance (F), two values the stage carries without using. Push and pull alike.
*/
inline constexpr PentodeStageComponents outputStageComponents = {.plateSupply = 468,
                                                                 .screenSupply = 467,
                                                                 .gridResistor = 5600,
                                                                 .screenResistor = 1000,
                                                                 .plateLoad = 2500,
                                                                 .cathodeResistor = 1,
                                                                 .acPlateLoad = 1e50,
                                                                 .acCathodeLoad = 1e50,
                                                                 .millerCapacitance = 0,
                                                                 .spare1 = 0,
                                                                 .spare2 = 0};
inline constexpr PushPullPentodeCoupledStagesComponents pushPullComponents = {outputStageComponents,
                                                                              outputStageComponents};
inline constexpr double outputStageBias = -36.0;      // V at the output grids
inline constexpr double outputStageImbalance = -1.06; // pull drive per volt of push drive
inline constexpr double outputStageDriveGain = 0.15;  // grid-drive network to output grids

/** Rows every EL34 transfer curve must pass through exactly. */
struct CurveAnchor
{
    const char* name;
    int points;
    double firstX;
    double lastX;
    double yAtFirst;
    bool hasRowAtBias; // a row at x = -36 V is given
    double yAtBias;
    double yAtZero;
    double yAtLast;
};

/** The curves in the order of the shared output-valve curves. */
using CurveIndex = OutputValveCurves::CurveIndex;
using enum OutputValveCurves::CurveIndex;

inline constexpr CurveAnchor curveAnchors[numCurves] = {
    {"el34_grid_current_push", 2880, -1.9, 286.0, 0.0, false, 0.0, 6.474924e-07, 0.0407313946278485},
    {"el34_grid_current_pull", 2443, -2.2, 242.0, 0.0, false, 0.0, 1.048779297286e-06, 0.032369745611523754},
    {"el34_screen_current_push", 5011, -215.0, 286.0, 0.0, true, 0.0022314833313463395, 0.03566755049913309,
     0.11525557442660335},
    {"el34_screen_current_pull", 4771, -235.0, 242.0, 0.0, true, 0.0032431877848908357, 0.03172253601794199,
     0.0976865952996622},
    {"el34_plate_voltage_push", 5011, -215.0, 286.0, 467.99999999999653, true, 263.1187259323461,
     10.519670652296318, 3.427012317180337},
    {"el34_plate_voltage_pull", 4771, -235.0, 242.0, 467.9999999999964, true, 232.7941822440184,
     11.375736171092955, 3.7826663932765325}};

/** How the 0 V row of each side is stored: the 0.1 V grid's accumulated rounding. */
inline constexpr double storedZeroX[2] = {-7.941342e-12, -9.07821e-12}; // push, pull

/** Gain potentiometer of stage 0 (ohm). */
inline constexpr double gainPotentiometer = 1000000.0;

/** Hot-mod switch values: stage 2 grid resistor and stage 1 load (ohm), coupling capacitor (F). */
inline constexpr double hotModGainOnGridResistor = 1100000.0;
inline constexpr double hotModGainOffGridResistor = 200000.0;
inline constexpr double hotModGainOnLoad = 268000.0;
inline constexpr double hotModGainOffLoad = 203000.0;
inline constexpr double hotModDeepOnCoupling = 6.9000000000000006e-09;
inline constexpr double hotModDeepOffCoupling = 2.2000000000000003e-09;

/** Input network: source (ohm) as the amplifier builds it. */
inline constexpr double inputSourceResistance = 5000.0;
/** Tone stack: the resistance of the stage that drives it (ohm). */
inline constexpr double tonestackSourceResistance = 500.0;
/** Power-amp network: source resistance (ohm). */
inline constexpr double powerAmpSourceResistance = 1.0;

/** Output scale of each circuit mode: head, preamp, power amplifier. */
inline constexpr double outputScales[3] = {0.0008, 0.25, 0.0005};

/** DC blocker between the preamp and the tone stack (Hz). */
inline constexpr double dcBlockerCutoffHz = 10.0;

/** Crossfade of the power-amp network factorizers (ms) and the root movement that starts one (rad/s). */
inline constexpr float powerAmpCrossfadeMs = 150.0f;
inline constexpr double powerAmpRootChangeThreshold = 2.0;

/** The ten parameters: name and default, by index. */
struct ParameterRow
{
    const char* name;
    float defaultValue;
};

inline constexpr ParameterRow parameters[10] = {
    {"Status", 1.0f},       {"Gain", 0.5f},        {"Bass", 0.5f},     {"Middle", 0.5f},
    {"Treble", 0.5f},       {"Volume", 0.5f},      {"Presence", 0.5f}, {"Hot Mod Gain", 0.5f},
    {"Hot Mod Deep", 0.5f}, {"Circuit Mode", 0.0f}};

} // namespace MarshallJCM800HotModV2Data

/** Fixed values of the tone network: the stack, its slope resistor and the next stage's input. */
namespace MarshallJCM800HotModV2TonestackData
{
inline constexpr double trebleCapacitor = 470e-12; // C1, F
inline constexpr double bassCapacitor = 22e-9;     // C2, F
inline constexpr double middleCapacitor = 22e-9;   // C3, F
inline constexpr double slopeResistor = 33000.01;  // R1, ohm
inline constexpr double bassPot = 1000000.0;       // ohm, wired as a variable resistor
inline constexpr double middlePot = 22000.0;
inline constexpr double treblePot = 220000.0;
inline constexpr double volumePot = 1000000.0;

/** Input impedance of the following stage, Z(s) = N(s)/D(s), ascending powers of s. */
inline constexpr double loadNumerator[4] = {2252186.01173, 7.22609664802394, 8.95238112747971e-07,
                                            3.81325835449398e-15};
inline constexpr double loadDenominator[4] = {1.0, 1.13659161500684e-04, 4.81329380804768e-11,
                                              9.4683239113247e-19};
} // namespace MarshallJCM800HotModV2TonestackData

/** Fixed values of the input network: source, input and grid-stopper resistors and the first triode. */
namespace MarshallJCM800HotModV2InputFilterData
{
inline constexpr double inputResistor = 1000000.0;                                 // Rin, ohm
inline constexpr double gridStopper = 68000.0;                                     // Rst, ohm
inline constexpr double gridPlateCapacitance = 2.4e-12;                            // Cgp, F
inline constexpr double plateLoad = 100000.0 * 1470000.0 / (100000.0 + 1470000.0); // RL, ohm
inline constexpr double transconductance = 0.0016;                                 // gm, A/V
inline constexpr double plateResistance = 62500.0;                                 // rp, ohm
inline constexpr double cathodeResistor = 2700.0;                                  // Rk, ohm
inline constexpr double cathodeCapacitor = 0.68 * 1e-6;                            // Ck, F

/** The numerator Rin * T(s) does not depend on the source. */
inline constexpr double numerator[3] = {428830573248.40765, 286731056.4076433, 25.785859872611468};
} // namespace MarshallJCM800HotModV2InputFilterData

/**
    The power-amp network's polynomials as sums of rows: each row is a polynomial F(s) of
    degree 4 times a load factor (Q = Zn + n^2 RP Zd or P = RP Zn) times a product of the
    source resistance, the presence resistance and the valves' transconductance.
*/
namespace MarshallJCM800HotModV2PowerAmpData
{
inline constexpr double turnsRatioSquared = 0.00114244; // n^2, secondary over primary
inline constexpr double presencePot = 22000.0;          // ohm, variable resistor

enum Factor
{
    factorQ,
    factorP
};

enum Multiplier
{
    none = 0,
    rs = 1,
    rpres = 2,
    rx = 4
};

struct Row
{
    Factor factor;
    int multiplier; // Multiplier bits
    double s[5];    // coefficients of s^0 .. s^4
};

inline constexpr Row gridDriveNumerator[] = {
    {factorQ,
     none,
     {-6.79308137110407e29, -3.03649085486662e26, 5.25669318275569e18, -2.31567904733311e12, 0}},
    {factorQ,
     rpres,
     {0, -6.79308137110407e22, 3.62869689509654e14, -7.25790212076947e8, -5.55749633368746e0}},
    {factorP, none, {-7.41378216812455e21, -3.46901427908007e18, 6.0057205051969e10, -2.64552410628283e4, 0}},
    {factorP,
     rpres,
     {0, -7.41378216812455e14, 3.54419335881158e6, -8.02717083461199e0, -6.34910547654736e-8}}};

inline constexpr Row gridDriveDenominator[] = {
    {factorQ,
     none,
     {-3.40849812185184e28, -1.27221463436141e25, -3.77563666565221e19, -4.7495471225473e12, 0}},
    {factorQ,
     rs,
     {-1.52538165613506e22, -8.53011316648479e18, -7.69412048768905e14, -2.94479286364955e8,
      -5.55749633368746e0}},
    {factorQ,
     rpres,
     {0, -3.40849812185184e21, -1.09088432473795e16, -1.35222752175196e9, -5.55749633368746e0}},
    {factorQ,
     rs | rpres,
     {0, -1.52538165613506e15, -1.73335270115287e11, -7.30942696437407e4, -1.43550179544929e-3}},
    {factorP,
     none,
     {-3.74990761494728e20, -1.45299755227187e17, -4.31338366088354e11, -5.42607207207573e4, 0}},
    {factorP,
     rs,
     {-1.66500795023889e14, -9.65732432468602e10, -8.78973372249959e6, -3.36424247361807e0,
      -6.34910547654736e-8}},
    {factorP,
     rpres,
     {0, -3.74990761494728e13, -1.20315083681545e8, -1.49057857508224e1, -6.34910547654736e-8}},
    {factorP,
     rs | rpres,
     {0, -1.66500795023889e7, -1.89243407516125e3, -8.01417245723504e-4, -1.57648345877926e-11}},
    {factorP, rx, {-1.02522315071679e27, 2.67031905968387e19, 8.22647327157663e12, 0, 0}},
    {factorP, rx | rs, {-8.49715637719736e18, -2.32966298364539e15, 7.17169046772191e8, 1.878433572943e1, 0}},
    {factorP, rx | rpres, {0, -1.02522315071679e20, 2.67031905968386e12, 8.22647327157663e5, 0}},
    {factorP,
     rx | rs | rpres,
     {0, -8.49715637719735e11, -2.32966298364539e8, 7.17169046772192e1, 1.878433572943e-6}}};

inline constexpr Row speakerNumerator[] = {
    {factorP, none, {-3.75826108547104e22, -2.56441432927533e17, -2.7805479657929e11, 0, 0}},
    {factorP, rs, {-3.75826104788843e16, -4.47237855489347e12, -2.42403137809001e7, -6.34910547654735e-1, 0}},
    {factorP, rpres, {0, -3.75826108547104e15, -2.56441432927533e10, -2.7805479657929e4, 0}},
    {factorP,
     rs | rpres,
     {0, -3.75826104788843e9, -4.47237855489347e5, -2.42403137809001e0, -6.34910547654736e-8}},
    {factorP, rx, {-4.81405213862243e31, -1.88967879930676e28, -3.42777980400092e22, 0, 0}},
    {factorP,
     rx | rs,
     {-2.864767313337e25, -1.60297517023667e22, -1.44513108500005e18, -7.82699517998591e10, 0}},
    {factorP, rx | rpres, {0, -4.81405213862244e24, -9.30298416835742e18, -8.22647409422396e10, 0}},
    {factorP,
     rx | rs | rpres,
     {0, -2.864767313337e18, -3.24666226176921e14, -2.46071179761641e7, -1.87843376078636e-1}}};

inline constexpr Row speakerDenominator[] = {
    {factorQ, none, {-1.42427578065753e33, -5.59076567842236e29, -1.01413603668666e24, 0, 0}},
    {factorQ,
     rs,
     {-8.47564293886686e26, -4.74253008945762e23, -4.27553575443801e19, -2.31567904733311e12, 0}},
    {factorQ, rpres, {0, -1.42427578065752e26, -2.7523621799874e20, -2.43386807521419e12, 0}},
    {factorQ,
     rs | rpres,
     {0, -8.47564293886686e19, -9.60550965020478e15, -7.28021241898345e8, -5.55749633368746e0}},
    {factorP, none, {-1.5635927702991e25, -6.38595514140891e21, -1.15858945789337e16, 0, 0}},
    {factorP, rs, {-9.25084421410927e18, -5.3692184298947e15, -4.8845161242424e11, -2.64552410628283e4, 0}},
    {factorP, rpres, {0, -1.5635927702991e18, -3.02855218080821e12, -2.7805479657929e4, 0}},
    {factorP,
     rs | rpres,
     {0, -9.25084421410927e11, -1.04853463104112e8, -8.05265900915475e0, -6.34910547654736e-8}}};
} // namespace MarshallJCM800HotModV2PowerAmpData

} // namespace Pyravin
