#pragma once

#include <array>
#include <cstdint>

namespace Pyravin::Cabinets
{

/** One loudspeaker in its 4x12 enclosure, as the generator models it. Frequencies in Hz, gains in dB,
    lengths in metres. */
struct SpeakerModel
{
    const char* name;              // display name of the cabinet model
    double resonanceHz;            // free-air resonance as mounted in the closed box
    double resonanceQ;             // total Q of that resonance
    double bodyHz, bodyDb;         // box and low-mid body
    double breakup1Hz, breakup1Db; // first cone break-up peak
    double dipHz, dipDb;           // cancellation dip between the break-up modes
    double breakup2Hz, breakup2Db; // second cone break-up peak
    double rollOffHz;              // upper limit of the cone's piston and break-up range
    double heightM;                // height of the speaker centre above the floor
    int neighbourSide;             // +1: the horizontally adjacent speaker lies towards +X, -1: towards -X
    std::uint32_t seed;            // individual irregularities of this speaker
};

/** A close-up dynamic microphone: cardioid, with proximity bass, presence peak and high-frequency limit. */
struct MicrophoneModel
{
    const char* name;
    double lowCutHz; // second-order low cut of the capsule in the far field
    double presenceHz, presenceDb, presenceQ;
    double proximityDb; // bass boost below about 200 Hz at the closest distance
    double airDb;       // shelf above 9 kHz
};

// clang-format off
inline constexpr std::array<SpeakerModel, 8> speakerModels{{
    // name                    res Hz  Q    body Hz dB   break-up 1    dip            break-up 2    roll-off height side seed
    {"4x12 Gasoline V30",       95.0, 1.5, 160.0, 2.0, 2400.0, 6.0, 3300.0, -5.0, 4300.0, 5.0, 5600.0, 0.62, -1, 11u},
    {"4x12 Gasoline K100",      90.0, 1.3, 170.0, 1.5, 2000.0, 4.0, 2900.0, -4.0, 4500.0, 4.0, 6300.0, 0.30,  1, 23u},
    {"4x12 Brit G12M TL",       78.0, 1.2, 200.0, 1.0, 1700.0, 4.0, 2600.0, -5.0, 3600.0, 3.0, 5000.0, 0.62,  1, 37u},
    {"4x12 Brit G12M TR",       80.0, 1.2, 190.0, 1.0, 1750.0, 4.5, 2650.0, -5.5, 3700.0, 3.0, 5100.0, 0.62, -1, 41u},
    {"4x12 Cali Rect V30 BR",  100.0, 1.7, 140.0, 3.0, 2500.0, 6.0, 3400.0, -6.0, 4400.0, 4.0, 5800.0, 0.30, -1, 53u},
    {"4x12 Cali Rect V30 TL",  102.0, 1.6, 145.0, 2.5, 2450.0, 6.0, 3350.0, -5.5, 4350.0, 4.5, 5750.0, 0.62,  1, 67u},
    {"4x12 Eagle Pro V30 BR",  105.0, 1.6, 180.0, 1.5, 2600.0, 5.0, 3500.0, -5.0, 4700.0, 5.0, 6000.0, 0.30, -1, 79u},
    {"4x12 Eagle Pro V30 BL",  104.0, 1.6, 175.0, 1.5, 2550.0, 5.0, 3450.0, -5.0, 4650.0, 5.0, 6000.0, 0.30,  1, 83u},
}};

inline constexpr std::array<MicrophoneModel, 2> microphoneModels{{
    // name      low cut  presence Hz dB  Q    proximity  air
    {"Dyn 57",   100.0,   5200.0, 5.0, 1.2,   10.0,     -3.0},
    {"Dyn 201",   70.0,   4200.0, 2.5, 0.9,    8.0,     -1.0},
}};
// clang-format on

/** The microphone-position grid every generated cabinet is sampled on. */
struct GridLayout
{
    int radiusCount = 5; // centre, three rings on the cone, one at the edge of the microphone area
    int angleCount = 2;  // towards +X and towards -X
    int zCount = 3;      // distances
    int wCount = 3;      // off-axis angles
    int irLength = 2048;
    double sampleRate = 48000.0;
    double areaRadiusM = 0.16; // radius 1: just beyond the cone's surround
    double zMinM = 0.02;       // microphone distance at Z = 0
    double zMaxM = 0.35;       // and at Z = 1
    double maxOffAxisDeg = 60.0;
};

} // namespace Pyravin::Cabinets
