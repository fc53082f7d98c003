/*
 * Describes the whole panel as one constant table of rows, which the base class receives through
 * table() when the panel is built. The constructor then looks controls up by row name and keeps
 * references to those that code needs to reach. Rows that name a parameter carry their own link to
 * the model; the reset row is unbound, so the constructor gives it its click action.
 */
#include "graphics/modules/amplifiers/MarshallJCM800HotModV2Component.h"

#include "graphics/modules/PanelTables.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2.h"

namespace
{
using namespace PanelTables;
using Amp = Pyravin::MarshallJCM800HotModV2;

// Shared by all rows, lamps included, so changing it resizes the whole set of controls while their
// centres stay where they are.
constexpr float s = 0.45f;

// Both lamps are drawn from the Hot Mod Gain lamp's strip.
// clang-format off
constexpr PanelControl controls[] = {
    // name, kind, strip, frames, parameter, scale, centre x and y on the reference canvas, value label,
    // frames inverted, caption, the manual's sentence
    {"reset",          Kind::kick,   "ButtonStatus.png",        2,   unbound,                  s, 271, 613, {}, inverted, captionAt("RESET", 0, 43),
         says("Sets every control of the amplifier back to its own first settings.")},
    {"hotModGainLamp", Kind::lamp,   "IndicatorHotModGain.png", 2,   Amp::hotModGainParameter, s, 517, 572},
    {"hotModDeepLamp", Kind::lamp,   "IndicatorHotModGain.png", 2,   Amp::hotModDeepParameter, s, 556, 572},
    {"hotModGain",     Kind::toggle, "ButtonHotModGain.png",    2,   Amp::hotModGainParameter, s, 517, 613, noLabel, upright, captionAt("GAIN", 0, -64),
         says("Adds the modification's extra gain stage; the lamp over it lights.", "HOT MOD")},
    {"hotModDeep",     Kind::toggle, "ButtonHotModDeep.png",    2,   Amp::hotModDeepParameter, s, 556, 613, noLabel, upright, captionAt("DEEP", 0, -64),
         says("Adds the modification's low-end boost; the lamp over it lights.", "HOT MOD")},
    {"gain",           Kind::knob,   "KnobGain.png",            111, Amp::gainParameter,       s, 989, 613, valueLabelAt(989, 569, zeroToTen), upright, captionAt("GAIN", 0, 43),
         says("The preamp's gain.")},
    {"bass",           Kind::knob,   "KnobBass.png",            111, Amp::bassParameter,       s, 686, 613, valueLabelAt(686, 569, zeroToTen), upright, captionAt("BASS", 0, 43),
         says("The lows of the tone stack.")},
    {"middle",         Kind::knob,   "KnobMids.png",            111, Amp::middleParameter,     s, 762, 613, valueLabelAt(762, 569, zeroToTen), upright, captionAt("MIDDLE", 0, 43),
         says("The mids of the tone stack.")},
    {"treble",         Kind::knob,   "KnobTreble.png",          111, Amp::trebleParameter,     s, 838, 613, valueLabelAt(838, 569, zeroToTen), upright, captionAt("TREBLE", 0, 43),
         says("The highs of the tone stack.")},
    {"volume",         Kind::knob,   "KnobVolume.png",          111, Amp::volumeParameter,     s, 913, 613, valueLabelAt(913, 569, zeroToTen), upright, captionAt("MASTER", 0, 43),
         says("The master volume: the amplifier's loudness and how hard the power amplifier works.")},
    {"presence",       Kind::knob,   "KnobPresence.png",        111, Amp::presenceParameter,   s, 610, 613, valueLabelAt(610, 569, zeroToTen), upright, captionAt("PRESENCE", 0, 43),
         says("The power amplifier's upper highs.")},
};
// clang-format on
} // namespace

// Static because the constructor passes its result to the base class, before any member of the
// panel exists.
PanelTable MarshallJCM800HotModV2Component::table()
{
    // The rows have static storage, so they outlive the returned table and the panels built from
    // it.
    return {Kavaro::Model::MarshallJCM800HotModV2, controls};
}

// The base class must come first: it is given the table, and the lookups that follow ask it for
// controls by name. Each string has to match a row's name exactly, and the type asked for has to
// suit the row's kind, as with a knob row and FilmStripKnob. Renaming a row means changing its
// lookup here too.
MarshallJCM800HotModV2Component::MarshallJCM800HotModV2Component(
    Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : KavaroModuleEditor(masterEditor, table()), gainKnob(control<FilmStripKnob>("gain")),
      volumeKnob(control<FilmStripKnob>("volume")), resetButton(control<FilmStripKickButton>("reset")),
      hotModGainSwitch(control<FilmStripToggleButton>("hotModGain")),
      hotModDeepSwitch(control<FilmStripToggleButton>("hotModDeep")),
      hotModGainIndicator(control<FilmStripToggleButton>("hotModGainLamp")), gainLabel(labelOf("gain"))
{
    // This row has no parameter, so a click acts on the model only through this handler.
    resetButton.onClick = [this] { restoreDefaultSettings(); };
    // The same canvas the row coordinates are measured on: the gain knob's centre at 989, 613 lies
    // about 62 percent across and 68 percent down.
    setResizable(1600, 900);
}

// The control members are references, so destroying the panel's own members deletes no control.
MarshallJCM800HotModV2Component::~MarshallJCM800HotModV2Component() = default;

// Draws only the background; JUCE paints child components after their parent, so they appear on
// top of it.
void MarshallJCM800HotModV2Component::paint(juce::Graphics& g)
{
    paintStretchedWithFade(g, "Background.png");
}
