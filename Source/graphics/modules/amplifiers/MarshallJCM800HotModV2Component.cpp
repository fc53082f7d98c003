#include "graphics/modules/amplifiers/MarshallJCM800HotModV2Component.h"

#include "graphics/modules/PanelTables.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2.h"

namespace
{
using namespace PanelTables;
using Amp = Pyravin::MarshallJCM800HotModV2;

constexpr float s = 0.45f;

// Both lamps are drawn from the Hot Mod Gain lamp's strip.
// clang-format off
constexpr PanelControl controls[] = {
    // name, kind, strip, frames, parameter, scale, centre x and y on the reference canvas, value label
    {"reset",          Kind::kick,   "ButtonStatus.png",        2,   unbound,                  s, 271, 613, {}, inverted},
    {"hotModGainLamp", Kind::lamp,   "IndicatorHotModGain.png", 2,   Amp::hotModGainParameter, s, 517, 572},
    {"hotModDeepLamp", Kind::lamp,   "IndicatorHotModGain.png", 2,   Amp::hotModDeepParameter, s, 556, 572},
    {"hotModGain",     Kind::toggle, "ButtonHotModGain.png",    2,   Amp::hotModGainParameter, s, 517, 613},
    {"hotModDeep",     Kind::toggle, "ButtonHotModDeep.png",    2,   Amp::hotModDeepParameter, s, 556, 613},
    {"gain",           Kind::knob,   "KnobGain.png",            111, Amp::gainParameter,       s, 989, 613, valueLabelAt(989, 569, zeroToTen)},
    {"bass",           Kind::knob,   "KnobBass.png",            111, Amp::bassParameter,       s, 686, 613, valueLabelAt(686, 569, zeroToTen)},
    {"middle",         Kind::knob,   "KnobMids.png",            111, Amp::middleParameter,     s, 762, 613, valueLabelAt(762, 569, zeroToTen)},
    {"treble",         Kind::knob,   "KnobTreble.png",          111, Amp::trebleParameter,     s, 838, 613, valueLabelAt(838, 569, zeroToTen)},
    {"volume",         Kind::knob,   "KnobVolume.png",          111, Amp::volumeParameter,     s, 913, 613, valueLabelAt(913, 569, zeroToTen)},
    {"presence",       Kind::knob,   "KnobPresence.png",        111, Amp::presenceParameter,   s, 610, 613, valueLabelAt(610, 569, zeroToTen)},
};
// clang-format on
} // namespace

MarshallJCM800HotModV2Component::MarshallJCM800HotModV2Component(
    Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : KavaroModuleEditor(masterEditor, {Kavaro::Model::MarshallJCM800HotModV2, controls}),
      gainKnob(control<FilmStripKnob>("gain")), volumeKnob(control<FilmStripKnob>("volume")),
      resetButton(control<FilmStripKickButton>("reset")),
      hotModGainSwitch(control<FilmStripToggleButton>("hotModGain")),
      hotModDeepSwitch(control<FilmStripToggleButton>("hotModDeep")),
      hotModGainIndicator(control<FilmStripToggleButton>("hotModGainLamp")), gainLabel(labelOf("gain"))
{
    resetButton.onClick = [this] { restoreDefaultSettings(); };
    setResizable(1600, 900);
}

MarshallJCM800HotModV2Component::~MarshallJCM800HotModV2Component() = default;

void MarshallJCM800HotModV2Component::paint(juce::Graphics& g)
{
    paintStretchedWithFade(g, panelImage("Background.png"));
}
