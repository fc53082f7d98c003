/*
 * Describes the graphic equaliser's panel as a table and passes it to FaderBankComponent, keeping
 * only the sub lows knob and its label as direct references. Ten rows bind faders to consecutive
 * band parameters, an eleventh binds the level fader, and the rest cover two knobs, the lamp and
 * the footswitch. The displays declared ahead of the table decide how a parameter value is written
 * in its label. Two knob rows and the first fader row carry claims beside their sentence, each
 * pairing a word of that sentence with a frequency in Hz.
 */
#include "graphics/modules/effects/MarrowindGEQ10Component.h"

#include "graphics/modules/PanelTables.h"
#include "models/marrowindgeq10/MarrowindGEQ10.h"

namespace
{
using namespace PanelTables;
using Equaliser = Pyravin::MarrowindGEQ10;

// The ten band faders carry the panel's printed +-12 dB scale over their travel; the level fader shows its
// decibels and the two knobs their share, as the processors define them.
constexpr ValueDisplay printed{1, "dB", 24.0, -12.0};
// Has no factor or offset, unlike `printed`, which turns a fader at 0.75 of its travel into 24 x
// 0.75 - 12 = 6 dB.
constexpr ValueDisplay decibels{1, "dB"};
// Shows a parameter of 0.25 as 25 %. Being declared in this namespace, it takes precedence over a
// `percent` that the using-directive may bring in.
constexpr ValueDisplay percent{0, "%", 100.0};
// The scale of all eleven fader rows; one constant keeps their thumbs the same size.
constexpr float f = 0.6666667f;
// The rows count up from here, band + 0 for 31 Hz to band + 9 for 16 kHz, so the equaliser's band
// parameters have to stay consecutive and in rising order of frequency. Otherwise a fader would
// move a band other than the one in its caption.
constexpr int band = Equaliser::firstBandParameter;

// clang-format off
constexpr PanelControl controls[] = {
    // name, kind, strip, frames, parameter, scale, centre x and y on the reference canvas, value label,
    // frames inverted, caption, the manual's sentence
    {"31",         Kind::fader,      "FaderThumb.png",       240, band + 0,                      f,    64,  227, valueLabelAt(64, 87, printed), upright, captionAt("31", 0, 93),
         PanelControl::Manual{.what = "Boosts or cuts the band around 31 Hz: the lowest rumble.", .claims = {{"Boosts or cuts", 31.2}}}},
    {"62",         Kind::fader,      "FaderThumb.png",       240, band + 1,                      f,    104, 227, valueLabelAt(104, 87, printed), upright, captionAt("62", 0, 93),
         says("The band around 62 Hz: the thump of the low strings.")},
    {"125",        Kind::fader,      "FaderThumb.png",       240, band + 2,                      f,    145, 227, valueLabelAt(145, 87, printed), upright, captionAt("125", 0, 93),
         says("The band around 125 Hz: low end.")},
    {"250",        Kind::fader,      "FaderThumb.png",       240, band + 3,                      f,    186, 227, valueLabelAt(186, 87, printed), upright, captionAt("250", 0, 93),
         says("The band around 250 Hz: body.")},
    {"500",        Kind::fader,      "FaderThumb.png",       240, band + 4,                      f,    227, 227, valueLabelAt(227, 87, printed), upright, captionAt("500", 0, 93),
         says("The band around 500 Hz: low mids.")},
    {"1k",         Kind::fader,      "FaderThumb.png",       240, band + 5,                      f,    267, 227, valueLabelAt(267, 87, printed), upright, captionAt("1K", 0, 93),
         says("The band around 1 kHz: mids.")},
    {"2k",         Kind::fader,      "FaderThumb.png",       240, band + 6,                      f,    308, 227, valueLabelAt(308, 87, printed), upright, captionAt("2K", 0, 93),
         says("The band around 2 kHz: bite.")},
    {"4k",         Kind::fader,      "FaderThumb.png",       240, band + 7,                      f,    349, 227, valueLabelAt(349, 87, printed), upright, captionAt("4K", 0, 93),
         says("The band around 4 kHz: presence.")},
    {"8k",         Kind::fader,      "FaderThumb.png",       240, band + 8,                      f,    390, 227, valueLabelAt(390, 87, printed), upright, captionAt("8K", 0, 93),
         says("The band around 8 kHz: fizz.")},
    {"16k",        Kind::fader,      "FaderThumb.png",       240, band + 9,                      f,    432, 227, valueLabelAt(432, 87, printed), upright, captionAt("16K", 0, 93),
         says("The band around 16 kHz: air.")},
    {"level",      Kind::fader,      "FaderThumb.png",       240, Equaliser::levelParameter,     f,    473, 227, valueLabelAt(473, 87, decibels), upright, captionAt("LEVEL", 0, 93),
         says("The equaliser's output level.")},
    {"subLows",    Kind::knob,       "Knob.png",             99,  Equaliser::subLowsParameter,   0.6f, 100, 396, valueLabelAt(100, 360, percent), upright, captionAt("SUB LOWS", 0, 42),
         PanelControl::Manual{.what = "Lifts the deepest lows, around 22 Hz below the 31 Hz band.", .claims = {{"Lifts", 22.0}}}},
    {"highNotch",  Kind::knob,       "Knob.png",             99,  Equaliser::highNotchParameter, 0.6f, 433, 396, valueLabelAt(433, 360, percent), upright, captionAt("HIGH NOTCH", 0, 42),
         PanelControl::Manual{.what = "Cuts a narrow band of the highs around 6.3 kHz, where fizz sits, by about 7 dB, and lifts the presence around 2.5 kHz a little (under 1 dB).", .claims = {{"Cuts", 6300.0}, {"lifts", 2500.0}}}},
    {"lamp",       Kind::lamp,       "IndicatorPower.png",   2,   Equaliser::statusParameter,    0.5f, 266, 94},
    {"footswitch", Kind::footswitch, "ButtonFootswitch.png", 2,   Equaliser::statusParameter,    0.5f, 266, 396},
};
// clang-format on
} // namespace

// The level row comes after the ten band rows, in line with the header, which names the level
// fader as the last of `faders`. Keep that order when adding or moving rows.
PanelTable MarrowindGEQ10Component::table()
{
    return {Kavaro::Model::MarrowindGEQ10, controls};
}

// The base is built from the table first; only then are the knob and its label looked up under
// "subLows", which has to match the row's name. The high notch knob has a row but no reference
// here.
MarrowindGEQ10Component::MarrowindGEQ10Component(Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : FaderBankComponent(masterEditor, table()), subLowsKnob(control<FilmStripKnob>("subLows")),
      subLowsLabel(labelOf("subLows"))
{
}
