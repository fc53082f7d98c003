#include "PanelControlLists.h"

#include "models/bossge7/BossGE7.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoro.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2.h"
#include "models/generation4/vudave/VudaveDuzeder.h"
#include "models/liverkick/AirisEffectsLiverkick.h"
#include "models/marrowindgeq10/MarrowindGEQ10.h"
#include "models/maxonapex/MaxonApex.h"
#include "models/reverb/PlateReverb.h"
#include "pyravin_audio/effects/FilteredPingPongDelayEffect.h"
#include "pyravin_dsp/delays/DelayLine.h"
#include "pyravin_gui_basics/controls/FilmStripMultiStateButton.h"

#include <algorithm>
#include <span>
#include <tuple>

namespace ManualControls
{
namespace
{
using Model = Kavaro::Model;
constexpr int unbound = PanelControl::unbound;

/** What the manual says of one panel: its picture's caption, a paragraph on what the list leaves to words
    (an uncaptioned footswitch, how the channels are chosen), the parameter of the footswitch that paragraph
    describes (or none) and the captioned controls in the order the eye meets them. */
struct Panel
{
    Model::Value model;
    const char* picture;
    const char* about;
    int footswitch;
    std::span<const Control> controls;
};
constexpr int noFootswitch = unbound;

namespace ge7
{
using P = Pyravin::BossGE7;
constexpr Control controls[] = {
    {"100",
     nullptr,
     P::firstBandParameter + 0,
     "Boosts or cuts the band around 100 Hz: the low end.",
     nullptr,
     {{"Boosts or cuts", 100.0}}},
    {"200", nullptr, P::firstBandParameter + 1, "The band around 200 Hz: body and warmth."},
    {"400", nullptr, P::firstBandParameter + 2, "The band around 400 Hz: low mids, where a sound gets boxy."},
    {"800", nullptr, P::firstBandParameter + 3, "The band around 800 Hz: the mids that cut through a band."},
    {"1.6k", nullptr, P::firstBandParameter + 4, "The band around 1.6 kHz: attack and bite."},
    {"3.2k", nullptr, P::firstBandParameter + 5, "The band around 3.2 kHz: presence and edge."},
    {"6.4k", nullptr, P::firstBandParameter + 6, "The band around 6.4 kHz: air and fizz."},
    {"LEVEL", nullptr, P::levelParameter,
     "The pedal's output level: set it so that switching on adds what you "
     "want, not just loudness."},
};
} // namespace ge7

namespace liverkick
{
using P = Pyravin::AirisEffectsLiverkick;
constexpr Control controls[] = {
    {"BASS",
     nullptr,
     P::bassParameter,
     "Cuts or boosts the low end of the boosted signal.",
     nullptr,
     {{"Cuts or boosts", 80.0}}},
    {"TREBLE",
     nullptr,
     P::trebleParameter,
     "Cuts or boosts the highs of the boosted signal.",
     nullptr,
     {{"Cuts or boosts", 5000.0}}},
    {"VOLUME",
     nullptr,
     P::volumeParameter,
     "How much the pedal boosts: into a driven amplifier, more gain "
     "and sustain; into a clean one, more level.",
     nullptr,
     {{"boosts", 1000.0}}},
};
} // namespace liverkick

namespace overdrive
{
using P = Pyravin::MaxonApex;
constexpr Control controls[] = {
    {"DRIVE", nullptr, P::overdriveParameter,
     "How hard the pedal clips: from a light edge to a full overdrive."},
    {"TONE", nullptr, P::toneParameter, "Darker to the left, brighter to the right."},
    {"LEVEL", nullptr, P::balanceParameter,
     "The pedal's output level: with DRIVE low and LEVEL high it "
     "pushes the amplifier's input like a boost."},
};
} // namespace overdrive

namespace dodud
{
using A = Pyravin::VudaveDuzeder;
constexpr Control controls[] = {
    {"CH 2", nullptr, A::channelParameter, "Plays channel 2; its lamp lights while channel 2 plays.", ""},
    {"GAIN", "CHANNEL 2", A::ch2GainParameter,
     "Channel 2's preamp gain: crunch at the left, saturated at the "
     "right."},
    {"VOLUME", "CHANNEL 2", A::ch2VolumeParameter, "Channel 2's level into the power amplifier."},
    {"TREBLE", "CHANNEL 2", A::ch2TrebleParameter, "Channel 2's highs."},
    {"MID", "CHANNEL 2", A::ch2MidParameter, "Channel 2's mids."},
    {"BASS", "CHANNEL 2", A::ch2BassParameter, "Channel 2's lows."},
    {"MODE", "CHANNEL 2", A::ch2ModeParameter,
     "Up gives channel 2 a fuller, hotter second stage (its cathode "
     "bypassed), down a tighter one."},
    {"CH 3", nullptr, A::channelParameter,
     "Plays channel 3, the high-gain channel; its lamp lights while "
     "channel 3 plays.",
     ""},
    {"GAIN", "CHANNEL 3", A::ch3GainParameter, "Channel 3's preamp gain."},
    {"VOLUME", "CHANNEL 3", A::ch3VolumeParameter, "Channel 3's level into the power amplifier."},
    {"TREBLE", "CHANNEL 3", A::ch3TrebleParameter, "Channel 3's highs."},
    {"MID", "CHANNEL 3", A::ch3MidParameter, "Channel 3's mids."},
    {"BASS", "CHANNEL 3", A::ch3BassParameter, "Channel 3's lows."},
    {"MID CUT", nullptr, A::midCutSwitchParameter,
     "Switches the mid-cut filter in (its lamp lights): a scooped "
     "sound for both channels."},
    {"DEPTH", "mid cut", A::midCutPotBParameter, "How deep the mid cut scoops."},
    {"LEVEL", "mid cut", A::midCutPotAParameter,
     "The level after the mid cut, to match the sound without it."},
    {"SELECT", nullptr, A::masterSelectParameter,
     "Chooses the master volume: MASTER 1 or MASTER 2 (the lamp "
     "over MASTER 2 lights while it is chosen).",
     "master 1 or master 2"},
    {"MASTER 1", nullptr, A::master1Parameter,
     "The first master volume: the amplifier's loudness while SELECT "
     "chooses it."},
    {"MASTER 2", nullptr, A::master2Parameter,
     "The second master volume, for a louder or quieter setting one "
     "switch away."},
    {"PRESENCE", nullptr, A::presenceParameter, "The power amplifier's upper highs."},
    {"DEEP", nullptr, A::deepParameter, "The power amplifier's low end, how much the cabinet thumps."},
    {"RESET", nullptr, unbound, "Sets every control of the amplifier back to its own first settings."},
};
} // namespace dodud

namespace didurariv
{
using A = Pyravin::DidurarivOvizudAvurazoro;
constexpr Control controls[] = {
    {"RESET", nullptr, unbound, "Sets every control of the amplifier back to its own first settings."},
    {"POWER", nullptr, A::statusParameter, "Lights while the amplifier plays.", "lamp"},
    {"MASTER 1", nullptr, A::master1Parameter,
     "The first master volume: the amplifier's loudness while SELECT "
     "chooses it."},
    {"MASTER 2", nullptr, A::master2Parameter, "The second master volume, one switch away from the first."},
    {"SELECT", nullptr, A::masterSelectParameter,
     "Chooses MASTER 1 or MASTER 2; the lamp beside MASTER 2 "
     "lights while it is chosen.",
     "master 1 or master 2"},
    {"RUMBLE", nullptr, A::rumbleParameter, "The power amplifier's low end."},
    {"SHARP", nullptr, A::sharpParameter, "The power amplifier's highs."},
    {"SHARP CAP", nullptr, A::sharpCapParameter,
     "Three voicings of the network SHARP works in: each click "
     "steps to the next.",
     "three positions"},
    {"CLEAN", nullptr, A::channelParameter,
     "The switch between the CLEAN and LEAD lamps chooses the channel: "
     "the upper row of knobs is the clean channel, the lower the lead "
     "channel; the lamp of the channel playing lights.",
     "clean or lead"},
    {"VOLUME", "clean", A::cleanVolumeParameter, "The clean channel's level."},
    {"BASS", "clean", A::cleanBassParameter, "The clean channel's lows."},
    {"MID", "clean", A::cleanMidParameter, "The clean channel's mids."},
    {"TREBLE", "clean", A::cleanTrebleParameter, "The clean channel's highs."},
    {"GAIN", "clean", A::cleanGainParameter, "The clean channel's gain: breaks up toward the right."},
    {"MODE", "clean", A::cleanModeParameter, "Bright: adds sparkle to the clean channel.",
     "normal or bright"},
    {"VOLUME", "lead", A::leadVolumeParameter, "The lead channel's level."},
    {"BASS", "lead", A::leadBassParameter, "The lead channel's lows."},
    {"MID", "lead", A::leadMidParameter, "The lead channel's mids."},
    {"TREBLE", "lead", A::leadTrebleParameter, "The lead channel's highs."},
    {"GAIN", "lead", A::leadGainParameter, "The lead channel's gain."},
    {"MODE", "lead", A::leadModeParameter, "Crunch (one stage less) or lead (the full gain).",
     "crunch or lead"},
    {"BOOST", nullptr, A::boostStatusParameter,
     "Switches the built-in overdrive in front of the amplifier in "
     "and out."},
    {"LEVEL", "boost", A::boostVolumeParameter, "The boost's output level into the amplifier."},
    {"TONE", "boost", A::boostToneParameter, "The boost's brightness."},
    {"DRIVE", "boost", A::boostGainParameter, "How hard the boost clips."},
};
} // namespace didurariv

namespace jcm
{
using A = Pyravin::MarshallJCM800HotModV2;
constexpr Control controls[] = {
    {"RESET", nullptr, unbound, "Sets every control of the amplifier back to its own first settings."},
    {"GAIN", "HOT MOD", A::hotModGainParameter,
     "Adds the modification's extra gain stage; the lamp over it "
     "lights."},
    {"DEEP", "HOT MOD", A::hotModDeepParameter,
     "Adds the modification's low-end boost; the lamp over it "
     "lights."},
    {"PRESENCE", nullptr, A::presenceParameter, "The power amplifier's upper highs."},
    {"BASS", nullptr, A::bassParameter, "The lows of the tone stack."},
    {"MIDDLE", nullptr, A::middleParameter, "The mids of the tone stack."},
    {"TREBLE", nullptr, A::trebleParameter, "The highs of the tone stack."},
    {"MASTER", nullptr, A::volumeParameter,
     "The master volume: the amplifier's loudness and how hard the power "
     "amplifier works."},
    {"GAIN", nullptr, A::gainParameter, "The preamp's gain."},
};
} // namespace jcm

namespace graphicEq
{
using E = Pyravin::MarrowindGEQ10;
constexpr Control controls[] = {
    {"31",
     nullptr,
     E::firstBandParameter + 0,
     "Boosts or cuts the band around 31 Hz: the lowest rumble.",
     nullptr,
     {{"Boosts or cuts", 31.2}}},
    {"62", nullptr, E::firstBandParameter + 1, "The band around 62 Hz: the thump of the low strings."},
    {"125", nullptr, E::firstBandParameter + 2, "The band around 125 Hz: low end."},
    {"250", nullptr, E::firstBandParameter + 3, "The band around 250 Hz: body."},
    {"500", nullptr, E::firstBandParameter + 4, "The band around 500 Hz: low mids."},
    {"1K", nullptr, E::firstBandParameter + 5, "The band around 1 kHz: mids."},
    {"2K", nullptr, E::firstBandParameter + 6, "The band around 2 kHz: bite."},
    {"4K", nullptr, E::firstBandParameter + 7, "The band around 4 kHz: presence."},
    {"8K", nullptr, E::firstBandParameter + 8, "The band around 8 kHz: fizz."},
    {"16K", nullptr, E::firstBandParameter + 9, "The band around 16 kHz: air."},
    {"LEVEL", nullptr, E::levelParameter, "The equaliser's output level."},
    {"SUB LOWS",
     nullptr,
     E::subLowsParameter,
     "Lifts the deepest lows, around 22 Hz below the 31 Hz band.",
     nullptr,
     {{"Lifts", 22.0}}},
    {"HIGH NOTCH",
     nullptr,
     E::highNotchParameter,
     "Cuts a narrow band of the highs around 6.3 kHz, where fizz sits, by about 7 dB, and lifts the presence "
     "around 2.5 kHz a little (under 1 dB).",
     nullptr,
     {{"Cuts", 6300.0}, {"lifts", 2500.0}}},
};
} // namespace graphicEq

namespace delay
{
using D = Pyravin::FilteredPingPongDelayEffect<double, Pyravin::DelayLine>;
constexpr Control controls[] = {
    {"MIX", nullptr, D::wetLevelParameter, "The level of the repeats beside the dry sound."},
    {"FEEDBACK", nullptr, D::feedbackParameter,
     "How much of each repeat comes back: more repeats to the "
     "right."},
    {"TIME", "SYNC off", D::delayTimeParameter, "The time between repeats; the box under the knob shows it."},
    {"TIME", "SYNC on", D::delayTempoParameter,
     "The time between repeats as a note value of the tempo (TEMPO "
     "in the header): T a triplet, D a dotted note."},
    {"DEPTH", nullptr, D::modulationDepthParameter, "How far the repeats' pitch wavers."},
    {"RATE", nullptr, D::modulationRateParameter, "How fast the repeats' pitch wavers."},
    {"LOW CUT", nullptr, D::hpfFrequencyParameter, "Removes the repeats' lows below this frequency."},
    {"HIGH CUT", nullptr, D::lpfFrequencyParameter,
     "Removes the repeats' highs above this frequency: darker "
     "repeats sit behind the playing."},
    {"PING PONG", nullptr, D::pingPongParameter,
     "The repeats bounce between left and right (with ROUTING in "
     "stereo)."},
    {"ON", nullptr, D::statusParameter, "Switches the delay on and off; the lamp shows it."},
    {"TAP", nullptr, unbound, "Tap it three times in the rhythm: the time between the taps becomes TIME."},
    {"SYNC", nullptr, D::bpmSyncParameter,
     "Sets TIME as a note value of the tempo instead of in milliseconds."},
};
} // namespace delay

namespace reverb
{
using R = Pyravin::PlateReverb;
constexpr Control controls[] = {
    {"MIX", nullptr, R::wetLevelParameter, "The level of the reverb beside the dry sound."},
    {"PRE DELAY", nullptr, R::preDelayParameter,
     "The gap before the reverb's tail starts, to which the plate itself adds about 9 ms (its early "
     "reflections come before it): more keeps the notes clear."},
    {"TIME", nullptr, R::timeParameter, "How long the reverb rings."},
    {"DEPTH", nullptr, R::modulationDepthParameter, "How far the reverb's tail wavers."},
    {"RATE", nullptr, R::modulationRateParameter, "How fast the tail wavers."},
    {"LOW CUT", nullptr, R::hpfFrequencyParameter, "Removes the reverb's lows below this frequency."},
    {"HIGH CUT", nullptr, R::lpfFrequencyParameter, "Removes the reverb's highs above this frequency."},
};
} // namespace reverb

constexpr const char* pedalPicture = "The pedal as the stompbox view shows it.";
constexpr const char* ampPicture = "The panel.";
constexpr const char* effectPicture = "The effect as the effects view shows it.";
constexpr const char* pedalFootswitch =
    "The footswitch turns the pedal on and off; the lamp shows when it is on.";
constexpr const char* effectFootswitch =
    "The footswitch turns the effect on and off; the lamp shows when it is on.";

const Panel panels[] = {
    {Model::BossGE7, pedalPicture,
     "The faders boost a band at the top and cut it at the bottom. The footswitch turns the pedal on and "
     "off; the lamp shows when it is on.",
     ge7::P::statusParameter, ge7::controls},
    {Model::AirisEffectsLiverkick, pedalPicture, pedalFootswitch, liverkick::P::statusParameter,
     liverkick::controls},
    {Model::MaxonApex, pedalPicture, pedalFootswitch, overdrive::P::statusParameter, overdrive::controls},
    {Model::VudaveDuzeder, ampPicture,
     "Two channels, each with its own row of knobs under its name: CH 2 and CH 3 choose the one that plays "
     "(the model's first channel has no controls on this panel). The mid cut, the two master volumes with "
     "their SELECT switch, PRESENCE and DEEP act on both.",
     noFootswitch, dodud::controls},
    {Model::DidurarivOvizudAvurazoro, ampPicture,
     "Two channels, clean and lead, each with its own row of knobs, a built-in overdrive boost in front of "
     "them (right) and a power section with two master volumes (left).",
     noFootswitch, didurariv::controls},
    {Model::MarshallJCM800HotModV2, ampPicture,
     "One channel with a classic tone stack; the two HOT MOD switches add the modification's extra gain and "
     "low end.",
     noFootswitch, jcm::controls},
    {Model::MarrowindGEQ10, effectPicture,
     "The faders boost a band at the top and cut it at the bottom. The footswitch turns the effect on and "
     "off; the lamp shows when it is on.",
     graphicEq::E::statusParameter, graphicEq::controls},
    {Model::DigitalDelay, effectPicture, nullptr, noFootswitch, delay::controls},
    {Model::DigitalReverb, effectPicture, effectFootswitch, reverb::R::statusParameter, reverb::controls},
};

const Panel* panelOf(Model::Value model)
{
    for (const Panel& panel : panels)
        if (panel.model == model)
            return &panel;
    return nullptr;
}

/** What a setting that no control of the panel sets does, in a player's words; its name as the preset stores
    it follows in quotes. */
struct StoredSetting
{
    const char* name;
    const char* words;
};
constexpr StoredSetting storedSettings[] = {
    {"Status", "on or off"},
    {"Ch1 Volume", "channel 1's volume"},
    {"Ch1 Bass", "channel 1's bass"},
    {"Ch1 Mid", "channel 1's mids"},
    {"Ch1 Treble", "channel 1's treble"},
    {"Circuit Mode",
     "which part of the circuit plays: the whole amplifier, the preamp alone or the power amplifier "
     "alone"},
    {"Input Level", "the reverb's input level"},
    {"Output Level", "the reverb's output level"},
    {"Dry Level", "the level of the dry sound"},
    {"Early Reflections", "the level of the first reflections"},
    {"Damping", "how fast the highs of the tail die away"},
    {"Density", "how dense the tail is"},
    {"Tail Spillover", "whether the tail rings out when the effect is switched off"},
    {"Modulation Type", "the shape of the wavering: sine, square, rising or falling saw, or triangle"},
};

/** "words ("Name")" for a stored setting; the bare quoted name for one without words. */
juce::String storedSettingText(const juce::String& name)
{
    for (const StoredSetting& setting : storedSettings)
        if (name == setting.name)
            return juce::String(setting.words) + " (\"" + name + "\")";
    return "\"" + name + "\"";
}

/** The panel's control bound to the parameter that a player works (not a lamp), else its lamp. */
juce::Component* controlFor(KavaroModuleEditor& panel, int parameter)
{
    juce::Component* lamp = nullptr;
    for (juce::Component* child : panel.getChildren())
        if (dynamic_cast<juce::Label*>(child) == nullptr && panel.getBinding(*child) == parameter)
        {
            if (child->isEnabled())
                return child;
            lamp = child;
        }
    return lamp;
}

/** "first to last" as the label writes the knob's two ends; the knob keeps its value. */
juce::String rangeWritten(juce::Slider& knob, KnobListeningValueLabel& label)
{
    const double value = knob.getValue();
    const auto textAt = [&](double position)
    {
        knob.setValue(position, juce::dontSendNotification);
        label.synchronizeValue();
        return label.getText().trim();
    };
    const juce::String range = textAt(knob.getMinimum()) + " to " + textAt(knob.getMaximum());
    knob.setValue(value, juce::dontSendNotification);
    label.synchronizeValue();
    return range;
}

/** The range the value label that follows the knob writes; empty without one. */
juce::String labelledRange(KavaroModuleEditor& panel, juce::Slider& knob)
{
    for (juce::Component* child : panel.getChildren())
        if (auto* label = dynamic_cast<KnobListeningValueLabel*>(child);
            label != nullptr && label->attachedSlider == &knob)
            return rangeWritten(knob, *label);
    return {};
}

/** A list line: "- NAME: range. What." (without a range: "- NAME: What."). */
juce::String itemLine(const juce::String& name, const juce::String& range, const char* what)
{
    return "- " + name + ": " + (range.isNotEmpty() ? range + ". " : juce::String()) + what + "\n";
}

/** What the control's settings are: its value label's range, a switch's positions, or nothing for a
    button. */
juce::String rangeOf(KavaroModuleEditor& panel, const Control& control)
{
    if (control.parameter == unbound || (control.positions != nullptr && *control.positions == 0))
        return {};
    juce::Component* found = controlFor(panel, control.parameter);
    if (auto* selector = dynamic_cast<FilmStripMultiStateButton*>(found))
        return control.positions != nullptr ? control.positions
                                            : juce::String(selector->numFrames) + " positions";
    if (auto* knob = dynamic_cast<juce::Slider*>(found))
        return labelledRange(panel, *knob);
    if (found != nullptr)
        return control.positions != nullptr ? control.positions : "off or on";
    return {};
}
} // namespace

juce::String controlListOf(Kavaro::Model::Value model, KavaroModuleEditor& panel,
                           const KavaroModule::Instance& instance)
{
    const Panel* notes = panelOf(model);
    if (notes == nullptr)
        return {};
    juce::String text;
    if (notes->about != nullptr)
        text << notes->about << "\n\n";
    for (const Control& control : notes->controls)
    {
        const juce::String where = control.where != nullptr ? " (" + juce::String(control.where) + ")" : "";
        text << itemLine(control.caption + where, rangeOf(panel, control), control.what);
    }
    // The settings a preset stores for the model that no control sets; places the model leaves unused keep
    // their placeholder names and are no settings.
    const auto& prototype = instance.getProcessor(0).getPrototype();
    const std::vector<int> listed = listedParameters(model);
    juce::StringArray hidden;
    for (int i = 0; i < prototype.getNumParameters(); ++i)
    {
        const juce::String name(prototype.getParameter(i).name.toStdString());
        if (!name.matchesWildcard("Parameter *", false) && controlFor(panel, i) == nullptr &&
            std::find(listed.begin(), listed.end(), i) == listed.end())
            hidden.add(storedSettingText(name));
    }
    if (!hidden.isEmpty())
        text << "\nStored with the preset but without a control on the panel: " << hidden.joinIntoString("; ")
             << ".\n";
    return text;
}

juce::String cabinetControlListOf(CabinetComponent& view)
{
    // Both cabinets are laid out alike; the first one's controls give the ranges.
    CabinetHalf& half = view.cabinet(0);
    const std::tuple<const char*, juce::Slider&, KnobListeningValueLabel&, const char*> knobs[] = {
        {"DISTANCE", half.distanceKnob, half.distanceValueLabel,
         "The microphone's distance from the speaker: close is bassier and more direct."},
        {"ANGLE", half.angleKnob, half.angleValueLabel,
         "The microphone's angle to the speaker: turned away is darker."},
        {"HIGH PASS", half.hpfKnob, half.hpfValueLabel, "Removes the lows below this frequency."},
        {"LOW PASS", half.lpfKnob, half.lpfValueLabel, "Removes the highs above this frequency."},
        {"RESONANCE", half.resonanceKnob, half.resonanceValueLabel,
         "The level of the speaker's low resonance."},
    };
    juce::String text;
    for (const auto& [caption, knob, label, what] : knobs)
        text << itemLine(caption, rangeWritten(knob, label), what);
    // The level slider writes its value in its own text box, the unit on a line of its own.
    juce::Slider& level = half.levelSlider;
    const auto levelText = [&level](double value)
    { return level.getTextFromValue(value).replace("\n", " ").trim(); };
    text << itemLine("LEVEL", levelText(level.getMinimum()) + " to " + levelText(level.getMaximum()),
                     "The cabinet's level in the blend: the slider along the cabinet's outer edge.")
         << itemLine("PHASE", "normal or inverted",
                     "Turns the cabinet's signal upside down: flip one cabinet when the blend sounds hollow.")
         << itemLine("LINK", {},
                     "Beside DISTANCE, HIGH PASS and LOW PASS: couples that setting of the two cabinets.")
         << itemLine("BLEND", "all cabinet 1 to all cabinet 2",
                     "The share of each cabinet; the percentages at the slider's ends show it.");
    return text;
}

std::span<const Control> controlsOf(Kavaro::Model::Value model)
{
    const Panel* notes = panelOf(model);
    return notes != nullptr ? notes->controls : std::span<const Control>();
}

const char* aboutOf(Kavaro::Model::Value model)
{
    const Panel* notes = panelOf(model);
    return notes != nullptr ? notes->about : nullptr;
}

std::vector<int> listedParameters(Kavaro::Model::Value model)
{
    std::vector<int> listed;
    if (const Panel* notes = panelOf(model))
    {
        if (notes->footswitch != noFootswitch)
            listed.push_back(notes->footswitch);
        for (const Control& control : notes->controls)
            listed.push_back(control.parameter);
    }
    return listed;
}

juce::String pictureCaptionOf(Kavaro::Model::Value model)
{
    const Panel* notes = panelOf(model);
    return notes != nullptr ? notes->picture : "";
}

juce::String nameInLine(const juce::String& line)
{
    if (!line.startsWith("- "))
        return {};
    const juce::String item = line.substring(2);
    const int colon = item.indexOf(":");
    const int bracket = item.indexOf(" (");
    const int end = bracket >= 0 && (colon < 0 || bracket < colon) ? bracket : colon;
    return end >= 0 ? item.substring(0, end) : item;
}
} // namespace ManualControls

namespace ManualControls
{
std::vector<CaptionedParameter> captionedParametersOf(Kavaro::Model::Value model, KavaroModuleEditor& panel)
{
    std::vector<CaptionedParameter> captioned;
    const Panel* notes = panelOf(model);
    if (notes == nullptr)
        return captioned;
    if (notes->footswitch != noFootswitch)
        captioned.push_back({notes->footswitch, "footswitch", "off or on"});
    for (const Control& control : notes->controls)
        if (control.parameter != unbound)
            captioned.push_back(
                {control.parameter,
                 juce::String(control.caption) +
                     (control.where != nullptr ? " (" + juce::String(control.where) + ")" : ""),
                 rangeOf(panel, control)});
    return captioned;
}
} // namespace ManualControls
