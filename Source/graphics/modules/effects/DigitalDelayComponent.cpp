/*
 * Runs a delay panel whose time can be set in milliseconds or as a note value, with two knobs
 * stacked on one spot and two readouts on another. The idle callback reads the sync parameter and
 * shows the pair that applies. Taps, from the button or from a caller with its own time stamp, go
 * through one calculator shared by all panels of this kind, and an accepted rate is written to the
 * delay time parameter. Resizing passes through the base class first and then places the two
 * readouts again.
 */
#include "graphics/modules/effects/DigitalDelayComponent.h"

#include "graphics/modules/PanelTables.h"
#include "pyravin_audio/effects/FilteredPingPongDelayEffect.h"
#include "pyravin_audio/tempo/TapTempoCalculator.h"
#include "pyravin_core/containers/Array.h"
#include "pyravin_dsp/delays/DelayLine.h"

#include <algorithm>

namespace
{
using namespace PanelTables;
using Delay = Pyravin::FilteredPingPongDelayEffect<double, Pyravin::DelayLine>;

/** Every delay panel's taps: three taps, at most 3000 ms apart. */
Pyravin::TapTempoCalculator& tapTempo()
{
    // Created at the first call and kept until the program ends. Since it belongs to no panel,
    // taps already counted survive the closing of one panel and count towards the next tap in
    // another.
    static Pyravin::TapTempoCalculator calculator(3, 3000, 2.0, 960.0);
    return calculator;
}

constexpr ValueDisplay rate{1, "Hz"};

// Every numeric label shows its parameter over the range the slot's delay processors work in. The time and
// tempo knobs share one place and one readout: "BPM Sync" shows one of them.
// The lower knobs' captions keep clear of the footswitches under them.
// clang-format off
constexpr PanelControl controls[] = {
    // name, kind, strip, frames, parameter, scale, centre x and y on the reference canvas, value label,
    // frames inverted, caption, the manual's sentence
    {"wetLevel",        Kind::knob,       "Knob.png",             128, Delay::wetLevelParameter,        0.8f, 160, 134, valueLabelAt(160, 80, percent), upright, captionAt("MIX", 0, 50),
         says("The level of the repeats beside the dry sound.")},
    {"feedback",        Kind::knob,       "Knob.png",             128, Delay::feedbackParameter,        0.8f, 270, 134, valueLabelAt(270, 80, percent), upright, captionAt("FEEDBACK", 0, 50),
         says("How much of each repeat comes back: more repeats to the right.")},
    {"delayTime",       Kind::knob,       "Knob.png",             128, Delay::delayTimeParameter,       0.8f, 380, 134, valueLabelAt(435, 220, milliseconds), upright, captionAt("TIME", 0, 50),
         says("The time between repeats; the box under the knob shows it.", "SYNC off")},
    {"delayTempo",      Kind::knob,       "Knob.png",             128, Delay::delayTempoParameter,      0.8f, 380, 134, namesLabelAt(435, 220), upright, {},
         PanelControl::Manual{.what = "The time between repeats as a note value of the tempo (TEMPO in the header): T a triplet, D a dotted note.", .where = "SYNC on", .caption = "TIME"}},
    {"modulationDepth", Kind::knob,       "Knob.png",             128, Delay::modulationDepthParameter, 0.8f, 104, 302, valueLabelAt(104, 248, percent), upright, captionAt("DEPTH", -4, 50),
         says("How far the repeats' pitch wavers.")},
    {"modulationRate",  Kind::knob,       "Knob.png",             128, Delay::modulationRateParameter,  0.8f, 215, 302, valueLabelAt(215, 248, rate), upright, captionAt("RATE", 0, 50),
         says("How fast the repeats' pitch wavers.")},
    {"hpf",             Kind::knob,       "Knob.png",             128, Delay::hpfFrequencyParameter,    0.8f, 324, 302, valueLabelAt(324, 248, hertz), upright, captionAt("LOW CUT", -8, 50, 60),
         says("Removes the repeats' lows below this frequency.")},
    {"lpf",             Kind::knob,       "Knob.png",             128, Delay::lpfFrequencyParameter,    0.8f, 435, 302, valueLabelAt(435, 248, kilohertz), upright, captionAt("HIGH CUT", 9, 50, 64),
         says("Removes the repeats' highs above this frequency: darker repeats sit behind the playing.")},
    {"lamp",            Kind::lamp,       "IndicatorPower.png",   2,   Delay::statusParameter,          0.5f, 266, 270},
    {"footswitch",      Kind::footswitch, "ButtonFootswitch.png", 2,   Delay::statusParameter,          0.5f, 158, 378, noLabel, upright, captionAt("ON", 0, 40),
         says("Switches the delay on and off; the lamp shows it.")},
    {"bpmSync",         Kind::toggle,     "ButtonSync.png",       2,   Delay::bpmSyncParameter,         0.5f, 434, 381, {}, inverted, captionAt("SYNC", 0, 37),
         says("Sets TIME as a note value of the tempo instead of in milliseconds.")},
    {"pingPong",        Kind::toggle,     "ButtonSync.png",       2,   Delay::pingPongParameter,        0.5f, 102, 381, {}, inverted, captionAt("PING PONG", 0, 37),
         says("The repeats bounce between left and right (with ROUTING in stereo).")},
    {"tap",             Kind::kick,       "ButtonFootswitch.png", 2,   unbound,                         0.5f, 378, 378, noLabel, upright, captionAt("TAP", 0, 40),
         says("Tap it three times in the rhythm: the time between the taps becomes TIME.")},
};
// clang-format on
constexpr const char* readouts[] = {"delayTime", "delayTempo"};
// The readouts' size and font height on the reference canvas: "2000 ms" fits whole, its figures 5 pixels tall
// or more in the smallest window.
constexpr int readoutWidth = 80, readoutHeight = 24;
// Applied again at each resize, since the font has to follow the panel's scale; the width and
// height above are set once, in the constructor.
constexpr float readoutFontHeight = 18.0f;
} // namespace

// Seven note lengths, each as triplet, plain and dotted, so an entry's index is three times the
// length's place plus 0, 1 or 2: "1/8 D" is 3 times 2 plus 2, index 8. The order carries the
// meaning and must not be sorted by duration: "1/8 D" lasts 3/16 of a whole note, yet stands
// before "1/4 T", which lasts 1/6.
const Pyravin::String DigitalDelayComponent::delaySignatures[21] = {
    "1/32 T", "1/32",  "1/32 D", "1/16 T", "1/16", "1/16 D", "1/8 T", "1/8", "1/8 D", "1/4 T", "1/4",
    "1/4 D",  "1/2 T", "1/2",    "1/2 D",  "1 T",  "1",      "1 D",   "2 T", "2",     "2 D"};

// Static, so that the base class can be given the rows before this object's members exist.
PanelTable DigitalDelayComponent::table()
{
    return {Kavaro::Model::DigitalDelay, controls};
}

// Binds the references by row name once the base class has the table, then adds what the rows
// can't express: note names for the tempo readout, a fixed size for both readouts and the tap
// button's actions. The lookups depend on the exact row names.
DigitalDelayComponent::DigitalDelayComponent(Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : KavaroModuleEditor(masterEditor, table()), wetLevelKnob(control<FilmStripKnob>("wetLevel")),
      delayTimeKnob(control<FilmStripKnob>("delayTime")),
      delayTempoKnob(control<FilmStripKnob>("delayTempo")),
      modulationRateKnob(control<FilmStripKnob>("modulationRate")), hpfKnob(control<FilmStripKnob>("hpf")),
      lpfKnob(control<FilmStripKnob>("lpf")), tapButton(control<FilmStripKickButton>("tap")),
      wetLevelLabel(labelOf("wetLevel")), delayTimeLabel(labelOf("delayTime")),
      delayTempoLabel(labelOf("delayTempo")), modulationRateLabel(labelOf("modulationRate")),
      hpfLabel(labelOf("hpf")), lpfLabel(labelOf("lpf"))
{
    // Gives the tempo label the list of note names, so that it reads as "1/4 D" and not as a
    // number. The label and the knob have to be bound before this, which the initialiser list
    // ensures.
    delayTempoKnob.attachValueLabel(&delayTempoLabel, Pyravin::ParameterTextToValueMapper<double>(
                                                          Pyravin::Array<Pyravin::String>(delaySignatures)));
    // Both readouts get the same treatment because they take turns in one place; a difference in
    // size would show as a jump when sync is switched.
    for (const char* readout : readouts)
    {
        KnobListeningValueLabel& label = labelOf(readout);
        label.fixedVisibility = true;
        // Both are made visible here although they overlap. The next onIdle hides the one that the
        // sync setting doesn't call for.
        label.setVisible(true);
        label.setSize(readoutWidth, readoutHeight);
    }

    // The tap row has no parameter of its own, so the request names the delay time as the target.
    tapButton.setMidiLearn(this, tapLearnData(), nullptr);
    tapButton.onClick = [this]
    {
        // The tap has to be counted before the rate is read, so that the rate includes it. The
        // result says whether there is a rate to use; the rate is passed on either way and
        // applyTapRate drops it after a refused tap.
        const bool accepted = tapTempo().tap();
        applyTapRate(accepted, tapTempo().getTapRateMillis());
    };
    // The square canvas on which the rows' centres and the readouts' positions are given.
    setResizable(533, 533);
}

DigitalDelayComponent::~DigitalDelayComponent() = default;

// Describes what a MIDI control learned on the tap button should drive. It is built afresh at each
// call, so the limits are those of the parameter's range at that moment.
Pyravin::MidiLearnRequest::Data DigitalDelayComponent::tapLearnData() const
{
    // A learned tap sets "Delay Time" over the processors' range of it.
    const Pyravin::Range<float> range = getParameterRange(Delay::delayTimeParameter);
    Pyravin::MidiLearnRequest::Data data;
    data.parameterId = Delay::delayTimeParameter;
    // The limits are in the range's own unit, milliseconds, and not normalised: applyTapRate feeds
    // milliseconds to the same range.
    data.min = range.start;
    data.max = range.end;
    // Marks the request as a tap, which sets it apart from a control that moves the delay time
    // directly.
    data.tap = true;
    return data;
}

// The request made in the constructor holds the range as it was then. Once the base class has
// dealt with the new instance, the range is read again and the button's request replaced.
void DigitalDelayComponent::onControlledInstanceAdded(Pyravin::ProgrammableComponent* instance)
{
    KavaroModuleEditor::onControlledInstanceAdded(instance);
    tapButton.setMidiLearn(this, tapLearnData(), nullptr);
}

// The way in for taps that bring their own time in milliseconds, where the button's click uses
// tap() without one. Both feed the same calculator and end in applyTapRate, so they set the delay
// by the same rules.
void DigitalDelayComponent::tapAt(std::int64_t timeMillis)
{
    const bool accepted = tapTempo().tapAsync(timeMillis);
    applyTapRate(accepted, tapTempo().getTapRateMillis());
}

// Turns the tapped interval into a parameter value. If the range ran evenly from 0 to 2000 ms, a
// rate of 500 would become 0.25.
void DigitalDelayComponent::applyTapRate(bool accepted, double rateMillis)
{
    // A refused tap leaves the delay time as it was, so the first taps of a series don't disturb
    // the sound.
    if (!accepted)
        return;
    // The mean interval is a delay time in milliseconds: its place on the processors' own "Delay Time" range.
    const float value =
        getParameterRange(Delay::delayTimeParameter).toNormalised(static_cast<float>(rateMillis));
    // The limits matter because taps may lie further apart than the range reaches: on an even
    // range of 0 to 2000 ms, 3000 ms would come to 1.5 and is held at 1.0.
    setAudioProcessorParameterValue(Delay::delayTimeParameter, std::max(0.0f, std::min(1.0f, value)), true);
}

void DigitalDelayComponent::paint(juce::Graphics& g)
{
    paintCentred(g, "Background.png");
}

// Shows the time controls that fit the sync parameter, read afresh at each call, so a change made
// outside the panel is followed too.
void DigitalDelayComponent::onIdle()
{
    // The switch is stored as a number, and from 0.5 upwards it counts as on.
    const bool synced = getAudioProcessorParameterValue(Delay::bpmSyncParameter) >= 0.5f;
    // Knob and readout change together and the two pairs get opposite states, so exactly one knob
    // sits on the shared spot and can take the mouse.
    delayTimeKnob.setVisible(!synced);
    delayTimeLabel.setVisible(!synced);
    delayTempoKnob.setVisible(synced);
    delayTempoLabel.setVisible(synced);
    (synced ? delayTempoLabel : delayTimeLabel).synchronizeValue();
    // Clicking the button sets the time in milliseconds, which is not the setting on show while
    // sync is on, so the button is disabled then.
    tapButton.setEnabled(!synced);
    // The fading shows that the button is disabled; full opacity has to be restored explicitly
    // when sync goes off.
    tapButton.setAlpha(synced ? 0.4f : 1.0f);
}

// The base class lays out the panel first. The readouts follow, because their position and font
// set here must be the last word.
void DigitalDelayComponent::onResize()
{
    KavaroModuleEditor::onResize();
    // The time readouts stay shown: they shrink with the panel, clear of the knobs around them.
    if (auto* helper = getResizeHelper())
        for (const char* readout : readouts)
        {
            KnobListeningValueLabel& label = labelOf(readout);
            const PanelControl& place = rowNamed(readout);
            // Position comes from the label's place in the row, not from the knob's centre. Both
            // rows give 435, 220, so the readouts stay on the same spot at any panel size.
            helper->setCenter(label, place.label.x, place.label.y);
            helper->resizeLabelFont(label, readoutFontHeight);
        }
}
