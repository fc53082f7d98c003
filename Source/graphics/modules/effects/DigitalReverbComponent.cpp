/*
 * Lays out the plate reverb's panel as a table of rows and hands it to KavaroModuleEditor, from
 * which the constructor then fetches single controls by row name. Each row ties a control to one
 * PlateReverb parameter, a film strip and a centre on the reference canvas; the knob rows add a
 * value label, a caption and a manual sentence. The lamp and the footswitch are bound to the same
 * status parameter. The row names are the keys between table and constructor, so both have to
 * change together.
 */
#include "graphics/modules/effects/DigitalReverbComponent.h"

#include "graphics/modules/PanelTables.h"
#include "models/reverb/GriesingerPlateReverb.h"
#include "models/reverb/PlateReverb.h"

namespace
{
using namespace PanelTables;
using Reverb = Pyravin::PlateReverb;

// Every label shows its parameter over the range the slot's reverb processors work in; the modulation rate is
// a fraction of the engine's fastest rate.
const ValueDisplay rate{1, "Hz", Pyravin::GriesingerPlateReverb<double>::Properties().maxModulationRate};

// clang-format off
const PanelControl controls[] = {
    // name, kind, strip, frames, parameter, scale, centre x and y on the reference canvas, value label,
    // frames inverted, caption, the manual's sentence
    {"wetLevel",        Kind::knob,       "Knob.png",             128, Reverb::wetLevelParameter,        0.8f, 160, 134, valueLabelAt(160, 80, percent), upright, captionAt("MIX", 0, 50),
         says("The level of the reverb beside the dry sound.")},
    {"preDelay",        Kind::knob,       "Knob.png",             128, Reverb::preDelayParameter,        0.8f, 270, 134, valueLabelAt(270, 80, milliseconds), upright, captionAt("PRE DELAY", 0, 50),
         says("The gap before the reverb's tail starts, to which the plate itself adds about 9 ms (its early reflections come before it): more keeps the notes clear.")},
    {"time",            Kind::knob,       "Knob.png",             128, Reverb::timeParameter,            0.8f, 380, 134, valueLabelAt(380, 80, percent), upright, captionAt("TIME", 0, 50),
         says("How long the reverb rings.")},
    {"modulationDepth", Kind::knob,       "Knob.png",             128, Reverb::modulationDepthParameter, 0.8f, 104, 240, valueLabelAt(104, 186, percent), upright, captionAt("DEPTH", 0, 50),
         says("How far the reverb's tail wavers.")},
    {"modulationRate",  Kind::knob,       "Knob.png",             128, Reverb::modulationRateParameter,  0.8f, 215, 240, valueLabelAt(215, 186, rate), upright, captionAt("RATE", 0, 50),
         says("How fast the tail wavers.")},
    {"hpf",             Kind::knob,       "Knob.png",             128, Reverb::hpfFrequencyParameter,    0.8f, 324, 240, valueLabelAt(324, 186, hertz), upright, captionAt("LOW CUT", 0, 50),
         says("Removes the reverb's lows below this frequency.")},
    {"lpf",             Kind::knob,       "Knob.png",             128, Reverb::lpfFrequencyParameter,    0.8f, 435, 240, valueLabelAt(434, 186, kilohertz), upright, captionAt("HIGH CUT", 0, 50),
         says("Removes the reverb's highs above this frequency.")},
    {"lamp",            Kind::lamp,       "IndicatorPower.png",   2,   Reverb::statusParameter,          0.5f, 266, 270},
    {"footswitch",      Kind::footswitch, "ButtonFootswitch.png", 2,   Reverb::statusParameter,          0.5f, 266, 396},
};
// clang-format on
} // namespace

// Static, so that the constructor can call it for the base class argument, before the members of
// this class are initialised.
PanelTable DigitalReverbComponent::table()
{
    return {Kavaro::Model::DigitalReverb, controls};
}

// The base constructor runs before the member initialisers, so the lookups can rely on the table
// having been handed over. Each string has to match a name in the first column exactly;
// "preDelay", for example, fetches both a knob and its label. The wet level and modulation depth
// knobs have rows but no reference here.
DigitalReverbComponent::DigitalReverbComponent(Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : KavaroModuleEditor(masterEditor, table()), preDelayKnob(control<FilmStripKnob>("preDelay")),
      timeKnob(control<FilmStripKnob>("time")), modulationRateKnob(control<FilmStripKnob>("modulationRate")),
      hpfKnob(control<FilmStripKnob>("hpf")), lpfKnob(control<FilmStripKnob>("lpf")),
      preDelayLabel(labelOf("preDelay")), timeLabel(labelOf("time")),
      modulationRateLabel(labelOf("modulationRate")), hpfLabel(labelOf("hpf")), lpfLabel(labelOf("lpf"))
{
    // The same units as the centres in the table: x = 266 is the middle of the width.
    setResizable(533, 533);
}

DigitalReverbComponent::~DigitalReverbComponent() = default;

// JUCE paints a component before its children, so the background ends up beneath the knobs and
// labels.
void DigitalReverbComponent::paint(juce::Graphics& g)
{
    paintCentred(g, "Background.png");
}
