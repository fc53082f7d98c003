/*
 * Supplies the table for the boost pedal's face and leaves the building, sizing and painting to
 * ThreeKnobPedalComponent and its base. The three knobs, each with its own film strip, are bound
 * to the pedal's treble, bass and volume parameters, and the lamp and footswitch share the status
 * parameter.
 */
#include "graphics/modules/stompboxes/AirisEffectsLiverkickComponent.h"

#include "graphics/modules/PanelTables.h"
#include "models/liverkick/AirisEffectsLiverkick.h"

namespace
{
using namespace PanelTables;
using Pedal = Pyravin::AirisEffectsLiverkick;

// The knobs' printed -10 to +10 dials over their travel.
constexpr ValueDisplay dial{1, "", 20.0, -10.0};

// clang-format off
constexpr PanelControl controls[] = {
    // name, kind, strip, frames, parameter, scale, centre x and y on the reference canvas, value label,
    // frames inverted, caption, the manual's sentence
    {"treble",     Kind::knob,       "KnobHigh.png",         111, Pedal::trebleParameter, 0.5f,  336, 140, valueLabelAt(336, 86, zeroToTen), upright, captionAt("TREBLE", 0, 48),
         PanelControl::Manual{.what = "Cuts or boosts the highs of the boosted signal.", .claims = {{"Cuts or boosts", 5000.0}}}},
    {"bass",       Kind::knob,       "KnobLow.png",          111, Pedal::bassParameter,   0.5f,  196, 140, valueLabelAt(196, 86, zeroToTen), upright, captionAt("BASS", 0, 48),
         PanelControl::Manual{.what = "Cuts or boosts the low end of the boosted signal.", .claims = {{"Cuts or boosts", 80.0}}}},
    {"volume",     Kind::knob,       "KnobVolume.png",       111, Pedal::volumeParameter, 0.45f, 266, 222, valueLabelAt(266, 168, zeroToTen), upright, captionAt("VOLUME", 0, 48),
         PanelControl::Manual{.what = "How much the pedal boosts: into a driven amplifier, more gain and sustain; into a clean one, more level.", .claims = {{"boosts", 1000.0}}}},
    {"lamp",       Kind::lamp,       "IndicatorPower.png",   2,   Pedal::statusParameter, 0.5f,  266, 355},
    {"footswitch", Kind::footswitch, "ButtonFootswitch.png", 2,   Pedal::statusParameter, 0.5f,  266, 410},
};
// clang-format on
constexpr const char* labelOrder[] = {"bass", "treble", "volume"};
} // namespace

// Passes a label order as a third entry because the rows start with treble. The order names bass
// (x = 196) and treble (x = 336) from left to right, then volume, which sits lower at y = 222. Its
// strings repeat the row names, so a renamed row has to be renamed there too.
PanelTable AirisEffectsLiverkickComponent::table()
{
    return {Kavaro::Model::AirisEffectsLiverkick, controls, labelOrder};
}

// Static `table()` can be called here although the object is not built yet.
AirisEffectsLiverkickComponent::AirisEffectsLiverkickComponent(
    Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : ThreeKnobPedalComponent(masterEditor, table())
{
}
