#pragma once

#include <cstdint>

namespace Pyravin
{

/** Voicing filters, control laws and parameters of the Airis Effects Liverkick boost. */
namespace AirisEffectsLiverkickData
{

/** A matched second-order voicing filter behind the circuit: type (0 low-pass, 1 high-pass),
    frequency (Hz) and Q. */
struct VoicingFilter
{
    int32_t type;
    float frequencyHz;
    float q;
};

/** The fixed filters in the order they run after the treble-top filter. */
inline constexpr VoicingFilter fixedFilters[4] = {
    {1, 80.0f, 0.707f},
    {0, 10000.0f, 0.8f},
    {0, 10000.0f, 0.8f},
    {0, 12570.0f, 0.8f},
};

/** The treble-top low-pass: the top quarter of "Treble" (x from 0 to 1) pulls it from 24 kHz, Q 0.707,
    0 dB down to 6660 Hz, Q 0.9, +1.5 dB. */
inline constexpr float trebleTopFrom = 0.75f;
inline constexpr float trebleTopTopHz = 24000.0f;
inline constexpr float trebleTopSpanHz = 17340.0f;
inline constexpr double trebleTopBaseQ = 0.707;
inline constexpr double trebleTopQSpan = 0.19300000000000006;
inline constexpr float trebleTopGainSpanDb = 1.5f;
inline constexpr VoicingFilter trebleTopAtConstruction = {0, 6660.0f, 0.9f};

/** Pot resistances (ohm): all three pots are 50 kohm; 470 ohm in series with the treble pot's second
    leg, 220 ohm with the volume pot's. */
inline constexpr double potentiometer = 50000.0;
inline constexpr double trebleSeriesResistor = 470.0;
inline constexpr double volumeSeriesResistor = 220.0;

/** Tapers: two linear segments through (0, 0), (0.5, mid) and (1, 1), in single precision. */
inline constexpr float toneTaperMid = 0.9f;
inline constexpr float toneTaperUpperSlope = 0.20000004768371582f; // 2 (1 - 0.9f)
inline constexpr float volumeTaperMid = 0.135f;
inline constexpr float volumeTaperUpperSlope = 1.73f;

/** Crossfade of the circuit's factorizer between cascades. */
inline constexpr float crossfadeMs = 500.0f;

/** The four parameters: name and default, by index (range 0 to 1). */
struct ParameterRow
{
    const char* name;
    float defaultValue;
};

inline constexpr ParameterRow parameters[4] = {
    {"Status", 1.0f}, {"Bass", 0.5f}, {"Treble", 0.5f}, {"Volume", 0.5f}};

} // namespace AirisEffectsLiverkickData

} // namespace Pyravin
