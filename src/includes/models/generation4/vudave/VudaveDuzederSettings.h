#pragma once

namespace Pyravin::VudaveDuzederSettings
{

/**
    Fixed settings of the Vudave Duzeder processor: its parameter table, the source resistances its
    circuit filters are built with, the idle voltages its DC blockers start from, the voicing equalisers
    of channels 2 and 3, the 6L6GC output stage and the output scales. Everything here is constant.
*/

/** A parameter slot: name and normalised default. A null name is a slot left unregistered: it keeps the
    processor base's placeholder name ("Parameter 17") and its default 0.5. */
struct ParameterRow
{
    const char* name;
    float defaultValue;
};

inline constexpr int numParameters = 26;

inline constexpr ParameterRow parameters[numParameters] = {
    {"Status", 1.0f},        {"Channel", 1.0f},     {"Ch1 Volume", 0.5f}, {"Ch1 Bass", 0.5f},
    {"Ch1 Mid", 0.5f},       {"Ch1 Treble", 0.5f},  {"Ch2 Gain", 0.5f},   {"Ch2 Bass", 0.5f},
    {"Ch2 Mid", 0.5f},       {"Ch2 Treble", 0.5f},  {"Ch2 Volume", 0.5f}, {"Ch2 Mode", 0.0f},
    {"Ch3 Gain", 0.5f},      {"Ch3 Bass", 0.5f},    {"Ch3 Mid", 0.5f},    {"Ch3 Treble", 0.5f},
    {"Ch3 Volume", 0.5f},    {nullptr, 0.5f},       {nullptr, 0.5f},      {nullptr, 0.5f},
    {"Master Select", 0.5f}, {"Master 1", 0.5f},    {"Master 2", 0.5f},   {"Presence", 0.5f},
    {"Deep", 0.5f},          {"Circuit Mode", 0.0f}};

/** Output resistances of the stages that drive the circuit filters (ohm). */
inline constexpr double inputSourceResistance = 5000.0;
inline constexpr double tonestackSourceResistance = 1780.1259906523064;
inline constexpr double powerAmpSourceResistance = 62670.594792579024;

/** Power-section factorizers: crossfade (ms) and, before the output stage, the root movement that starts
    one (rad/s). */
inline constexpr float powerAmpCrossfadeMs = 25.0f;
inline constexpr double preStageRootChangeThreshold = 2.0;

/** DC blockers behind the preamp solvers: built for 1 Hz, then set to 10 Hz; they start from the idle
    voltage of their solver's output node. */
inline constexpr double dcBlockerInitialCutoffHz = 1.0;
inline constexpr double dcBlockerCutoffHz = 10.0;

/** Level after the cathode-follower stage behind the tone stacks. */
inline constexpr double cathodeFollowerGain = 1.001982;

/** A fixed peaking equaliser of the channel 2 and 3 voicings: centre (Hz), Q, gain and output gain (dB). */
struct Voicing
{
    float frequencyHz;
    float q;
    float gainDb;
    float outputGainDb;
};

inline constexpr Voicing ch2Voicing1 = {2200.0f, 0.18f, -5.4f, 3.8f};
inline constexpr Voicing ch2Voicing2 = {575.66f, 0.95f, -2.0f, 0.0f};
inline constexpr Voicing ch2Voicing3 = {1704.3f, 0.13f, -4.75f, 3.8f};
inline constexpr Voicing ch3Voicing = {1704.3f, 0.2f, -3.1f, 1.6f};

/** Pots and switched parts of the preamp controls (ohm, F). */
inline constexpr float ch1VolumePotKilohms = 220.0f;
inline constexpr double ch1VolumeShunt = 1e6;
inline constexpr double ch2GainPot = 1e6;
inline constexpr double ch2GainSeries = 1.0;
inline constexpr double ch3GainPot = 1e6;
inline constexpr double ch2ModeBypassOn = 2.2e-6;
inline constexpr double ch2ModeBypassOff = 0.0;
inline constexpr double ch2ModeBridgeOn = 1e-6;
inline constexpr double ch2ModeBridgeOff = 1.2e-11;

/** The 6L6GC output stage (its circuit is VudaveDuzederCurves::outputStageComponents). */
inline constexpr double outputStageBias = -36.0;      // V at the output grids
inline constexpr double outputStageImbalance = -1.06; // pull drive per volt of push drive

/** Output scale of each circuit mode: head, preamp, power amp. */
inline constexpr double outputScales[3] = {0.0023, 0.25, 0.0005};

} // namespace Pyravin::VudaveDuzederSettings
