#pragma once

#include <cstdint>

namespace Pyravin
{

/** Circuit data, voicing filters and parameters of the ten-band signature equaliser. */
namespace MarrowindGEQ10Data
{

/** One slider band: gyrator resistor R (ohm), leg capacitor C1 and gyrator capacitor C2 (F), and
    whether C2 is shorted (the top band, a shelf; it then passes C2 = 1 F). */
struct Band
{
    double resistor;
    double capacitor1;
    double capacitor2;
    bool shorted;
};

inline constexpr int numBands = 10;

/** Bands 1 to 10 ("Gain 31.2" to "Gain 16000"); bands 1 to 9 resonate from about 34 Hz to 7.8 kHz. */
inline constexpr Band bands[numBands] = {
    {100000.0, 4.7e-06, 1.0000000000000001e-07, false},
    {120000.0, 2.2e-06, 4.7000000000000004e-08, false},
    {100000.0, 1e-06, 3.3000000000000004e-08, false},
    {91000.0, 6.800000000000001e-07, 1.5000000000000002e-08, false},
    {68000.0, 3.3e-07, 1e-08, false},
    {51000.0, 1.5000000000000002e-07, 6.8000000000000005e-09, false},
    {43000.0, 6.8e-08, 4.700000000000001e-09, false},
    {33000.0, 3.3000000000000004e-08, 3.3e-09, false},
    {27000.0, 2.2000000000000002e-08, 1.5000000000000002e-09, false},
    {470.0, 2.2000000000000002e-08, 1.0, true},
};

/** A matched second-order voicing filter: type (3 peaking, 5 first-order high shelf), frequency (Hz),
    Q and gain (dB). */
struct VoicingFilter
{
    int32_t type;
    float frequencyHz;
    float q;
    float gainDb;
};

/** "Sub Lows": a peak at 22 Hz of up to +16.42 dB (its gain as constructed). */
inline constexpr VoicingFilter subLows = {3, 22.0f, 1.2f, 16.42f};
inline constexpr double subLowsMaxGainDb = 16.42;

/** "High Notch": four stages, each blended in by the parameter. */
inline constexpr VoicingFilter highNotch[4] = {
    {3, 6303.0f, 4.85f, -7.85f},
    {5, 3174.0f, 2.0f, 2.09f},
    {3, 2217.0f, 0.66f, 0.66f},
    {5, 22000.0f, 0.71f, -4.54f},
};

/** The parameters by index: name, normalised default and range. */
struct ParameterRow
{
    const char* name;
    float defaultValue;
    float rangeStart;
    float rangeEnd;
};

inline constexpr ParameterRow parameters[14] = {
    {"Status", 1.0f, 0.0f, 1.0f},     {"Gain 31.2", 0.5f, 0.0f, 1.0f},  {"Gain 62.5", 0.5f, 0.0f, 1.0f},
    {"Gain 125", 0.5f, 0.0f, 1.0f},   {"Gain 250", 0.5f, 0.0f, 1.0f},   {"Gain 500", 0.5f, 0.0f, 1.0f},
    {"Gain 1000", 0.5f, 0.0f, 1.0f},  {"Gain 2000", 0.5f, 0.0f, 1.0f},  {"Gain 4000", 0.5f, 0.0f, 1.0f},
    {"Gain 8000", 0.5f, 0.0f, 1.0f},  {"Gain 16000", 0.5f, 0.0f, 1.0f}, {"Sub Lows", 0.0f, 0.0f, 1.0f},
    {"High Notch", 0.0f, 0.0f, 1.0f}, {"Level", 0.5f, -12.0f, 12.0f}};

/** The order in which the parameters are registered (the index, not the order, places them). */
inline constexpr int registrationOrder[14] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 11, 12};

/** The rate at which the fixed networks are first discretised. */
inline constexpr float constructionRate = 44100.0f;

} // namespace MarrowindGEQ10Data

} // namespace Pyravin
