/*
 * Supplies the table for the overdrive pedal's face; ThreeKnobPedalComponent does the sizing and
 * painting. Three knobs, a lamp and a footswitch are each tied to a parameter of the pedal, the
 * last two to the same status parameter.
 */
#include "graphics/modules/stompboxes/MaxonApexComponent.h"

#include "graphics/modules/PanelTables.h"
#include "models/maxonapex/MaxonApex.h"

namespace
{
using namespace PanelTables;
using Pedal = Pyravin::MaxonApex;

// clang-format off
constexpr PanelControl controls[] = {
    // name, kind, strip, frames, parameter, scale, centre x and y on the reference canvas, value label,
    // frames inverted, caption, the manual's sentence
    {"drive",      Kind::knob,       "KnobDrive.png",        111, Pedal::overdriveParameter, 0.5f, 208, 122, valueLabelAt(207, 61, zeroToTen), upright, captionAt("DRIVE", -3, 48),
         says("How hard the pedal clips: from a light edge to a full overdrive.")},
    {"level",      Kind::knob,       "KnobLevel.png",        111, Pedal::balanceParameter,   0.5f, 327, 122, valueLabelAt(326, 61, zeroToTen), upright, captionAt("LEVEL", 2, 48),
         says("The pedal's output level: with DRIVE low and LEVEL high it pushes the amplifier's input like a boost.")},
    {"tone",       Kind::knob,       "KnobTone.png",         111, Pedal::toneParameter,      0.5f, 266, 202, valueLabelAt(266, 145, zeroToTen), upright, captionAt("TONE", 0, 48),
         says("Darker to the left, brighter to the right.")},
    {"lamp",       Kind::lamp,       "IndicatorPower.png",   2,   Pedal::statusParameter,    0.5f, 266, 94},
    {"footswitch", Kind::footswitch, "ButtonFootswitch.png", 2,   Pedal::statusParameter,    0.5f, 266, 370},
};
// clang-format on
} // namespace

// Row names and parameter names differ here: "drive" is bound to the overdrive parameter and
// "level" to the balance parameter. Code that looks up a control needs the row name, not the
// parameter's.
PanelTable MaxonApexComponent::table()
{
    return {Kavaro::Model::MaxonApex, controls};
}

// Keeps no references of its own, so renaming a row breaks no lookup in this class.
MaxonApexComponent::MaxonApexComponent(Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : ThreeKnobPedalComponent(masterEditor, table())
{
}
