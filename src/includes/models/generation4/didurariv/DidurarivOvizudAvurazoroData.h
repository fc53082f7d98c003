#pragma once

#include "models/generation4/OutputValveCurves.h"

#include "devices/SpeakerReactiveLoad.h"
#include "devices/stages/PushPullPentodeCoupledStagesComponents.h"

namespace Pyravin::DidurarivOvizudAvurazoroData
{

/** A resistance written for a connection that is not there (ohm); solvers store it as conductance 0. */
inline constexpr double openResistor = 999000000.0;
/** A resistance written for a direct connection (ohm). */
inline constexpr double linkResistor = 1.0;

/**
    One dual-triode stage of the lead channel (V, ohm, F), in the order the four-lane solver
    reads it. Triode 1: grid vg1 (the stage input), plate vp1, cathode vk1; triode 2: grid vg2,
    plate vp2, cathode vk2.
*/
struct LeadStageComponents
{
    double supply1;               // E1, feeds the plate load of triode 1
    double plateLoad1;            // E1 - vp1
    double cathodeResistor1;      // vk1 - ground
    double plateCapacitance1;     // ground - vp1
    double gridPlateCapacitance1; // vg1 - vp1
    double cathodeCapacitor1;     // vk1 - ground
    double couplingResistor;      // vp1 - vo1
    double couplingCapacitor;     // vp1 - vo1
    double outputShunt;           // vo1 - ground
    double seriesResistor;        // vo1 - vn1
    double dividerShunt;          // vn1 - ground
    double dividerUpper;          // vn1 - vn2 (stage 0: gain pot, upper leg)
    double dividerLower;          // vn2 - ground (stage 0: gain pot, lower leg)
    double seriesCapacitor;       // vo1 - vn1
    double dividerCapacitor;      // vn1 - vn2
    double gridCapacitance2;      // vg2 - ground
    double gridStopper2;          // vn2 - vg2
    double supply2;               // E2, feeds the plate load of triode 2
    double plateLoad2;            // E2 - vp2
    double cathodeResistor2;      // vk2 - ground
    double plateCapacitance2;     // ground - vp2
    double gridPlateCapacitance2; // vg2 - vp2
    double cathodeCapacitor2;     // vk2 - vlk2
    double outputCapacitor2;      // vp2 - vo2
    double outputLoad2;           // vo2 - ground
    double cathodeFootResistor2;  // vlk2 - ground
    double cathodeFootCapacitor2; // vlk2 - ground
};

constexpr double O = openResistor;
constexpr double L = linkResistor;

inline constexpr LeadStageComponents lead1 = {348,     220000, 1800,   1.2e-10, 2.4e-12, 1e-6,  O,
                                              1e-8,    2.2e6,  560000, O,       450000,  50000, 2.2e-9,
                                              1.1e-9,  2e-11,  470000, 348,     100000,  1800,  1.2e-10,
                                              2.4e-12, 1e-6,   1e-8,   1.47e6,  L,       0};
inline constexpr LeadStageComponents lead2 = {
    348, 100000, 1800, 1.2e-10, 2.4e-12, 1e-6,  O,    1e-8,    O, 470000, 1e6,    L, O, 0,
    0,   0,      L,    358,     100000,  39000, 1e-9, 2.4e-12, 0, 2.2e-8, 330000, L, 0};
inline constexpr LeadStageComponents lead3 = {
    358, 100000, 39000,  1e-9, 2.4e-12, 0,    O,       2.2e-8,  330000, L,      O, L, O, 0,
    0,   0,      220000, 381,  220000,  1800, 1.2e-10, 2.4e-12, 1e-6,   2.2e-8, O, L, 0};
inline constexpr LeadStageComponents lead4 = {381, 220000, 1800, 1.2e-10, 2.4e-12, 1e-6,   L, 0,     O,
                                              L,   O,      L,    O,       0,       0,      0, L,     381,
                                              L,   100000, 0,    2.4e-12, 2.2e-7,  2.2e-8, O, 60000, 5e-10};
inline constexpr LeadStageComponents crunch1 = {348,     220000, 1800,   1.2e-10, 2.4e-12, 1e-6,  O,
                                                1e-8,    2.2e6,  560000, O,       450000,  50000, 2.2e-9,
                                                1.1e-9,  2e-11,  470000, 348,     100000,  1800,  1.2e-10,
                                                2.4e-12, 1e-6,   1e-8,   1e6,     L,       0};
inline constexpr LeadStageComponents crunch2 = {
    348,  100000, 1800,   1.2e-10, 2.4e-12, 1e-6, O,       1e-8,    O,    470000, 1e6, 470000, 330000, 0,
    1e-9, 0,      220000, 381,     220000,  1800, 1.2e-10, 2.4e-12, 1e-6, 2.2e-8, O,   L,      0};
inline constexpr LeadStageComponents crunch3 = {381, 220000, 1800, 1.2e-10, 2.4e-12, 1e-6,   L, 0,     O,
                                                L,   O,      L,    O,       0,       0,      0, L,     381,
                                                L,   100000, 0,    2.4e-12, 2.2e-7,  2.2e-8, O, 60000, 5e-10};

/** Operating point of one lead-channel stage at rest (V), in the solver's node order. */
struct LeadStageIdle
{
    double vp1, vk1, vo1, vn1, vn2, vg2, vp2, vk2, vlk2, vo2;
};

inline constexpr LeadStageIdle leadIdle[4] = {
    {171.726331167565, 1.442239108628846, 3.600286e-11, 1.698251e-11, 7.077543e-13, 7.080088e-13,
     237.6696921507281, 1.985945541286867, 1.291008e-17, 3.194303e-12},
    {237.66969215072692, 1.985945541286844, -1.84873e-12, -1.250095e-12, -1.250095e-12, -1.250095e-12,
     347.3136908576136, 4.167660565522327, 0, 6.771391e-11},
    {347.3136908576329, 4.16766056552254, 5.233947e-12, 5.233947e-12, 5.233947e-12, 5.238404e-12,
     188.116925764968, 1.578134243741172, -1.373134e-18, 19.865123640359823},
    {188.11692576496776, 1.578134243741169, 188.11692576496776, 188.11692576496776, 188.11692576496776,
     188.11692576496776, 380.99810798439694, 189.2015603089946, 1.073305e-12, 94.8860129606556}};

inline constexpr LeadStageIdle crunchIdle[4] = {
    {171.72633116756512, 1.442239108628847, 3.524122e-11, 1.662329e-11, 6.927441e-13, 6.947356e-13,
     237.66969215072683, 1.985945541286842, 2.281434e-17, 1.85138e-11},
    {237.66969215072785, 1.985945541286843, -8.155291e-12, -3.963989e-12, -1.634303e-12, -1.63403e-12,
     188.11692576527113, 1.578134243738691, -2.894859e-20, -90.84995493211122},
    {188.11692576527093, 1.578134243738688, 188.11692576527093, 188.11692576527093, 188.11692576527093,
     188.11692576527093, 380.9981079843969, 189.20156030929317, -1.07895e-13, 94.88601371062856},
    {188.11692576527093, 1.578134243738688, 188.11692576527093, 188.11692576527093, 188.11692576527093,
     188.11692576527093, 380.9981079843969, 189.20156030929317, -1.07895e-13, 94.88601371062856}};

/** The idle cathode voltages that feed the DC blockers of the three preamp paths (V). */
inline constexpr double cleanOutputIdle = 191.4935004452138;
inline constexpr double leadOutputIdle = 189.2015603089946;
inline constexpr double crunchOutputIdle = 189.20156030929317;

/** First clean stage (V, ohm, F): two triodes, the tone stack, the gain pot and its bright capacitor. */
struct CleanStage1Components
{
    double supply1;               // E0
    double supply2;               // E1
    double plateLoad1;            // E0 - vp1
    double plateCapacitance1;     // ground - vp1
    double gridPlateCapacitance1; // vg1 - vp1
    double couplingCapacitor1;    // vp1 - vo1
    double cathodeResistor1;      // vk1 - ground
    double cathodeCapacitor1;     // vk1 - ground
    double slopeResistor;         // vo1 - vn4
    double inputShunt;            // vo1 - ground
    double trebleCapacitor;       // vo1 - vn1
    double trebleUpper;           // vn1 - vn2
    double gainUpper;             // vn2 - vg2
    double trebleLower;           // vn2 - vn3
    double brightCapacitor;       // vn2 - vg2
    double bassCapacitor;         // vn4 - vn3
    double bassPot;               // vn3 - vn5
    double midCapacitor;          // vn4 - vn5
    double midPot;                // vn5 - ground
    double gainLower;             // vg2 - ground
    double gridPlateCapacitance2; // vg2 - vp2
    double plateLoad2;            // E1 - vp2
    double plateCapacitance2;     // ground - vp2
    double couplingCapacitor2;    // vp2 - vo2
    double cathodeResistor2;      // vk2 - ground
    double cathodeCapacitor2;     // vk2 - ground
    double load2;                 // vo2 - ground
};

inline constexpr CleanStage1Components cleanStage1 = {
    348,   358,     220000,  1.2e-10, 2.4e-12, 1e-7,   1800, 2.3e-5, 100000,
    2.2e6, 2.2e-10, 125000,  900000,  125000,  0,      1e-7, 225000, 4.7e-8,
    5000,  100000,  2.4e-12, 100000,  1.2e-10, 4.7e-8, 1800, 1e-5,   1.47e6};

/** Node voltages of the first clean stage at rest (V): vp1 vk1 vo1 vn1 vn2 vn3 vn4 vn5 vg2 vp2 vk2 vo2. */
inline constexpr double cleanStage1Idle[12] = {
    168.74709969920457, 1.466614638828678, -1.09748e-09, -7.620099e-16,      1.272083e-17,      7.842314e-17,
    -1.09748e-09,       3.549127e-18,      7.463602e-16, 244.11860525240536, 2.049865105458545, 2.261146e-10};

/** Second clean stage (V, ohm, F): the second triode again, the volume pot and the cathode follower. */
struct CleanStage2Components
{
    double supply1;               // E0
    double supply2;               // E1: follower plate and top of its bias divider
    double plateLoad1;            // E0 - vp1
    double plateCapacitance1;     // ground - vp1
    double gridPlateCapacitance1; // vg1 - vp1
    double couplingCapacitor1;    // vp1 - vo1
    double cathodeResistor1;      // vk1 - ground
    double cathodeCapacitor1;     // vk1 - ground
    double seriesResistor;        // vo1 - vn1
    double seriesCapacitor;       // vo1 - vn1
    double volumeUpper;           // vn1 - vn2
    double volumeLower;           // vn2 - ground, with its fixed shunt
    double followerCoupling;      // vn2 - vg2
    double biasUpper;             // E1 - vg2
    double biasLower;             // vg2 - ground
    double followerCathode;       // vk2 - ground
    double outputCapacitor;       // vk2 - vo2
    double outputLoad;            // vo2 - ground
};

inline constexpr CleanStage2Components cleanStage2 = {358,    381,   100000, 1.2e-10, 2.4e-12, 4.7e-8,
                                                      1800,   1e-5,  470000, 2.2e-10, 900000,  100000,
                                                      4.7e-8, 2.2e6, 2.2e6,  100000,  4.7e-8,  55000};

/** Node voltages of the second clean stage at rest (V): vp1 vk1 vo1 vn1 vn2 vg2 vk2 vo2. */
inline constexpr double cleanStage2Idle[8] = {244.11860525229974, 2.049865105456785, 2.623533e-10,
                                              1.850611e-10,       4.591321e-11,      190.4999999998021,
                                              191.4935004452138,  -5.407126e-12};

/** Pots and switch values of the controls (ohm, F). */
inline constexpr double cleanGainPot = 1000000.0;
inline constexpr double cleanBassPot = 250000.0;
inline constexpr double cleanMidPot = 10000.0;
inline constexpr double cleanTreblePot = 250000.0;
inline constexpr double cleanVolumePot = 1000000.0;
inline constexpr double cleanVolumeShunt = 1000000.0;
inline constexpr double brightCapacitor = 2.5e-10;
inline constexpr double leadGainPot = 500000.0;

/**
    One 6L6GC output stage: plate and screen supply (V), grid, screen and plate-load
    resistors, cathode resistor (ohm), AC plate and cathode loads (ohm, 1e50: none), Miller
    capacitance (F), two values the stage carries without using. Push and pull alike.
*/
inline constexpr PentodeStageComponents outputStageComponents = {504,  502,  3300, 1000, 2500, 1,
                                                                 1e50, 1e50, 0,    0,    0};
inline constexpr PushPullPentodeCoupledStagesComponents pushPullComponents = {outputStageComponents,
                                                                              outputStageComponents};
inline constexpr double outputStageBias = -36.0;      // V at the output grids
inline constexpr double outputStageImbalance = -1.06; // pull drive per volt of push drive
inline constexpr double outputStageDriveGain = 0.005; // effects-loop level to the power network

/** Rows every 6L6GC transfer curve passes through. */
struct CurveAnchor
{
    const char* name;
    int points;
    double firstX;
    double lastX;
};

/** The curves in the order of the shared output-valve curves. */
using CurveIndex = OutputValveCurves::CurveIndex;
using enum OutputValveCurves::CurveIndex;

inline constexpr CurveAnchor curveAnchors[numCurves] = {
    {"gc6l6_grid_current_push", 1940, -1.9, 192.0},     {"gc6l6_grid_current_pull", 1702, -2.1, 168.0},
    {"gc6l6_screen_current_push", 4771, -285.0, 192.0}, {"gc6l6_screen_current_pull", 4801, -312.0, 168.0},
    {"gc6l6_plate_voltage_push", 4771, -285.0, 192.0},  {"gc6l6_plate_voltage_pull", 4801, -312.0, 168.0}};

/** Fixed values of the filters around the preamp (ohm) and of the effects-loop stage. */
inline constexpr double inputSourceResistance = 5000.0;
inline constexpr double fxLoopConstant = 615.0159296417289;
inline constexpr double leadTonestackSourceResistance = 2720.9246327955693;
inline constexpr double cleanTonestackSourceResistance = 48672.566371681416;
inline constexpr double powerAmpSourceResistance = 1.0;

/** DC blockers behind the solvers (Hz). */
inline constexpr double dcBlockerCutoffHz = 10.0;
/** Crossfade of the power-network factorizers (ms) and the root movement that starts one (rad/s). */
inline constexpr float powerAmpCrossfadeMs = 25.0f;
inline constexpr double preStageRootChangeThreshold = 2.0;
/** Gain at the end of the power amp: clean and lead channel. */
inline constexpr double cleanPowerOutputGain = 4.0;
inline constexpr double leadPowerOutputGain = 1.0;
/** Output scale of each circuit mode: head, preamp, power amplifier. */
inline constexpr double outputScales[3] = {0.05, 0.125, 0.05};

/** The loudspeaker load the model starts with. */
inline constexpr SpeakerReactiveLoad defaultSpeakerLoad = {32,     0.9425,  63.685,    8.84,    3.75, 14382,
                                                           0.0105, 0.00044, 0.0004875, 0.00275, 0.003};

/** A parameter: name and default. An empty name is left to the processor base ("Parameter 12"). */
struct ParameterRow
{
    const char* name;
    float defaultValue;
};

inline constexpr ParameterRow parameters[25] = {
    {"Status", 1.0f},      {"Channel", 1.0f},      {"Boost Status", 0.0f},  {"Boost Gain", 0.5f},
    {"Boost Tone", 0.5f},  {"Boost Volume", 0.5f}, {"Clean Mode", 0.0f},    {"Clean Gain", 0.5f},
    {"Clean Bass", 0.5f},  {"Clean Mid", 0.5f},    {"Clean Treble", 0.5f},  {"Clean Volume", 0.5f},
    {nullptr, 0.5f},       {"Lead Gain", 0.5f},    {"Lead Bass", 0.5f},     {"Lead Mid", 0.5f},
    {"Lead Treble", 0.5f}, {"Lead Volume", 0.5f},  {"Master Select", 0.0f}, {"Master 1", 0.5f},
    {"Master 2", 0.5f},    {"Sharp", 0.5f},        {"Rumble", 0.5f},        {"SharpCap", 0.5f},
    {"Circuit Mode", 0.0f}};

} // namespace Pyravin::DidurarivOvizudAvurazoroData
