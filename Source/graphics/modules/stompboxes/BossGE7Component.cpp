#include "graphics/modules/stompboxes/BossGE7Component.h"

#include "graphics/modules/PanelTables.h"
#include "models/bossge7/BossGE7.h"

namespace
{
using namespace PanelTables;
using Pedal = Pyravin::BossGE7;

// The panel's printed +-15 dB scale over each fader's travel.
constexpr ValueDisplay printed{1, "dB", 30.0, -15.0};
constexpr int band = Pedal::firstBandParameter;

// clang-format off
constexpr PanelControl controls[] = {
    // name, kind, strip, frames, parameter, scale, centre x and y on the reference canvas, value label
    {"100",        Kind::fader,      "FaderThumb.png",       254, band + 0,               0.5f, 161, 174, valueLabelAt(161, 76, printed)},
    {"200",        Kind::fader,      "FaderThumb.png",       254, band + 1,               0.5f, 191, 174, valueLabelAt(191, 76, printed)},
    {"400",        Kind::fader,      "FaderThumb.png",       254, band + 2,               0.5f, 221, 174, valueLabelAt(221, 76, printed)},
    {"800",        Kind::fader,      "FaderThumb.png",       254, band + 3,               0.5f, 251, 174, valueLabelAt(251, 76, printed)},
    {"1.6k",       Kind::fader,      "FaderThumb.png",       254, band + 4,               0.5f, 281, 174, valueLabelAt(281, 76, printed)},
    {"3.2k",       Kind::fader,      "FaderThumb.png",       254, band + 5,               0.5f, 311, 174, valueLabelAt(311, 76, printed)},
    {"6.4k",       Kind::fader,      "FaderThumb.png",       254, band + 6,               0.5f, 341, 174, valueLabelAt(341, 76, printed)},
    {"level",      Kind::fader,      "FaderThumb.png",       254, Pedal::levelParameter,  0.5f, 371, 174, valueLabelAt(371, 76, printed)},
    {"lamp",       Kind::lamp,       "IndicatorPower.png",   2,   Pedal::statusParameter, 0.5f, 266, 70},
    {"footswitch", Kind::footswitch, "ButtonFootswitch.png", 2,   Pedal::statusParameter, 0.5f, 266, 382},
};
// clang-format on
} // namespace

BossGE7Component::BossGE7Component(Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : FaderBankComponent(masterEditor, {Kavaro::Model::BossGE7, controls}),
      footswitch(control<FilmStripToggleButton>("footswitch")),
      powerLed(control<FilmStripToggleButton>("lamp"))
{
}
