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
constexpr ValueDisplay decibels{1, "dB"};
constexpr ValueDisplay percent{0, "%", 100.0};
constexpr float f = 0.6666667f;
constexpr int band = Equaliser::firstBandParameter;

// clang-format off
constexpr PanelControl controls[] = {
    // name, kind, strip, frames, parameter, scale, centre x and y on the reference canvas, value label
    {"31",         Kind::fader,      "FaderThumb.png",       240, band + 0,                      f,    64,  227, valueLabelAt(64, 87, printed)},
    {"62",         Kind::fader,      "FaderThumb.png",       240, band + 1,                      f,    104, 227, valueLabelAt(104, 87, printed)},
    {"125",        Kind::fader,      "FaderThumb.png",       240, band + 2,                      f,    145, 227, valueLabelAt(145, 87, printed)},
    {"250",        Kind::fader,      "FaderThumb.png",       240, band + 3,                      f,    186, 227, valueLabelAt(186, 87, printed)},
    {"500",        Kind::fader,      "FaderThumb.png",       240, band + 4,                      f,    227, 227, valueLabelAt(227, 87, printed)},
    {"1k",         Kind::fader,      "FaderThumb.png",       240, band + 5,                      f,    267, 227, valueLabelAt(267, 87, printed)},
    {"2k",         Kind::fader,      "FaderThumb.png",       240, band + 6,                      f,    308, 227, valueLabelAt(308, 87, printed)},
    {"4k",         Kind::fader,      "FaderThumb.png",       240, band + 7,                      f,    349, 227, valueLabelAt(349, 87, printed)},
    {"8k",         Kind::fader,      "FaderThumb.png",       240, band + 8,                      f,    390, 227, valueLabelAt(390, 87, printed)},
    {"16k",        Kind::fader,      "FaderThumb.png",       240, band + 9,                      f,    432, 227, valueLabelAt(432, 87, printed)},
    {"level",      Kind::fader,      "FaderThumb.png",       240, Equaliser::levelParameter,     f,    473, 227, valueLabelAt(473, 87, decibels)},
    {"subLows",    Kind::knob,       "Knob.png",             99,  Equaliser::subLowsParameter,   0.6f, 100, 396, valueLabelAt(100, 360, percent)},
    {"highNotch",  Kind::knob,       "Knob.png",             99,  Equaliser::highNotchParameter, 0.6f, 433, 396, valueLabelAt(433, 360, percent)},
    {"lamp",       Kind::lamp,       "IndicatorPower.png",   2,   Equaliser::statusParameter,    0.5f, 266, 94},
    {"footswitch", Kind::footswitch, "ButtonFootswitch.png", 2,   Equaliser::statusParameter,    0.5f, 266, 396},
};
// clang-format on
} // namespace

MarrowindGEQ10Component::MarrowindGEQ10Component(Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : FaderBankComponent(masterEditor, {Kavaro::Model::MarrowindGEQ10, controls}),
      subLowsKnob(control<FilmStripKnob>("subLows")), subLowsLabel(labelOf("subLows"))
{
}
