/*
 * Names, places and refreshes the controls of one cabinet, driven by tables that both cabinets
 * share: placements for position and title, knobs for parameters and value labels, links for the
 * coupled settings. The cabinet index picks the column of a table, the parameter block and the
 * metadata keys. The constructor sets what stays fixed, and layout applies sizes and fonts for the
 * current scale. The idle step enters through refresh, which compares parameters and metadata with
 * what a slider, button or label shows before changing it. Those changes go out without
 * notification, so that they are not taken for the user's.
 */
#include "graphics/views/cabinet/CabinetHalf.h"

#include "cabinet/KavaroCabinetManager.h"
#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"
#include "juce_ext/AudioApplication.h"

namespace
{
using Metadata = KavaroAudioApplication::Metadata;
using Offset = KavaroProgramLayout::Index::CabinetOffset;
using BuiltIn = KavaroAudioProcessor::BuiltInCabinet::Core;
using Mapper = Pyravin::ParameterTextToValueMapper<double>;

juce::Image image(const char* name)
{
    return BinaryResources::getImage(name);
}

// Makes a plain function out of a pointer to member. The members have different classes, so
// pointers to them would not fit one table column, while functions returning juce::Component& do.
template <auto member>
juce::Component& control(CabinetHalf& half)
{
    return half.*member;
}

/** How a control is sized: to the given reference size, keeping its own size (scaled with the view), or
    keeping its own size unscaled (the value labels, which are only moved). */
enum class Sizing
{
    given,
    own,
    unscaled
};

/** One control of a half: its name after "cab1" or "cab2", its sizing, its centre on either side and its
    accessibility title ('#' stands for the cabinet's number; none for null). */
struct Placement
{
    juce::Component& (*control)(CabinetHalf&);
    const char* name;
    Sizing sizing;
    // Read for Sizing::given alone; rows with another sizing hold 0 here.
    int width, height;
    // The first x is the centre for cabinet 1, the second for cabinet 2, both on the reference
    // canvas. The single y keeps the two halves level.
    int x[2], y;
    const char* title;
};

// The blend labels are placed from the middle of the canvas. The slider is 320 wide around w / 2
// and so starts at w / 2 - 160, while the label of cabinet 1, 72 wide around w / 2 - 184, ends at
// w / 2 - 148. They overlap by 12, so the label has to be stacked in front.
constexpr int w = CabinetHalf::referenceWidth;
/** The font height of the blend share and of the level readout on the reference canvas. */
constexpr float readoutFontHeight = 18.0f;
constexpr Sizing given = Sizing::given, own = Sizing::own, unscaled = Sizing::unscaled;

// Rows: control, name, sizing, reference width and height, x of cabinet 1 and of cabinet 2, y, title.
using H = CabinetHalf;
// clang-format off
const Placement placements[] = {
    {control<&H::modelWarningIcon>,    "ModelWarningIcon",    given,    32,  32, {61,          1538},             160, nullptr},
    {control<&H::internalPowerButton>, "InternalPowerButton", given,    36,  36, {101,         1498},             160, "Internal Cabinet # Model"},
    {control<&H::previousMicButton>,   "PreviousMicButton",   given,    36,  36, {141,         1418},             160, "Internal Cabinet # Previous Microphone"},
    {control<&H::nextMicButton>,       "NextMicButton",       given,    36,  36, {181,         1458},             160, "Internal Cabinet # Next Microphone"},
    {control<&H::modelLabel>,          "ModelLabel",          given,    330, 36, {368,         1201},             160, nullptr},
    {control<&H::modelSelector>,       "ModelSelector",       given,    360, 36, {383,         1216},             160, nullptr},
    {control<&H::blendLabel>,          "BlendLabel",          given,    72,  36, {w / 2 - 184, w / 2 + 184},      160, nullptr},
    {control<&H::internalTitleLabel>,  "InternalTitleLabel",  given,    480, 18, {w / 4 - 80,  3 * (w / 4) + 80}, 198, nullptr},
    {control<&H::distanceKnob>,        "DistanceKnob",        own,      0,   0,  {202,         1401},             309, "Cabinet # Microphone Distance"},
    {control<&H::linkDistanceButton>,  "LinkDistanceButton",  given,    36,  36, {262,         1341},             309, nullptr},
    {control<&H::angleKnob>,           "AngleKnob",           own,      0,   0,  {202,         1401},             389, "Cabinet # Microphone Angle"},
    {control<&H::levelSlider>,         "LevelSlider",         own,      0,   0,  {101,         w - 101},          444, "Cabinet # Output Level"},
    {control<&H::hpfKnob>,             "HPFKnob",             own,      0,   0,  {202,         1401},             469, "Cabinet # High Pass Filter"},
    {control<&H::linkHPFButton>,       "LinkHPFButton",       given,    36,  36, {262,         1341},             469, nullptr},
    {control<&H::micPositioner>,       "MicPositioner",       own,      0,   0,  {582,         1018},             504, nullptr},
    {control<&H::lpfKnob>,             "LPFKnob",             own,      0,   0,  {202,         1401},             549, "Cabinet # Low Pass Filter"},
    {control<&H::linkLPFButton>,       "LinkLPFButton",       given,    36,  36, {262,         1341},             549, nullptr},
    {control<&H::resonanceKnob>,       "ResonanceKnob",       own,      0,   0,  {202,         1401},             629, "Cabinet # Resonance Level"},
    {control<&H::phaseButton>,         "PhaseButton",         given,    36,  36, {101,         1498},             629, "Cabinet # Phase Switch"},
    {control<&H::irTitleLabel>,        "IRTitleLabel",        given,    480, 18, {w / 4 - 80,  3 * (w / 4) + 80}, 700, nullptr},
    {control<&H::irWarningIcon>,       "IRWarningIcon",       given,    32,  32, {61,          1538},             740, nullptr},
    {control<&H::externalPowerButton>, "ExternalPowerButton", given,    36,  36, {101,         1498},             740, "External Cabinet # Impulse Response"},
    {control<&H::previousIRButton>,    "PreviousIRButton",    given,    36,  36, {141,         1418},             740, "External Cabinet # Previous Impulse Response"},
    {control<&H::nextIRButton>,        "NextIRButton",        given,    36,  36, {181,         1458},             740, "External Cabinet # Next Impulse Response"},
    {control<&H::irSelector>,          "IRSelector",          given,    360, 36, {383,         1216},             740, nullptr},
    {control<&H::irInfoIcon>,          "IRInfoIcon",          given,    32,  32, {585,         1014},             740, nullptr},
    {control<&H::distanceValueLabel>,  "DistanceValueLabel",  unscaled, 0,   0,  {266,         1337},             309, nullptr},
    {control<&H::angleValueLabel>,     "AngleValueLabel",     unscaled, 0,   0,  {266,         1337},             389, nullptr},
    {control<&H::hpfValueLabel>,       "HPFValueLabel",       unscaled, 0,   0,  {266,         1337},             469, nullptr},
    {control<&H::lpfValueLabel>,       "LPFValueLabel",       unscaled, 0,   0,  {266,         1337},             549, nullptr},
    {control<&H::resonanceValueLabel>, "ResonanceValueLabel", unscaled, 0,   0,  {266,         1337},             629, nullptr},
};
// clang-format on
} // namespace

const juce::String CabinetHalf::cabinetLoadNotice =
    "This cabinet could not be loaded.\n"
    "Its file is missing or damaged, so the cabinet plays without it.\n"
    "Reinstall the program to restore the cabinet files;\n"
    "if the problem remains, contact support.";

const juce::String CabinetHalf::impedanceNote =
    "When using external IRs, the cabinet impedance seen by the amplifier is still defined by the current "
    "Internal Cabinet selection.\nFor more accurate results, select an Internal Cabinet of the same model as "
    "the one used to capture the IR whenever possible (microphone model does not affect the impedance, so "
    "you "
    "can choose any of the available for the selected cabinet).\nIf the same cabinet model is not available, "
    "select one with the closest speaker model and configuration.\nIf the IR already contains the impedance "
    "curve into it, set the Internal Cabinet to 'Disconnected' for optimal results.";

// clang-format off
const CabinetHalf::Knob CabinetHalf::knobs[5] = {
    // knob                        value label                         block offset       built-in parameter           shown as x / y   decimals, unit
    {&CabinetHalf::distanceKnob,   &CabinetHalf::distanceValueLabel,   Offset::micZ,      BuiltIn::zParameter,         100.0f, 1.0f,    0, "%"},
    {&CabinetHalf::angleKnob,      &CabinetHalf::angleValueLabel,      Offset::micAngle,  BuiltIn::wParameter,         45.0f,  1.0f,    0, "\xc2\xb0"},
    {&CabinetHalf::resonanceKnob,  &CabinetHalf::resonanceValueLabel,  Offset::resonance, BuiltIn::resonanceParameter, 100.0f, 1.0f,    1, "%"},
    {&CabinetHalf::hpfKnob,        &CabinetHalf::hpfValueLabel,        Offset::hpf,       BuiltIn::hpfParameter,       1.0f,   1.0f,    0, "Hz"},
    {&CabinetHalf::lpfKnob,        &CabinetHalf::lpfValueLabel,        Offset::lpf,       BuiltIn::lpfParameter,       1.0f,   1000.0f, 1, "KHz"},
};

// The order is part of the contract: refresh reads its flags by the same index, and
// CabinetComponent::onMicPositionChanged takes the first entry as the distance.
const CabinetHalf::Link CabinetHalf::links[3] = {
    {&CabinetHalf::distanceKnob, &CabinetHalf::linkDistanceButton, &Metadata::CabsLinkDistance, Offset::micZ},
    {&CabinetHalf::hpfKnob,      &CabinetHalf::linkHPFButton,      &Metadata::CabsLinkHPF,      Offset::hpf},
    {&CabinetHalf::lpfKnob,      &CabinetHalf::linkLPFButton,      &Metadata::CabsLinkLPF,      Offset::lpf},
};
// clang-format on

CabinetHalf::CabinetHalf(KavaroAudioApplication& app, int cabinetIndex)
    : cabinet(cabinetIndex == 0 ? 0 : 1), firstParameter(KavaroProgramLayout::Index::firstCabinet(cabinet)),
      modelKey(cabinet == 0 ? Metadata::Cab1Model : Metadata::Cab2Model),
      irPathKey(cabinet == 0 ? Metadata::Cab1IRPath : Metadata::Cab2IRPath),
      typeKey(cabinet == 0 ? Metadata::Cab1Type : Metadata::Cab2Type),
      previousMicButton(image("IconPrev.png"), 0.75f, {}), nextMicButton(image("IconNext.png"), 0.75f, {}),
      previousIRButton(image("IconPrev.png"), 0.75f, {}), nextIRButton(image("IconNext.png"), 0.75f, {}),
      internalPowerButton(image("ButtonPower.png"), 0.75f, false, {}),
      externalPowerButton(image("ButtonPower.png"), 0.75f, false, {}),
      phaseButton(image("ButtonPhase.png"), 0.75f, false, {}),
      linkDistanceButton(image("ButtonLink.png"), 0.75f, false, {}),
      linkHPFButton(image("ButtonLink.png"), 0.75f, false, {}),
      linkLPFButton(image("ButtonLink.png"), 0.75f, false, {}),
      micPositioner(app, "CabinetMicPositionerView"), distanceKnob(image("KnobDefault.png"), 111, false, {}),
      angleKnob(image("KnobDefault.png"), 111, false, {}),
      resonanceKnob(image("KnobDefault.png"), 111, false, {}),
      hpfKnob(image("KnobDefault.png"), 111, false, {}), lpfKnob(image("KnobDefault.png"), 111, false, {}),
      levelSlider(juce::Slider::LinearVertical, {}), application(app),
      processor(KavaroViews::processorOf(app))
{
    // The IDs count from 1: index 0 gives "cab1HPFKnob", index 1 "cab2HPFKnob". Both halves are
    // children of one view, so without the number a search by ID could not tell them apart.
    const juce::String number(cabinet + 1);
    for (const auto& placement : placements)
        placement.control(*this).setComponentID("cab" + number + placement.name);

    modelWarningIcon.setImage(image("IconWarning.png"));
    irWarningIcon.setImage(image("IconWarning.png"));
    irInfoIcon.setImage(image("IconInfo.png"));
    modelWarningIcon.setTooltip(cabinetLoadNotice);
    irInfoIcon.setTooltip(impedanceNote);

    setUpLabels();
    setUpLevelSlider();

    // The positioner writes the microphone's four coordinates: X, Y, distance and angle.
    const std::pair<int, int> coordinates[] = {{Offset::micX, CabinetMicPositionerComponent::xIndex},
                                               {Offset::micY, CabinetMicPositionerComponent::yIndex},
                                               {Offset::micZ, CabinetMicPositionerComponent::zIndex},
                                               {Offset::micAngle, CabinetMicPositionerComponent::angleIndex}};
    // The distance and angle knobs work on the same two parameters as the positioner, so a
    // microphone moved here shows on those knobs at a later refresh.
    for (const auto& [offset, index] : coordinates)
        micPositioner.registerParameterBinding(parameter(offset), index);

    // The selector's own text is made invisible because modelLabel lies over it and shows the
    // name. For cabinet 1 both start at x 203; the label ends at 533 and the selector at 563, so
    // the last 30 units stay uncovered.
    modelSelector.setColour(juce::ComboBox::textColourId, juce::Colours::transparentBlack);
    irSelector.setTextWhenNothingSelected("No external IR selected");
    // This needs the chain processor's cabinets, whose parameter ranges set the scale of the
    // labels.
    attachValueLabels();
}

void CabinetHalf::setUpLabels()
{
    // The blend share lies on the view's dark background, in the captions' colour.
    blendLabel.setJustificationType(juce::Justification::centred);
    // The label overlaps the end of the blend slider, so it lets clicks through to it.
    blendLabel.setInterceptsMouseClicks(false, true);
    blendLabel.setColour(juce::Label::textColourId, KavaroViews::captionColour);

    const juce::Font defaultFont(KavaroLookAndFeelImpl::Fonts::getDefaultFont());
    // This height is a starting value; layout sets the font again for the view's scale.
    modelLabel.setFont(defaultFont.withHeight(14.0f));
    modelLabel.setJustificationType(juce::Justification::centred);
    // Without this the label would take the clicks meant for the selector beneath it, and the list
    // would not open there.
    modelLabel.setInterceptsMouseClicks(false, true);

    // The titles align to the outer edge of their half.
    const auto outerEdge = cabinet == 0 ? juce::Justification::left : juce::Justification::right;
    const std::pair<juce::Label*, const char*> titles[] = {{&internalTitleLabel, "INTERNAL CABINET"},
                                                           {&irTitleLabel, "IMPULSE RESPONSE"}};
    for (const auto& [label, text] : titles)
    {
        label->setFont(defaultFont.withHeight(12.0f));
        label->setColour(juce::Label::textColourId, KavaroViews::captionColour);
        label->setJustificationType(outerEdge);
        label->setText(text, juce::dontSendNotification);
        // Takes the caption out of the accessibility tree. The controls below it bring their own
        // descriptions from setTitles.
        label->setAccessible(false);
    }
}

void CabinetHalf::setUpLevelSlider()
{
    // The level reads in the decibels of the impulse-response cabinet's input level.
    const auto& decibels = application.getChainProcessor()
                               .getImpulseResponseCabinet(cabinet, 0)
                               .getParameterRange(KavaroAudioProcessor::ImpulseResponseCabinet::inputLevel);
    levelSlider.setSliderStyle(juce::Slider::LinearVertical);
    // The slider's row in placements says own, so layout does not give it a size. The one set here
    // is the size that gets scaled with the view.
    levelSlider.setSize(72, 320);
    levelSlider.setTextBoxStyle(juce::Slider::TextBoxAbove, true, 72, 36);
    // The line break puts the unit on a second line, so the text box must be tall enough for two.
    levelSlider.setTextValueSuffix("\ndB");
    levelSlider.setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    levelSlider.setColour(juce::Slider::textBoxBackgroundColourId,
                          KavaroLookAndFeelImpl::getThemeBackgroundColour());
    levelSlider.setColour(juce::Slider::textBoxTextColourId, KavaroLookAndFeelImpl::getThemeTextColour());
    // The slider works in decibels while its host parameter is normalised, so refresh has to map
    // the level between these two ends. Changing the range here changes that mapping with it.
    levelSlider.setRange(static_cast<double>(decibels.start), static_cast<double>(decibels.end), 0.1);
}

void CabinetHalf::attachValueLabels()
{
    // The ranges come from the processor's own cabinet, so the labels follow a range changed there
    // without a second set of limits here.
    const auto& builtIn = application.getChainProcessor().getBuiltInCabinet(cabinet, 0);
    for (const auto& knob : knobs)
    {
        // The ends of the range are converted to the unit shown, and the scale type tells the
        // mapper how to run between them. A low-pass end of 8000 becomes 8000 * 1 / 1000 = 8 KHz,
        // and a distance of 0.5 becomes 0.5 * 100 / 1 = 50 %. This concerns the label's text; the
        // knob itself keeps the normalised value.
        const auto& range = builtIn.getParameterRange(knob.builtInParameter);
        const auto shown = [&knob](float value)
        { return static_cast<double>(value * knob.multiplier / knob.divisor); };
        (this->*knob.knob)
            .attachValueLabel(&(this->*knob.valueLabel), Mapper(shown(range.start), shown(range.end),
                                                                range.scaleType, knob.decimals, knob.unit));
    }
}

void CabinetHalf::setTitles()
{
    const juce::String number(cabinet + 1);
    for (const auto& placement : placements)
        if (placement.title != nullptr)
            placement.control(*this).setTitle(juce::String(placement.title).replace("#", number));
}

//======================================================================================================================
// Layout.

void CabinetHalf::layout(const Pyravin::juce_ext::ComponentResizeHelper& helper)
{
    // The knob looks half as large while its own size stays unchanged. The transform is set and
    // not multiplied, so repeated layouts do not shrink the knob further.
    for (const auto& knob : knobs)
        (this->*knob.knob).setTransform(juce::AffineTransform::scale(0.5f));
    for (const auto& placement : placements)
    {
        auto& control = placement.control(*this);
        const int x = placement.x[cabinet];
        if (placement.sizing == Sizing::unscaled)
        {
            helper.setCenterPreservingSize(control, x, placement.y);
            continue;
        }
        // The table's size is a reference size. Once the helper remembers the control, setting it
        // again would overwrite the size already scaled for the view.
        if (placement.sizing == Sizing::given && !helper.isRemembered(control))
            control.setSize(placement.width, placement.height);
        helper.setCenter(control, x, placement.y);
    }

    helper.resizeLabelFont(modelLabel, 18.0f);
    // The blend share and the level readout shrink with the view like the controls they belong to, their
    // figures still 5 pixels tall or more in the smallest window.
    helper.resizeLabelFont(blendLabel, readoutFontHeight);
    // At a ratio of 0.5 the text box becomes 36 by 18 and the readout's font 9 high.
    const double ratio = helper.getRatio();
    levelSlider.setTextBoxStyle(juce::Slider::TextBoxAbove, true, juce::roundToInt(72 * ratio),
                                juce::roundToInt(36 * ratio));
    // The slider gives no direct access to its text box, so the label is found among its children.
    // JUCE builds that label anew when the text box style changes, so the font has to be set after
    // the style or it would be lost.
    for (auto* child : levelSlider.getChildren())
        if (auto* readout = dynamic_cast<juce::Label*>(child))
            readout->setFont(readout->getFont().withHeight(static_cast<float>(readoutFontHeight * ratio)));
    helper.resizeLabelFont(internalTitleLabel, 16.0f);
    helper.resizeLabelFont(irTitleLabel, 16.0f);
}

//======================================================================================================================
// Idle step.

void CabinetHalf::ShownSlider::follow(juce::Slider& slider, float newParameter, double value)
{
    // Both tests are needed. The first notices a parameter moved by the host, the second a slider
    // moved by something other than this method, which is then brought back to the parameter's
    // value.
    if (newParameter == parameter && slider.getValue() == control)
        return;
    // A notification here would reach the slider's listeners, and a linked knob would then copy to
    // the other cabinet a value the user did not set.
    slider.setValue(value, juce::dontSendNotification);
    parameter = newParameter;
    // The value is read back because the slider may round it: with a step of 0.1, a request for
    // -3.14 can be held as -3.1. Comparing with the requested number would find a difference at
    // every idle step and set the slider each time.
    control = slider.getValue();
}

float CabinetHalf::value(int offset) const
{
    // An index out of range gives null from the JUCE array and reads as 0 below.
    auto* hostParameter = processor.getParameters()[parameter(offset)];
    return hostParameter != nullptr ? hostParameter->getValue() : 0.0f;
}

bool CabinetHalf::isInternal() const
{
    const auto& type = application.getMetadataValue(typeKey);
    // A value that is missing, of another type or unequal to the internal name makes the cabinet
    // external, so there is no third state.
    return type.isString() &&
           type.stringValue().equals(KavaroAudioProcessor::Metadata::Value::CabTypeInternal);
}

bool CabinetHalf::isFailed() const
{
    const auto& model = application.getMetadataValue(modelKey);
    // A null model means that no cabinet is chosen, which is not a failure.
    if (model.isNull())
        return false;
    auto& library = application.getChainProcessor().getCabinetManager();
    // A value that is not a string gets -1, like a name with no place in the library. The test for
    // a negative index must stay in front of the array access, which it guards.
    const int index = model.isString() ? library.getCabinetIndex(model.stringValue()) : -1;
    return index < 0 || library.getCabinetReferences()[index].isFailed();
}

void CabinetHalf::refresh(const bool (&linked)[3])
{
    for (int k = 0; k < 5; ++k)
    {
        const float parameterValue = value(knobs[k].offset);
        // The knobs run in the parameter's normalised units, so the value is passed twice; the
        // level slider below needs a conversion.
        shownKnobs[k].follow(this->*knobs[k].knob, parameterValue, parameterValue);
    }
    const float level = value(KavaroProgramLayout::Index::CabinetOffset::level);
    // Maps 0 to 1 onto the slider's decibels. If the range ran from -20 to 10, a level of 0.5
    // would give -20 + 0.5 * 30 = -5.
    shownLevel.follow(levelSlider, level,
                      levelSlider.getMinimum() +
                          level * (levelSlider.getMaximum() - levelSlider.getMinimum()));
    // The host holds the switch as a number, and 0.5 itself already counts as on.
    const bool phase = value(KavaroProgramLayout::Index::CabinetOffset::phase) >= 0.5f;
    if (phaseButton.getToggleState() != phase)
        phaseButton.setToggleState(phase, juce::dontSendNotification);

    // The library is asked once per step, and the same answer goes to the label, the warning icon
    // and the dimming, so they cannot disagree.
    const bool failed = isFailed();
    showModel(application.getMetadataValue(modelKey), failed);
    showType(isInternal(), failed);
    for (int l = 0; l < 3; ++l)
    {
        auto& button = this->*links[l].button;
        if (button.getToggleState() != linked[l])
            button.setToggleState(linked[l], juce::dontSendNotification);
    }
    micPositioner.idle(false);
}

void CabinetHalf::showModel(const Pyravin::Variant& model, bool failed)
{
    // modelShown makes the first call write the label even if the model and the failure happen to
    // equal the initial values of the fields.
    if (modelShown && model == shownModel && failed == shownFailed)
        return;
    const bool none = model.isNull();
    // A value that is neither null nor a string leaves the label empty. isFailed counts it as
    // failed, so the warning icon still appears.
    modelLabel.setText(none               ? juce::String("Disconnected")
                       : model.isString() ? Pyravin::juce_ext::toJuceString(model.stringValue())
                                          : juce::String(),
                       juce::dontSendNotification);
    modelWarningIcon.setVisible(!none && failed);
    shownModel = model;
    shownFailed = failed;
    modelShown = true;
}

void CabinetHalf::showType(bool internal, bool failed)
{
    // The power button of the playing type is on and takes no clicks; a click flips a button's look at once,
    // so its state is compared with what it shows.
    if (internalPowerButton.getToggleState() != internal)
        internalPowerButton.setToggleState(internal, juce::dontSendNotification);
    // This button has to show the opposite of internal, so equality is what marks it as out of
    // date.
    if (externalPowerButton.getToggleState() == internal)
        externalPowerButton.setToggleState(!internal, juce::dontSendNotification);

    // Packs both states into one number: external is 0, internal 1, external and failed 2,
    // internal and failed 3. One comparison then tells whether the dimming below has to be redone.
    const int type = (internal ? 1 : 0) + (failed ? 2 : 0);
    if (type == shownType)
        return;
    // Stored separately from the toggle states above, which are compared at every step because a
    // click can change them without a change of type.
    shownType = type;
    internalPowerButton.setInterceptsMouseClicks(!internal, false);
    externalPowerButton.setInterceptsMouseClicks(internal, false);
    // The section of the type that does not play is dimmed.
    const float internalAlpha = internal ? 1.0f : 0.4f;
    // Exactly one section is bright at a time, as the two values are the reverse of each other.
    const float externalAlpha = internal ? 0.4f : 1.0f;
    for (juce::Component* control : std::initializer_list<juce::Component*>{
             &modelSelector, &previousMicButton, &nextMicButton, &distanceKnob, &angleKnob,
             &internalTitleLabel, &micPositioner})
        control->setAlpha(internalAlpha);
    // The model's name is also dimmed when its cabinet failed to load, even though the rest of the
    // internal section stays bright.
    modelLabel.setAlpha(internal && !failed ? 1.0f : 0.4f);
    for (juce::Component* control : std::initializer_list<juce::Component*>{&irSelector, &previousIRButton,
                                                                            &nextIRButton, &irTitleLabel})
        control->setAlpha(externalAlpha);
    // The note concerns external impulse responses, so the icon is transparent while the internal
    // cabinet plays.
    irInfoIcon.setAlpha(internal ? 0.0f : 0.8f);
}

void CabinetHalf::showBlendShare(int percent)
{
    // Writes without comparing; CabinetComponent::onIdle calls it when the whole percentage has
    // changed.
    blendLabel.setText(juce::String(percent) + "%", juce::dontSendNotification);
}
