#include "PanelControlLists.h"

#include "engine/model/ModelRecords.h"
#include "graphics/modules/ModuleEditors.h"
#include "pyravin_gui_basics/controls/FilmStripMultiStateButton.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <span>
#include <tuple>

namespace ManualControls
{
namespace
{
using Model = Kavaro::Model;
constexpr int unbound = PanelControl::unbound;

/** What the manual says of one panel apart from its controls' sentences, which its table carries: its
    picture's caption, a paragraph on what the list leaves to words (an uncaptioned footswitch, how the
    channels are chosen), whether that paragraph describes the panel's footswitch, and the order the eye meets
    the described controls in, by their rows' names (empty: the table's order). */
struct Panel
{
    Model::Value model;
    const char* picture;
    const char* about;
    bool aboutFootswitch;
    std::span<const char* const> order = {};
};

constexpr const char* pedalPicture = "The pedal as the stompbox view shows it.";
constexpr const char* ampPicture = "The panel.";
constexpr const char* effectPicture = "The effect as the effects view shows it.";
constexpr const char* pedalFootswitch =
    "The footswitch turns the pedal on and off; the lamp shows when it is on.";
constexpr const char* effectFootswitch =
    "The footswitch turns the effect on and off; the lamp shows when it is on.";

// The order of the lists where it is not the tables'.
// clang-format off
constexpr const char* liverkickOrder[] = {"bass", "treble", "volume"};
constexpr const char* overdriveOrder[] = {"drive", "tone", "level"};
constexpr const char* dodudOrder[] = {"channel2", "ch2Gain", "ch2Volume", "ch2Treble", "ch2Mid", "ch2Bass", "ch2Mode", "channel3", "ch3Gain", "ch3Volume", "ch3Treble", "ch3Mid", "ch3Bass", "midCut", "midCutIntensity", "midCutLevel", "masterSelect", "master1", "master2", "presence", "deep", "reset"};
constexpr const char* didurarivOrder[] = {"reset", "statusLamp", "master1", "master2", "masterSelect", "rumble", "sharp", "sharpCap", "channel", "cleanVolume", "cleanBass", "cleanMid", "cleanTreble", "cleanGain", "cleanMode", "leadVolume", "leadBass", "leadMid", "leadTreble", "leadGain", "leadMode", "boostStatus", "boostVolume", "boostTone", "boostGain"};
constexpr const char* jcmOrder[] = {"reset", "hotModGain", "hotModDeep", "presence", "bass", "middle", "treble", "volume", "gain"};
constexpr const char* delayOrder[] = {"wetLevel", "feedback", "delayTime", "delayTempo", "modulationDepth", "modulationRate", "hpf", "lpf", "pingPong", "footswitch", "tap", "bpmSync"};
// clang-format on

constexpr Panel panels[] = {
    {Model::BossGE7, pedalPicture,
     "The faders boost a band at the top and cut it at the bottom. The footswitch turns the pedal on and "
     "off; the lamp shows when it is on.",
     true},
    {Model::AirisEffectsLiverkick, pedalPicture, pedalFootswitch, true, liverkickOrder},
    {Model::MaxonApex, pedalPicture, pedalFootswitch, true, overdriveOrder},
    {Model::VudaveDuzeder, ampPicture,
     "Two channels, each with its own row of knobs under its name: CH 2 and CH 3 choose the one that plays "
     "(the model's first channel has no controls on this panel). The mid cut, the two master volumes with "
     "their SELECT switch, PRESENCE and DEEP act on both.",
     false, dodudOrder},
    {Model::DidurarivOvizudAvurazoro, ampPicture,
     "Two channels, clean and lead, each with its own row of knobs, a built-in overdrive boost in front of "
     "them (right) and a power section with two master volumes (left).",
     false, didurarivOrder},
    {Model::MarshallJCM800HotModV2, ampPicture,
     "One channel with a classic tone stack; the two HOT MOD switches add the modification's extra gain and "
     "low end.",
     false, jcmOrder},
    {Model::MarrowindGEQ10, effectPicture,
     "The faders boost a band at the top and cut it at the bottom. The footswitch turns the effect on and "
     "off; the lamp shows when it is on.",
     true},
    {Model::DigitalDelay, effectPicture, nullptr, false, delayOrder},
    {Model::DigitalReverb, effectPicture, effectFootswitch, true},
};

static_assert(Kavaro::ModelRecords::isOneRowPerModel(panels), "one manual panel per model, row i model i's");

/** The manual's entry of a table row that has a sentence. */
Control controlOfRow(const PanelControl& row)
{
    const PanelControl::Manual& manual = row.manual;
    Control control{manual.caption != nullptr ? manual.caption : row.caption.text, manual.where,
                    row.parameter != unbound ? row.parameter : manual.sets, manual.what, manual.positions};
    std::copy(std::begin(manual.claims), std::end(manual.claims), std::begin(control.claims));
    return control;
}

/** The described controls of the model's panel in the manual's order, built once per model. */
const std::vector<Control>& describedControlsOf(const Panel& notes)
{
    static std::vector<Control> lists[Model::numModels];
    static std::once_flag built[Model::numModels];
    std::call_once(built[notes.model],
                   [&notes]
                   {
                       const PanelTable table = ModuleEditors::tableOf(notes.model);
                       std::vector<Control>& list = lists[notes.model];
                       const auto described = [](const PanelControl& row)
                       { return row.manual.what != nullptr; };
                       if (notes.order.empty())
                       {
                           for (const PanelControl& row : table.controls)
                               if (described(row))
                                   list.push_back(controlOfRow(row));
                           return;
                       }
                       for (const char* name : notes.order)
                           for (const PanelControl& row : table.controls)
                               if (described(row) && std::strcmp(row.name, name) == 0)
                                   list.push_back(controlOfRow(row));
                   });
    return lists[notes.model];
}

/** The parameter of the panel's footswitch where the paragraph before the list describes it, else none. */
int footswitchOf(const Panel& notes)
{
    if (notes.aboutFootswitch)
        for (const PanelControl& row : ModuleEditors::tableOf(notes.model).controls)
            if (row.kind == PanelControl::Kind::footswitch)
                return row.parameter;
    return unbound;
}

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
    for (const Control& control : describedControlsOf(*notes))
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
    return notes != nullptr ? std::span<const Control>(describedControlsOf(*notes))
                            : std::span<const Control>();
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
        if (const int footswitch = footswitchOf(*notes); footswitch != unbound)
            listed.push_back(footswitch);
        for (const Control& control : describedControlsOf(*notes))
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
    if (const int footswitch = footswitchOf(*notes); footswitch != unbound)
        captioned.push_back({footswitch, "footswitch", "off or on"});
    for (const Control& control : describedControlsOf(*notes))
        if (control.parameter != unbound)
            captioned.push_back(
                {control.parameter,
                 juce::String(control.caption) +
                     (control.where != nullptr ? " (" + juce::String(control.where) + ")" : ""),
                 rangeOf(panel, control)});
    return captioned;
}
} // namespace ManualControls
