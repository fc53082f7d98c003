#include "graphics/modules/stompboxes/MaxonApexComponent.h"

#include "graphics/modules/PanelTables.h"
#include "models/maxonapex/MaxonApex.h"

namespace
{
using namespace PanelTables;
using Pedal = Pyravin::MaxonApex;

// clang-format off
constexpr PanelControl controls[] = {
    // name, kind, strip, frames, parameter, scale, centre x and y on the reference canvas, value label
    {"drive",      Kind::knob,       "KnobDrive.png",        111, Pedal::overdriveParameter, 0.5f, 208, 122, valueLabelAt(207, 61, zeroToTen)},
    {"level",      Kind::knob,       "KnobLevel.png",        111, Pedal::balanceParameter,   0.5f, 327, 122, valueLabelAt(326, 61, zeroToTen)},
    {"tone",       Kind::knob,       "KnobTone.png",         111, Pedal::toneParameter,      0.5f, 266, 202, valueLabelAt(266, 145, zeroToTen)},
    {"lamp",       Kind::lamp,       "IndicatorPower.png",   2,   Pedal::statusParameter,    0.5f, 266, 94},
    {"footswitch", Kind::footswitch, "ButtonFootswitch.png", 2,   Pedal::statusParameter,    0.5f, 266, 370},
};
// clang-format on
} // namespace

MaxonApexComponent::MaxonApexComponent(Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : ThreeKnobPedalComponent(masterEditor, {Kavaro::Model::MaxonApex, controls})
{
}
