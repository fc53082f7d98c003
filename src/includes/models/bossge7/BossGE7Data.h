#pragma once

namespace Pyravin
{

/** Circuit data and parameters of the Boss GE-7 seven-band graphic equaliser. */
namespace BossGE7Data
{

inline constexpr double nanofarad = 1e-9;

/** One slider band: gyrator resistor R (ohm), leg capacitor C1 and gyrator capacitor C2 (F), and
    whether C2 is shorted (the top band, a shelf; it then passes C2 = 1 F). */
struct Band
{
    double resistor;
    double capacitor1;
    double capacitor2;
    bool shorted;
};

inline constexpr int numBands = 7;

/** Bands 1 to 7, resonating near 96, 204, 394, 790, 1797 and 3303 Hz; band 7 a treble shelf. */
inline constexpr Band bands[numBands] = {{100000.0, 1500.0 * nanofarad, 56.0 * nanofarad, false},
                                         {82000.0, 680.0 * nanofarad, 33.0 * nanofarad, false},
                                         {100000.0, 330.0 * nanofarad, 15.0 * nanofarad, false},
                                         {100000.0, 150.0 * nanofarad, 8.2 * nanofarad, false},
                                         {82000.0, 100.0 * nanofarad, 2.9 * nanofarad, false},
                                         {82000.0, 39.0 * nanofarad, 2.2 * nanofarad, false},
                                         {820.0, 47.0 * nanofarad, 1.0, true}};

/** The nine parameters: name and default, by index (range 0 to 1). */
struct ParameterRow
{
    const char* name;
    float defaultValue;
};

inline constexpr ParameterRow parameters[9] = {{"Status", 1.0f},    {"Gain 100", 0.5f},  {"Gain 200", 0.5f},
                                               {"Gain 400", 0.5f},  {"Gain 800", 0.5f},  {"Gain 1600", 0.5f},
                                               {"Gain 3200", 0.5f}, {"Gain 6400", 0.5f}, {"Level", 0.5f}};

/** The rate at which the fixed networks and the level stage are first discretised. */
inline constexpr float constructionRate = 44100.0f;

} // namespace BossGE7Data

} // namespace Pyravin
