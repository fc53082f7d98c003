/*
 * Describes the seven-band equaliser pedal as a table for FaderBankComponent and keeps references
 * to the footswitch and the lamp. Seven rows bind faders to consecutive band parameters and an
 * eighth binds the output level, each with a value label in decibels above it. The lamp and the
 * footswitch share one status parameter and are both fetched as toggle buttons.
 */
#include "graphics/modules/stompboxes/BossGE7Component.h"

#include "graphics/modules/PanelTables.h"
#include "models/bossge7/BossGE7.h"

namespace
{
using namespace PanelTables;
using Pedal = Pyravin::BossGE7;

// The panel's printed +-15 dB scale over each fader's travel.
constexpr ValueDisplay printed{1, "dB", 30.0, -15.0};
// The rows use band + 0 for 100 Hz to band + 6 for 6.4 kHz, so the pedal's band parameters have to
// be consecutive and in this order. Their labels use `printed`: a fader at 0.75 of its travel
// reads 30 x 0.75 - 15 = 7.5 dB, and one at 0.5 reads 0 dB.
constexpr int band = Pedal::firstBandParameter;

// Faders 30 units apart: the captions take turns on two lines.
// clang-format off
constexpr PanelControl controls[] = {
    // name, kind, strip, frames, parameter, scale, centre x and y on the reference canvas, value label,
    // frames inverted, caption, the manual's sentence
    {"100",        Kind::fader,      "FaderThumb.png",       254, band + 0,               0.5f, 161, 174, valueLabelAt(161, 76, printed), upright, captionAt("100", 0, 76),
         PanelControl::Manual{.what = "Boosts or cuts the band around 100 Hz: the low end.", .claims = {{"Boosts or cuts", 100.0}}}},
    {"200",        Kind::fader,      "FaderThumb.png",       254, band + 1,               0.5f, 191, 174, valueLabelAt(191, 76, printed), upright, captionAt("200", 0, 94),
         says("The band around 200 Hz: body and warmth.")},
    {"400",        Kind::fader,      "FaderThumb.png",       254, band + 2,               0.5f, 221, 174, valueLabelAt(221, 76, printed), upright, captionAt("400", 0, 76),
         says("The band around 400 Hz: low mids, where a sound gets boxy.")},
    {"800",        Kind::fader,      "FaderThumb.png",       254, band + 3,               0.5f, 251, 174, valueLabelAt(251, 76, printed), upright, captionAt("800", 0, 94),
         says("The band around 800 Hz: the mids that cut through a band.")},
    {"1.6k",       Kind::fader,      "FaderThumb.png",       254, band + 4,               0.5f, 281, 174, valueLabelAt(281, 76, printed), upright, captionAt("1.6k", 0, 76),
         says("The band around 1.6 kHz: attack and bite.")},
    {"3.2k",       Kind::fader,      "FaderThumb.png",       254, band + 5,               0.5f, 311, 174, valueLabelAt(311, 76, printed), upright, captionAt("3.2k", 0, 94),
         says("The band around 3.2 kHz: presence and edge.")},
    {"6.4k",       Kind::fader,      "FaderThumb.png",       254, band + 6,               0.5f, 341, 174, valueLabelAt(341, 76, printed), upright, captionAt("6.4k", 0, 76),
         says("The band around 6.4 kHz: air and fizz.")},
    {"level",      Kind::fader,      "FaderThumb.png",       254, Pedal::levelParameter,  0.5f, 371, 174, valueLabelAt(371, 76, printed), upright, captionAt("LEVEL", 0, 94),
         says("The pedal's output level: set it so that switching on adds what you want, not just loudness.")},
    {"lamp",       Kind::lamp,       "IndicatorPower.png",   2,   Pedal::statusParameter, 0.5f, 266, 70},
    {"footswitch", Kind::footswitch, "ButtonFootswitch.png", 2,   Pedal::statusParameter, 0.5f, 266, 382},
};
// clang-format on
} // namespace

// The fader rows stand from left to right, x = 161 + 30 x i, which puts the level fader (i = 7) at
// 371. A further fader needs its centre, its value label and its caption line chosen to fit this
// pattern.
PanelTable BossGE7Component::table()
{
    return {Kavaro::Model::BossGE7, controls};
}

// The base comes first, which also lets the header bind `labels` to the base's `faderLabels`. The
// lookups then need the exact row names and the control type that fits the row's kind.
BossGE7Component::BossGE7Component(Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : FaderBankComponent(masterEditor, table()), footswitch(control<FilmStripToggleButton>("footswitch")),
      powerLed(control<FilmStripToggleButton>("lamp"))
{
}
