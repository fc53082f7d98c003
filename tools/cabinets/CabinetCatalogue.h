#pragma once

#include <array>
#include <cstdint>

namespace Pyravin::Cabinets
{

/** The voice of one loudspeaker type as mounted in a closed box and heard on its axis at the dust cap.
    Frequencies in Hz, gains in dB, lengths in metres. */
struct SpeakerVoice
{
    double resonanceHz, resonanceQ;          // mounted resonance (the low-end corner) and its total Q
    double lowMidHz, lowMidQ, lowMidDb;      // warmth (+) or scoop (-) of the low mids
    double forwardHz, forwardQ, forwardDb;   // the upper-mid hump of the cone
    double notchHz, notchQ, notchDb;         // the cancellation notch below the presence peak
    double presenceHz, presenceQ, presenceDb; // the presence peak
    double rollOffHz;                        // upper limit of the cone's piston and break-up range
    double breakupStartHz;                   // where the cone stops moving as one piece
    double breakupDepthDb;                   // size of the narrow break-up peaks and dips at that frequency
    double capRecessM;                       // depth of the dust cap behind the baffle: the acoustic centre
};

/** The closed 4x12 enclosure around the speakers: its inner dimensions set the standing waves the cones
    couple to, its size the low-end thump. */
struct Enclosure
{
    double widthM, heightM, depthM; // inner dimensions
    double thumpHz, thumpQ, thumpDb; // the box's low-frequency bump
    double backReflection;           // share of the rear wave that comes back through the cone
};

/** One speaker of one cabinet model: which voice, which box, where in the box, and its own irregularities. */
struct SpeakerModel
{
    const char* name;           // display name of the cabinet model
    const SpeakerVoice* voice;
    const Enclosure* enclosure;
    double column;              // horizontal position of the speaker in the box, 0 (left) to 1 (right)
    double heightM;             // height of the speaker centre above the floor
    int neighbourSide;          // +1: the horizontally adjacent speaker lies towards +X, -1: towards -X
    std::uint32_t seed;         // individual irregularities of this speaker's cone
};

/** A close-up dynamic microphone: its capsule response on axis, how it hears off its axis and how its
    proximity bass grows as the source comes near. */
struct MicrophoneModel
{
    const char* name;
    double lowCutHz;                          // second-order low cut of the capsule in the far field
    double proximityHz, proximityDb;          // bass shelf with the source's acoustic centre at proximityM
    double proximityM;                        // the proximity bass falls as proximityM / distance beyond it
    double bodyHz, bodyQ, bodyDb;             // the capsule's mid character
    double presenceHz, presenceQ, presenceDb; // presence peak
    double topDipHz, topDipQ, topDipDb;       // the dip above the presence peak
    double topHz;                             // upper limit of the capsule
    double offAxisHighLossDb;                 // loss of highs at 90 degrees (capsule size)
    double polar;                             // first-order polar pattern a + (1 - a) cos: 0.5 cardioid
    double grilleM;                           // capsule recess behind the front of the grille
    double grilleReflection;                  // share bounced between the microphone body and the baffle
};

// clang-format off
// Speaker types: a 60-watt ceramic speaker with forward upper mids and a presence peak above a notch, in three
// builds; a greenback-type 25-watt speaker with softer, earlier break-up and warm low mids; a 100-watt
// speaker with a flat, tight response and extended top.
//                                                  res   Q    low-mid          forward            notch              presence          roll-off break-up   cap
inline constexpr SpeakerVoice vintage30         { 100.0, 1.6,  480.0, 0.9, -3.0, 2450.0, 1.7, 9.0, 3450.0, 3.5,-10.0, 4400.0, 2.8, 7.0, 5300.0, 1000.0, 1.6, 0.050};
inline constexpr SpeakerVoice vintage30Smooth   { 106.0, 1.8,  420.0, 1.0, -2.0, 2200.0, 1.4, 6.5, 3200.0, 3.0, -7.0, 4100.0, 2.4, 5.0, 5100.0,  900.0, 1.6, 0.055};
inline constexpr SpeakerVoice vintage30Bright   { 110.0, 1.5,  560.0, 0.9, -4.0, 2750.0, 1.8, 9.0, 3750.0, 3.5, -8.0, 5000.0, 3.0, 7.5, 6200.0, 1150.0, 1.7, 0.048};
inline constexpr SpeakerVoice greenback25       {  72.0, 1.3,  260.0, 0.8,  4.0, 1350.0, 1.2, 4.5, 2100.0, 2.0, -4.0, 2900.0, 2.0, 2.0, 3700.0,  650.0, 1.9, 0.060};
inline constexpr SpeakerVoice heavy100          {  85.0, 0.7,  400.0, 0.7,  2.5, 1800.0, 0.8, 0.0, 2700.0, 2.0, -1.5, 5800.0, 1.6, 4.0, 7000.0, 1200.0, 3.0, 0.036};

// Enclosures:                                   width height depth  thump Hz Q    dB   back
inline constexpr Enclosure gasolineBox          { 0.74, 0.72, 0.34,  110.0, 1.4,  1.0, 0.12};
inline constexpr Enclosure britSlantBox         { 0.76, 0.76, 0.30,  125.0, 1.2, -1.0, 0.10};
inline constexpr Enclosure caliOversizedBox     { 0.72, 0.80, 0.40,   92.0, 1.1,  4.0, 0.16};
inline constexpr Enclosure eagleCompactBox      { 0.70, 0.70, 0.28,  140.0, 1.5, -2.0, 0.08};

inline constexpr std::array<SpeakerModel, 8> speakerModels{{
    // name                    voice               box                column height side seed
    {"4x12 Gasoline V30",      &vintage30,         &gasolineBox,      0.27, 0.62, -1, 11u},
    {"4x12 Gasoline K100",     &heavy100,          &gasolineBox,      0.73, 0.30,  1, 23u},
    {"4x12 Brit G12M TL",      &greenback25,       &britSlantBox,     0.27, 0.62,  1, 37u},
    {"4x12 Brit G12M TR",      &greenback25,       &britSlantBox,     0.73, 0.62, -1, 41u},
    {"4x12 Cali Rect V30 BR",  &vintage30Smooth,   &caliOversizedBox, 0.73, 0.30, -1, 53u},
    {"4x12 Cali Rect V30 TL",  &vintage30Smooth,   &caliOversizedBox, 0.27, 0.62,  1, 67u},
    {"4x12 Eagle Pro V30 BR",  &vintage30Bright,   &eagleCompactBox,  0.73, 0.30, -1, 79u},
    {"4x12 Eagle Pro V30 BL",  &vintage30Bright,   &eagleCompactBox,  0.27, 0.30,  1, 83u},
}};

inline constexpr std::array<MicrophoneModel, 2> microphoneModels{{
    // A small dynamic with a strong presence rise, a dip above it and a thick proximity bass; a slim
    // hypercardioid dynamic with a flatter, extended top and less proximity.
    // name     low cut  proximity Hz dB  at     body Hz Q    dB    presence Hz Q  dB   top dip Hz Q  dB    top    off-axis polar grille refl
    {"Dyn 57",  120.0,   220.0, 12.0, 0.070,   700.0, 0.8, -2.5,  5600.0, 1.0, 7.0,  8800.0, 3.0, -5.0, 14000.0, 9.0,  0.50, 0.010, 0.30},
    {"Dyn 201",  55.0,   160.0, 11.0, 0.070,   250.0, 0.7,  2.0,  3600.0, 0.7, 0.5, 10500.0, 2.0, -1.5, 18000.0, 5.0,  0.37, 0.004, 0.08},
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
