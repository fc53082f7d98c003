#include "graphics/views/cabinet/CabinetComponent.h"

#include "cabinet/KavaroCabinetManager.h"
#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "graphics/resources/BinaryResources.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_core/files/FileIterator.h"
#include "pyravin_gui_basics/dialogs/AsyncDialogs.h"

#include <sys/stat.h>
#include <utility>
#include <vector>

namespace
{
using Metadata = KavaroAudioApplication::Metadata;
using Mapper = Pyravin::ParameterTextToValueMapper<double>;

juce::String text(const Pyravin::String& value)
{
    return Pyravin::juce_ext::toJuceString(value);
}

/** Leading and trailing blanks (U+0020 only) removed. */
juce::String trimBlanks(const juce::String& value)
{
    return value.trimCharactersAtStart(" ").trimCharactersAtEnd(" ");
}

/** The string of a metadata value, empty for any other kind. */
juce::String stringOf(const Pyravin::Variant& value)
{
    return value.isString() ? text(value.stringValue()) : juce::String();
}

/** Impulse responses are read from regular files only (no folders, devices, pipes or sockets). */
bool isRegularFile(const juce::String& path)
{
    struct stat info;
    return path.isNotEmpty() && ::stat(path.toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
}

juce::Image image(const char* name)
{
    return BinaryResources::getImage(name);
}
} // namespace

const juce::String CabinetComponent::cabinetLoadNotice =
    "This cabinet could not be loaded.\n"
    "Its file is missing or damaged, so the cabinet plays without it.\n"
    "Reinstall the program to restore the cabinet files;\n"
    "if the problem remains, contact support.";

const juce::String CabinetComponent::impedanceNote =
    "When using external IRs, the cabinet impedance seen by the amplifier is still defined by the current "
    "Internal Cabinet selection.\nFor more accurate results, select an Internal Cabinet of the same model as "
    "the one used to capture the IR whenever possible (microphone model does not affect the impedance, so "
    "you "
    "can choose any of the available for the selected cabinet).\nIf the same cabinet model is not available, "
    "select one with the closest speaker model and configuration.\nIf the IR already contains the impedance "
    "curve into it, set the Internal Cabinet to 'Disconnected' for optimal results.";

CabinetComponent::CabinetComponent(KavaroAudioApplication& app, const juce::String& name)
    : AudioApplicationEditor(KavaroViews::processorOf(app), name),
      cab1PreviousMicButton(image("IconPrev.png"), 0.75f, {}),
      cab1NextMicButton(image("IconNext.png"), 0.75f, {}),
      cab2PreviousMicButton(image("IconPrev.png"), 0.75f, {}),
      cab2NextMicButton(image("IconNext.png"), 0.75f, {}),
      cab1PreviousIRButton(image("IconPrev.png"), 0.75f, {}),
      cab1NextIRButton(image("IconNext.png"), 0.75f, {}),
      cab2PreviousIRButton(image("IconPrev.png"), 0.75f, {}),
      cab2NextIRButton(image("IconNext.png"), 0.75f, {}),
      cab1InternalPowerButton(image("ButtonPower.png"), 0.75f, false, {}),
      cab2InternalPowerButton(image("ButtonPower.png"), 0.75f, false, {}),
      cab1ExternalPowerButton(image("ButtonPower.png"), 0.75f, false, {}),
      cab2ExternalPowerButton(image("ButtonPower.png"), 0.75f, false, {}),
      cab1PhaseButton(image("ButtonPhase.png"), 0.75f, false, {}),
      cab2PhaseButton(image("ButtonPhase.png"), 0.75f, false, {}),
      cab1LinkDistanceButton(image("ButtonLink.png"), 0.75f, false, {}),
      cab2LinkDistanceButton(image("ButtonLink.png"), 0.75f, false, {}),
      cab1LinkHPFButton(image("ButtonLink.png"), 0.75f, false, {}),
      cab2LinkHPFButton(image("ButtonLink.png"), 0.75f, false, {}),
      cab1LinkLPFButton(image("ButtonLink.png"), 0.75f, false, {}),
      cab2LinkLPFButton(image("ButtonLink.png"), 0.75f, false, {}),
      cab1MicPositioner(app, "CabinetMicPositionerView"), cab2MicPositioner(app, "CabinetMicPositionerView"),
      cab1DistanceKnob(image("KnobDefault.png"), 111, false, {}),
      cab1AngleKnob(image("KnobDefault.png"), 111, false, {}),
      cab1ResonanceKnob(image("KnobDefault.png"), 111, false, {}),
      cab1HPFKnob(image("KnobDefault.png"), 111, false, {}),
      cab1LPFKnob(image("KnobDefault.png"), 111, false, {}),
      cab2DistanceKnob(image("KnobDefault.png"), 111, false, {}),
      cab2AngleKnob(image("KnobDefault.png"), 111, false, {}),
      cab2ResonanceKnob(image("KnobDefault.png"), 111, false, {}),
      cab2HPFKnob(image("KnobDefault.png"), 111, false, {}),
      cab2LPFKnob(image("KnobDefault.png"), 111, false, {}), blendSlider(juce::Slider::LinearVertical, {}),
      cab1LevelSlider(juce::Slider::LinearVertical, {}), cab2LevelSlider(juce::Slider::LinearVertical, {}),
      application(app), processor(KavaroViews::processorOf(app)),
      cabinetManager(app.getChainProcessor().getCabinetManager())
{
    sides[0] = {&Metadata::Cab1Model,
                &Metadata::Cab1IRPath,
                &Metadata::Cab1Type,
                &cab1ModelSelector,
                &cab1IRSelector,
                &cab1PreviousMicButton,
                &cab1NextMicButton,
                &cab1PreviousIRButton,
                &cab1NextIRButton,
                &cab1InternalPowerButton,
                &cab1ExternalPowerButton,
                &cab1PhaseButton,
                &cab1LinkDistanceButton,
                &cab1LinkHPFButton,
                &cab1LinkLPFButton,
                &cab1ModelLabel,
                &cab1BlendLabel,
                &cab1InternalTitleLabel,
                &cab1IRTitleLabel,
                &cab1MicPositioner,
                &cab1DistanceKnob,
                &cab1AngleKnob,
                &cab1ResonanceKnob,
                &cab1HPFKnob,
                &cab1LPFKnob,
                &cab1LevelSlider,
                &cab1ModelWarningIcon,
                &cab1IRWarningIcon,
                &cab1IRInfoIcon,
                &cab1IRFiles,
                173};
    sides[1] = {&Metadata::Cab2Model,
                &Metadata::Cab2IRPath,
                &Metadata::Cab2Type,
                &cab2ModelSelector,
                &cab2IRSelector,
                &cab2PreviousMicButton,
                &cab2NextMicButton,
                &cab2PreviousIRButton,
                &cab2NextIRButton,
                &cab2InternalPowerButton,
                &cab2ExternalPowerButton,
                &cab2PhaseButton,
                &cab2LinkDistanceButton,
                &cab2LinkHPFButton,
                &cab2LinkLPFButton,
                &cab2ModelLabel,
                &cab2BlendLabel,
                &cab2InternalTitleLabel,
                &cab2IRTitleLabel,
                &cab2MicPositioner,
                &cab2DistanceKnob,
                &cab2AngleKnob,
                &cab2ResonanceKnob,
                &cab2HPFKnob,
                &cab2LPFKnob,
                &cab2LevelSlider,
                &cab2ModelWarningIcon,
                &cab2IRWarningIcon,
                &cab2IRInfoIcon,
                &cab2IRFiles,
                182};
    links[0] = {&cab1DistanceKnob, &Metadata::CabsLinkDistance, 184};
    links[1] = {&cab1HPFKnob, &Metadata::CabsLinkHPF, 187};
    links[2] = {&cab1LPFKnob, &Metadata::CabsLinkLPF, 188};
    links[3] = {&cab2DistanceKnob, &Metadata::CabsLinkDistance, 175};
    links[4] = {&cab2HPFKnob, &Metadata::CabsLinkHPF, 178};
    links[5] = {&cab2LPFKnob, &Metadata::CabsLinkLPF, 179};

    // The picture catalogue: cabinet model to the stem of its two pictures.
    cabinetImageNames = {{"4x12 Gasoline V30", "CabVudaveV30"}, {"4x12 Gasoline K100", "CabVudaveK100"},
                         {"4x12 Brit G12M TL", "CabMarshall"},  {"4x12 Brit G12M TR", "CabMarshall"},
                         {"4x12 Cali Rect V30 BR", "CabMesa"},  {"4x12 Cali Rect V30 TL", "CabMesa"},
                         {"4x12 Eagle Pro V30 BR", "CabEngl"},  {"4x12 Eagle Pro V30 BL", "CabEngl"}};

    for (auto* icon : {&cab1ModelWarningIcon, &cab2ModelWarningIcon, &cab1IRWarningIcon, &cab2IRWarningIcon})
        icon->setImage(image("IconWarning.png"));
    for (auto* icon : {&cab1IRInfoIcon, &cab2IRInfoIcon})
        icon->setImage(image("IconInfo.png"));
    cab1ModelWarningIcon.setTooltip(cabinetLoadNotice);
    cab2ModelWarningIcon.setTooltip(cabinetLoadNotice);
    cab1IRInfoIcon.setTooltip(impedanceNote);
    cab2IRInfoIcon.setTooltip(impedanceNote);

    const juce::Font defaultFont(KavaroLookAndFeelImpl::Fonts::getDefaultFont());
    for (auto* label : {&cab1BlendLabel, &cab2BlendLabel})
    {
        label->setJustificationType(juce::Justification::centred);
        label->setInterceptsMouseClicks(false, true);
    }
    for (auto* label : {&cab1ModelLabel, &cab2ModelLabel})
    {
        label->setFont(defaultFont.withHeight(14.0f));
        label->setJustificationType(juce::Justification::centred);
        label->setInterceptsMouseClicks(false, true);
    }
    const std::pair<juce::Label*, std::pair<juce::Justification, const char*>> titles[] = {
        {&cab1InternalTitleLabel, {juce::Justification::left, "INTERNAL CABINET"}},
        {&cab2InternalTitleLabel, {juce::Justification::right, "INTERNAL CABINET"}},
        {&cab1IRTitleLabel, {juce::Justification::left, "IMPULSE RESPONSE"}},
        {&cab2IRTitleLabel, {juce::Justification::right, "IMPULSE RESPONSE"}}};
    for (const auto& [label, style] : titles)
    {
        label->setFont(defaultFont.withHeight(12.0f));
        label->setColour(juce::Label::textColourId, KavaroViews::captionColour);
        label->setJustificationType(style.first);
        label->setText(style.second, juce::dontSendNotification);
    }

    blendSlider.setSliderStyle(juce::Slider::LinearHorizontal);
    blendSlider.setSize(320, 36);
    blendSlider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    blendSlider.setRange(0.0, 1.0, 0.0);
    for (auto* level : {&cab1LevelSlider, &cab2LevelSlider})
    {
        level->setSliderStyle(juce::Slider::LinearVertical);
        level->setSize(72, 320);
        level->setTextBoxStyle(juce::Slider::TextBoxAbove, true, 72, 36);
        level->setTextValueSuffix("\ndB");
        level->setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        level->setColour(juce::Slider::textBoxBackgroundColourId,
                         KavaroLookAndFeelImpl::getThemeBackgroundColour());
        level->setColour(juce::Slider::textBoxTextColourId, KavaroLookAndFeelImpl::getThemeTextColour());
        level->setRange(-18.0, 18.0, 0.1);
    }

    populateIRSelector(0);
    populateIRSelector(1);

    addMakeVisibleAndBind(blendSlider, 191, -1);
    addMakeVisibleAndBind(cab1LevelSlider, 181, -1);
    addMakeVisibleAndBind(cab2LevelSlider, 190, -1);
    addMakeVisibleAndBind(cab1PhaseButton, 180, -1);
    addMakeVisibleAndBind(cab2PhaseButton, 189, -1);

    for (auto* icon : {&cab1ModelWarningIcon, &cab2ModelWarningIcon, &cab1IRWarningIcon, &cab2IRWarningIcon})
        addChildComponent(icon, -1);
    addAndMakeVisible(cab1IRInfoIcon, -1);
    addAndMakeVisible(cab2IRInfoIcon, -1);

    for (int i = 0; i < 4; ++i)
    {
        cab1MicPositioner.registerParameterBinding(173 + i, i);
        cab2MicPositioner.registerParameterBinding(182 + i, i);
    }

    for (auto* selector : {&cab1ModelSelector, &cab2ModelSelector})
    {
        selector->addListener(this);
        selector->setColour(juce::ComboBox::textColourId, juce::Colours::transparentBlack);
    }
    for (auto* selector : {&cab1IRSelector, &cab2IRSelector})
    {
        selector->setTextWhenNothingSelected("No external IR selected");
        selector->addListener(this);
    }

    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &cab1ModelSelector,       &cab2ModelSelector,       &cab1IRSelector,
             &cab2IRSelector,          &cab1LinkDistanceButton,  &cab2LinkDistanceButton,
             &cab1LinkHPFButton,       &cab2LinkHPFButton,       &cab1LinkLPFButton,
             &cab2LinkLPFButton,       &cab1NextMicButton,       &cab1PreviousMicButton,
             &cab2NextMicButton,       &cab2PreviousMicButton,   &cab1NextIRButton,
             &cab1PreviousIRButton,    &cab2NextIRButton,        &cab2PreviousIRButton,
             &cab1InternalPowerButton, &cab2InternalPowerButton, &cab1ExternalPowerButton,
             &cab2ExternalPowerButton, &cab1PhaseButton,         &cab2PhaseButton,
             &cab1BlendLabel,          &cab2BlendLabel,          &cab1ModelLabel,
             &cab2ModelLabel,          &cab1InternalTitleLabel,  &cab2InternalTitleLabel,
             &cab1IRTitleLabel,        &cab2IRTitleLabel,        &cab1MicPositioner,
             &cab2MicPositioner})
        if (child->getParentComponent() != this)
            addAndMakeVisible(child, -1);

    const std::pair<FilmStripKnob*, int> knobs[] = {{&cab1DistanceKnob, 175},  {&cab1AngleKnob, 176},
                                                    {&cab1ResonanceKnob, 177}, {&cab1HPFKnob, 178},
                                                    {&cab1LPFKnob, 179},       {&cab2DistanceKnob, 184},
                                                    {&cab2AngleKnob, 185},     {&cab2ResonanceKnob, 186},
                                                    {&cab2HPFKnob, 187},       {&cab2LPFKnob, 188}};
    for (const auto& [knob, index] : knobs)
        addMakeVisibleAndBind(*knob, index, -1);

    const Mapper distance(0.0, 100.0, Pyravin::ScaleType::Linear, 0, "%");
    const Mapper angle(0.0, 45.0, Pyravin::ScaleType::Linear, 0, "\xc2\xb0");
    const Mapper resonance(0.0, 100.0, Pyravin::ScaleType::Linear, 1, "%");
    const Mapper highPass(10.0, 400.0, Pyravin::ScaleType::Linear, 0, "Hz");
    const Mapper lowPass(6.0, static_cast<double>(22.05f), Pyravin::ScaleType::Linear, 1, "KHz");
    const std::pair<FilmStripKnob*, std::pair<KnobListeningValueLabel*, const Mapper*>> labels[] = {
        {&cab1DistanceKnob, {&cab1DistanceValueLabel, &distance}},
        {&cab1AngleKnob, {&cab1AngleValueLabel, &angle}},
        {&cab1ResonanceKnob, {&cab1ResonanceValueLabel, &resonance}},
        {&cab1HPFKnob, {&cab1HPFValueLabel, &highPass}},
        {&cab1LPFKnob, {&cab1LPFValueLabel, &lowPass}},
        {&cab2DistanceKnob, {&cab2DistanceValueLabel, &distance}},
        {&cab2AngleKnob, {&cab2AngleValueLabel, &angle}},
        {&cab2ResonanceKnob, {&cab2ResonanceValueLabel, &resonance}},
        {&cab2HPFKnob, {&cab2HPFValueLabel, &highPass}},
        {&cab2LPFKnob, {&cab2LPFValueLabel, &lowPass}}};
    for (const auto& [knob, label] : labels)
        knob->attachValueLabel(label.first, *label.second);
    for (const auto& [knob, label] : labels)
        addChildComponent(label.first, -1);

    for (const auto& link : links)
        link.knob->addListener(this);
    cab1MicPositioner.addMicPositionListener(this);
    cab2MicPositioner.addMicPositionListener(this);

    for (int cabinet = 0; cabinet < 2; ++cabinet)
    {
        const auto& s = sides[cabinet];
        s.nextMicButton->onClick = [this, cabinet] { stepInternalCabinet(cabinet, true); };
        s.previousMicButton->onClick = [this, cabinet] { stepInternalCabinet(cabinet, false); };
        s.nextIRButton->onClick = [this, cabinet] { stepImpulseResponse(cabinet, true); };
        s.previousIRButton->onClick = [this, cabinet] { stepImpulseResponse(cabinet, false); };
        s.modelSelector->clickCallback = [this] { populateCabinetSelectors(); };
        s.irSelector->clickCallback = [this, cabinet] { populateIRSelector(cabinet); };
        s.internalPowerButton->onClick = [this, cabinet] { selectCabinetType(cabinet, true); };
        s.externalPowerButton->onClick = [this, cabinet] { selectCabinetType(cabinet, false); };
        auto* distanceLink = s.linkDistanceButton;
        auto* hpfLink = s.linkHPFButton;
        auto* lpfLink = s.linkLPFButton;
        distanceLink->onClick = [this, distanceLink]
        { storeCabinetLink(*distanceLink, Metadata::CabsLinkDistance); };
        hpfLink->onClick = [this, hpfLink] { storeCabinetLink(*hpfLink, Metadata::CabsLinkHPF); };
        lpfLink->onClick = [this, lpfLink] { storeCabinetLink(*lpfLink, Metadata::CabsLinkLPF); };
    }

    const std::pair<MidiConfigurableControl*, int> learnable[] = {
        {&cab1DistanceKnob, 175}, {&cab1AngleKnob, 176},     {&cab1ResonanceKnob, 177},
        {&cab1HPFKnob, 178},      {&cab1LPFKnob, 179},       {&cab2DistanceKnob, 184},
        {&cab2AngleKnob, 185},    {&cab2ResonanceKnob, 186}, {&cab2HPFKnob, 187},
        {&cab2LPFKnob, 188},      {&cab1LevelSlider, 181},   {&cab2LevelSlider, 190},
        {&blendSlider, 191},      {&cab1PhaseButton, 180},   {&cab2PhaseButton, 189}};
    for (const auto& [control, target] : learnable)
        control->setMidiLearn(&application, KavaroViews::learnDataFor(target), nullptr);

    const std::pair<juce::Component*, const char*> accessibleTitles[] = {
        {&cab1InternalPowerButton, "Internal Cabinet 1 Model"},
        {&cab2InternalPowerButton, "Internal Cabinet 2 Model"},
        {&cab1ExternalPowerButton, "External Cabinet 1 Impulse Response"},
        {&cab2ExternalPowerButton, "External Cabinet 2 Impulse Response"},
        {&cab1PreviousMicButton, "Internal Cabinet 1 Previous Microphone"},
        {&cab1NextMicButton, "Internal Cabinet 1 Next Microphone"},
        {&cab2PreviousMicButton, "Internal Cabinet 2 Previous Microphone"},
        {&cab2NextMicButton, "Internal Cabinet 2 Next Microphone"},
        {&cab1PreviousIRButton, "External Cabinet 1 Previous Impulse Response"},
        {&cab1NextIRButton, "External Cabinet 1 Next Impulse Response"},
        {&cab2PreviousIRButton, "External Cabinet 2 Previous Impulse Response"},
        {&cab2NextIRButton, "External Cabinet 2 Next Impulse Response"},
        {&cab1PhaseButton, "Cabinet 1 Phase Switch"},
        {&cab2PhaseButton, "Cabinet 2 Phase Switch"},
        {&cab1LevelSlider, "Cabinet 1 Output Level"},
        {&cab2LevelSlider, "Cabinet 2 Output Level"},
        {&blendSlider, "Cabinets Blend"},
        {&cab1AngleKnob, "Cabinet 1 Microphone Angle"},
        {&cab2AngleKnob, "Cabinet 2 Microphone Angle"},
        {&cab1DistanceKnob, "Cabinet 1 Microphone Distance"},
        {&cab2DistanceKnob, "Cabinet 2 Microphone Distance"},
        {&cab1HPFKnob, "Cabinet 1 High Pass Filter"},
        {&cab2HPFKnob, "Cabinet 2 High Pass Filter"},
        {&cab1LPFKnob, "Cabinet 1 Low Pass Filter"},
        {&cab2LPFKnob, "Cabinet 2 Low Pass Filter"},
        {&cab1ResonanceKnob, "Cabinet 1 Resonance Level"},
        {&cab2ResonanceKnob, "Cabinet 2 Resonance Level"}};
    for (const auto& [control, title] : accessibleTitles)
        control->setTitle(title);
    for (auto* label :
         {&cab1InternalTitleLabel, &cab2InternalTitleLabel, &cab1IRTitleLabel, &cab2IRTitleLabel})
        label->setAccessible(false);

    setReferenceSize(1600, 900);
}

CabinetComponent::~CabinetComponent()
{
    // A knob destroyed in the middle of a drag ends it on its listeners: this view no longer hears it.
    for (const auto& link : links)
        link.knob->removeListener(this);
    endPartnerGestures();
}

//======================================================================================================================
// Parameters and metadata.

juce::AudioProcessorParameter* CabinetComponent::hostParameter(int index) const
{
    return processor.getParameters()[index];
}

float CabinetComponent::hostValue(int index) const
{
    auto* parameter = hostParameter(index);
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

bool CabinetComponent::flag(const Pyravin::String& key) const
{
    const auto& value = application.getMetadataValue(key);
    return value.isBoolean() && value.boolValue();
}

bool CabinetComponent::isInternal(int cabinet) const
{
    const auto& value = application.getMetadataValue(*side(cabinet).typeKey);
    return value.isString() &&
           value.stringValue().equals(KavaroAudioProcessor::Metadata::Value::CabTypeInternal);
}

bool CabinetComponent::isFailed(int cabinet) const
{
    const auto& value = application.getMetadataValue(*side(cabinet).modelKey);
    if (value.isNull())
        return false;
    const int index = value.isString() ? cabinetManager.getCabinetIndex(value.stringValue()) : -1;
    return index < 0 || cabinetManager.getCabinetReferences()[index].isFailed();
}

//======================================================================================================================
// Layout.

void CabinetComponent::onResize()
{
    auto* helper = getResizeHelper();
    if (helper == nullptr)
        return;
    for (auto* selector : {&cab1ModelSelector, &cab2ModelSelector, &cab1IRSelector, &cab2IRSelector})
        if (!helper->isRemembered(*selector))
            selector->setSize(360, 36);
    for (juce::Component* button : std::initializer_list<juce::Component*>{
             &cab1PreviousMicButton,   &cab1NextMicButton,       &cab2PreviousMicButton,
             &cab2NextMicButton,       &cab1PreviousIRButton,    &cab1NextIRButton,
             &cab2PreviousIRButton,    &cab2NextIRButton,        &cab1InternalPowerButton,
             &cab2InternalPowerButton, &cab1ExternalPowerButton, &cab2ExternalPowerButton,
             &cab1PhaseButton,         &cab2PhaseButton,         &cab1LinkDistanceButton,
             &cab2LinkDistanceButton,  &cab1LinkHPFButton,       &cab2LinkHPFButton,
             &cab1LinkLPFButton,       &cab2LinkLPFButton})
        if (!helper->isRemembered(*button))
            button->setSize(36, 36);
    if (!helper->isRemembered(cab1BlendLabel))
    {
        cab1BlendLabel.setSize(72, 36);
        cab2BlendLabel.setSize(72, 36);
        cab1ModelLabel.setSize(330, 36);
        cab2ModelLabel.setSize(330, 36);
        for (auto* label :
             {&cab1InternalTitleLabel, &cab2InternalTitleLabel, &cab1IRTitleLabel, &cab2IRTitleLabel})
            label->setSize(480, 18);
        for (auto* icon : {&cab1ModelWarningIcon, &cab2ModelWarningIcon, &cab1IRWarningIcon,
                           &cab2IRWarningIcon, &cab1IRInfoIcon, &cab2IRInfoIcon})
            icon->setSize(32, 32);
    }
    for (auto* knob : {&cab1AngleKnob, &cab1DistanceKnob, &cab1HPFKnob, &cab1LPFKnob, &cab1ResonanceKnob,
                       &cab2AngleKnob, &cab2DistanceKnob, &cab2HPFKnob, &cab2LPFKnob, &cab2ResonanceKnob})
        knob->setTransform(juce::AffineTransform::scale(0.5f));

    const int w = helper->getReferenceWidth();
    struct Place
    {
        juce::Component* control;
        int x, y;
    };
    const Place places[] = {{&cab1ModelWarningIcon, 61, 160},
                            {&cab2ModelWarningIcon, 1538, 160},
                            {&cab1InternalPowerButton, 101, 160},
                            {&cab2InternalPowerButton, 1498, 160},
                            {&cab1PreviousMicButton, 141, 160},
                            {&cab2PreviousMicButton, 1418, 160},
                            {&cab1NextMicButton, 181, 160},
                            {&cab2NextMicButton, 1458, 160},
                            {&cab1ModelLabel, 368, 160},
                            {&cab2ModelLabel, 1201, 160},
                            {&cab1ModelSelector, 383, 160},
                            {&cab2ModelSelector, 1216, 160},
                            {&cab1BlendLabel, w / 2 - 184, 160},
                            {&cab2BlendLabel, w / 2 + 184, 160},
                            {&blendSlider, w / 2, 160},
                            {&cab1InternalTitleLabel, w / 4 - 80, 198},
                            {&cab2InternalTitleLabel, 3 * (w / 4) + 80, 198},
                            {&cab1DistanceKnob, 202, 309},
                            {&cab2DistanceKnob, 1401, 309},
                            {&cab1LinkDistanceButton, 262, 309},
                            {&cab2LinkDistanceButton, 1341, 309},
                            {&cab1AngleKnob, 202, 389},
                            {&cab2AngleKnob, 1401, 389},
                            {&cab1LevelSlider, 101, 444},
                            {&cab2LevelSlider, w - 101, 444},
                            {&cab1HPFKnob, 202, 469},
                            {&cab2HPFKnob, 1401, 469},
                            {&cab1LinkHPFButton, 262, 469},
                            {&cab2LinkHPFButton, 1341, 469},
                            {&cab1MicPositioner, 582, 504},
                            {&cab2MicPositioner, 1018, 504},
                            {&cab1LPFKnob, 202, 549},
                            {&cab2LPFKnob, 1401, 549},
                            {&cab1LinkLPFButton, 262, 549},
                            {&cab2LinkLPFButton, 1341, 549},
                            {&cab1ResonanceKnob, 202, 629},
                            {&cab2ResonanceKnob, 1401, 629},
                            {&cab1PhaseButton, 101, 629},
                            {&cab2PhaseButton, 1498, 629},
                            {&cab1IRTitleLabel, w / 4 - 80, 700},
                            {&cab2IRTitleLabel, 3 * (w / 4) + 80, 700},
                            {&cab1IRWarningIcon, 61, 740},
                            {&cab2IRWarningIcon, 1538, 740},
                            {&cab1ExternalPowerButton, 101, 740},
                            {&cab2ExternalPowerButton, 1498, 740},
                            {&cab1PreviousIRButton, 141, 740},
                            {&cab2PreviousIRButton, 1418, 740},
                            {&cab1NextIRButton, 181, 740},
                            {&cab2NextIRButton, 1458, 740},
                            {&cab1IRSelector, 383, 740},
                            {&cab2IRSelector, 1216, 740},
                            {&cab1IRInfoIcon, 585, 740},
                            {&cab2IRInfoIcon, 1014, 740}};
    for (const auto& place : places)
        helper->setCenter(*place.control, place.x, place.y);

    helper->resizeLabelFont(cab1ModelLabel, 18.0f);
    helper->resizeLabelFont(cab2ModelLabel, 18.0f);
    // The blend shares and the level readouts shrink with the view like the controls they belong to.
    helper->resizeLabelFont(cab1BlendLabel, 15.0f);
    helper->resizeLabelFont(cab2BlendLabel, 15.0f);
    const double ratio = helper->getRatio();
    for (auto* level : {&cab1LevelSlider, &cab2LevelSlider})
    {
        level->setTextBoxStyle(juce::Slider::TextBoxAbove, true, juce::roundToInt(72 * ratio),
                               juce::roundToInt(36 * ratio));
        for (auto* child : level->getChildren())
            if (auto* readout = dynamic_cast<juce::Label*>(child))
                readout->setFont(readout->getFont().withHeight(static_cast<float>(15 * ratio)));
    }
    for (auto* label :
         {&cab1InternalTitleLabel, &cab2InternalTitleLabel, &cab1IRTitleLabel, &cab2IRTitleLabel})
        helper->resizeLabelFont(*label, 16.0f);

    const int ys[] = {309, 389, 469, 549, 629};
    KnobListeningValueLabel* const valueLabels[2][5] = {
        {&cab1DistanceValueLabel, &cab1AngleValueLabel, &cab1HPFValueLabel, &cab1LPFValueLabel,
         &cab1ResonanceValueLabel},
        {&cab2DistanceValueLabel, &cab2AngleValueLabel, &cab2HPFValueLabel, &cab2LPFValueLabel,
         &cab2ResonanceValueLabel}};
    for (int i = 0; i < 5; ++i)
    {
        helper->setCenterPreservingSize(*valueLabels[0][i], 266, ys[i]);
        helper->setCenterPreservingSize(*valueLabels[1][i], 1337, ys[i]);
    }
}

//======================================================================================================================
// Painting.

void CabinetComponent::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.drawImage(BinaryResources::getImage("CabinetView.png"), bounds, juce::RectanglePlacement(32), false);
    drawCabinetPicture(g, 0);
    drawCabinetPicture(g, 1);
    g.drawImage(BinaryResources::getImage("BackgroundFade.png"), bounds,
                juce::RectanglePlacement::stretchToFit, false);
}

void CabinetComponent::drawCabinetPicture(juce::Graphics& g, int cabinet)
{
    const auto name = stringOf(application.getMetadataValue(*side(cabinet).modelKey));
    if (name.isEmpty())
        return;
    const auto cut = name.indexOf(" -");
    const auto model = cut >= 0 ? name.substring(0, cut) : name;
    const auto found = cabinetImageNames.find(model);
    if (found == cabinetImageNames.end())
        return;
    auto picture = BinaryResources::getImage(found->second + (cabinet == 0 ? "Left.png" : "Right.png"));
    if (!picture.isValid())
        return;
    if (!isInternal(cabinet))
    {
        // A copy, so the cached picture keeps its opacity.
        picture = picture.createCopy();
        picture.multiplyAllAlphas(0.4f);
    }
    g.drawImage(picture, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit, false);
}

//======================================================================================================================
// Links between the cabinets.

void CabinetComponent::copyToPartner(int partnerParameter, float value, bool dragging)
{
    auto* partner = hostParameter(partnerParameter);
    if (partner == nullptr)
        return;
    auto& open = partnerGestures[partnerParameter];
    if (!open)
    {
        if (partner->getValue() == value)
            return;
        partner->beginChangeGesture();
        open = true;
    }
    partner->setValueNotifyingHost(value);
    if (!dragging)
        endPartnerGestures();
}

void CabinetComponent::endPartnerGestures()
{
    for (auto& [index, open] : partnerGestures)
        if (open)
        {
            open = false;
            if (auto* partner = hostParameter(index))
                partner->endChangeGesture();
        }
}

void CabinetComponent::sliderValueChanged(juce::Slider* slider)
{
    for (const auto& link : links)
        if (slider == link.knob)
        {
            if (flag(*link.flag))
                copyToPartner(link.partnerParameter, static_cast<float>(slider->getValue()),
                              draggedKnob == slider);
            return;
        }
}

void CabinetComponent::sliderDragStarted(juce::Slider* slider)
{
    draggedKnob = slider;
}

void CabinetComponent::sliderDragEnded(juce::Slider* slider)
{
    if (draggedKnob == slider)
        draggedKnob = nullptr;
    endPartnerGestures();
}

void CabinetComponent::onMicPositionChanged(CabinetMicPositionerComponent* positioner)
{
    if (!flag(Metadata::CabsLinkDistance))
        return;
    if (positioner == &cab1MicPositioner)
        copyToPartner(184, hostValue(175), positioner->isPressed());
    else if (positioner == &cab2MicPositioner)
        copyToPartner(175, hostValue(184), positioner->isPressed());
}

void CabinetComponent::onMicDraggingEnded(CabinetMicPositionerComponent*)
{
    endPartnerGestures();
}

//======================================================================================================================
// Selectors.

void CabinetComponent::populateCabinetSelectors()
{
    for (auto* selector : {&cab1ModelSelector, &cab2ModelSelector})
    {
        selector->clear(juce::dontSendNotification);
        selector->addItem("Disconnected", 1);
        selector->addSeparator();
    }
    const juce::String current[2] = {stringOf(application.getMetadataValue(Metadata::Cab1Model)),
                                     stringOf(application.getMetadataValue(Metadata::Cab2Model))};

    std::vector<std::pair<juce::String, juce::StringArray>> groups;
    const auto& references = cabinetManager.getCabinetReferences();
    for (int i = 0; i < references.size(); ++i)
    {
        const auto name = text(references[i].name);
        const int cut = name.indexOf(" - ");
        if (cut < 0)
            continue;
        const auto model = trimBlanks(name.substring(0, cut));
        const auto microphone = trimBlanks(name.substring(cut + 3));
        auto group =
            std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == model; });
        if (group == groups.end())
        {
            groups.emplace_back(model, juce::StringArray());
            group = groups.end() - 1;
        }
        group->second.addIfNotAlreadyThere(microphone);
    }

    int selected[2] = {1, 1};
    for (const auto& [model, microphones] : groups)
    {
        juce::PopupMenu menus[2];
        bool holdsCurrent[2] = {false, false};
        for (const auto& microphone : microphones)
        {
            const auto full = model + " - " + microphone;
            const int index = cabinetManager.getCabinetIndex(Pyravin::juce_ext::fromJuceString(full));
            if (index == -1)
                continue;
            const bool enabled = !references[index].isFailed();
            for (int cabinet = 0; cabinet < 2; ++cabinet)
            {
                const bool ticked = full == current[cabinet];
                if (ticked)
                {
                    selected[cabinet] = index + 1000;
                    holdsCurrent[cabinet] = true;
                }
                menus[cabinet].addItem(index + 1000, microphone, enabled, ticked);
            }
        }
        cab1ModelSelector.getRootMenu()->addSubMenu(model, menus[0], true, nullptr, holdsCurrent[0], 0);
        cab2ModelSelector.getRootMenu()->addSubMenu(model, menus[1], true, nullptr, holdsCurrent[1], 0);
    }
    cab1ModelSelector.setSelectedId(selected[0], juce::dontSendNotification);
    cab2ModelSelector.setSelectedId(selected[1], juce::dontSendNotification);
}

void CabinetComponent::populateIRSelector(int cabinet)
{
    const auto& s = side(cabinet);
    auto& selector = *s.irSelector;
    selector.clear(juce::dontSendNotification);
    selector.addItem("Load...", 1);
    selector.addSeparator();

    const auto path = stringOf(application.getMetadataValue(*s.irPathKey));
    const Pyravin::File file(Pyravin::juce_ext::fromJuceString(path));
    const bool exists = path.isNotEmpty() && file.existsAsFile();
    if (exists)
    {
        auto& files = *s.irFiles;
        files.clear();
        for (auto entries = file.getParentDirectory().iterator(); entries.hasNext();)
        {
            const auto entry = entries.next();
            if (isRegularFile(text(entry.getFullPath())) &&
                text(entry.getFileExtension(true)).equalsIgnoreCase(".wav"))
                files.add(entry);
        }
        if (files.size() >= 2)
            files.sort(Pyravin::File::CaseInsensitiveTypeAndNameComparator::getInstance(), 0,
                       files.size() - 1, true);
        int current = -1;
        for (int k = 0; k < files.size(); ++k)
        {
            selector.addItem(text(files[k].getFileName(false)), 1000 + k);
            if (files[k] == file)
                current = k;
        }
        if (current >= 0)
            selector.setSelectedId(1000 + current, juce::dontSendNotification);
    }
    s.irWarningIcon->setTooltip("Error loading IR from path:\n" + text(file.getFullPath()) +
                                ".\nCheck if the file exists on your drive");
    s.irWarningIcon->setVisible(!exists && path.isNotEmpty());
}

void CabinetComponent::refreshView()
{
    populateCabinetSelectors();
    populateIRSelector(0);
    populateIRSelector(1);
}

void CabinetComponent::comboBoxChanged(juce::ComboBox* comboBox)
{
    const int id = comboBox->getSelectedId();
    for (int cabinet = 0; cabinet < 2; ++cabinet)
    {
        const auto& s = side(cabinet);
        if (comboBox == s.modelSelector)
        {
            const auto& references = cabinetManager.getCabinetReferences();
            if (id <= 1 || id - 1000 < 0 || id - 1000 >= references.size())
                application.setMetadataValue(*s.modelKey, Pyravin::Variant());
            else
                application.setMetadataValue(*s.modelKey, Pyravin::Variant(references[id - 1000].name));
            repaint();
            return;
        }
        if (comboBox == s.irSelector)
        {
            if (id <= 0)
                application.setMetadataValue(*s.irPathKey, Pyravin::Variant());
            else if (id == 1)
                loadImpulseResponseFile(cabinet);
            else if (id - 1000 >= 0 && id - 1000 < s.irFiles->size())
            {
                const auto path = (*s.irFiles)[id - 1000].getFullPath();
                if (!isRegularFile(text(path)) ||
                    !application.setMetadataValue(*s.irPathKey, Pyravin::Variant(path)).isSuccess())
                    showIRLoadingErrorAlert(cabinet);
                repaint();
            }
            return;
        }
    }
    repaint();
}

void CabinetComponent::loadImpulseResponseFile(int cabinet)
{
    const auto own = stringOf(application.getMetadataValue(*side(cabinet).irPathKey));
    const auto other = stringOf(application.getMetadataValue(*side(1 - (cabinet == 0 ? 0 : 1)).irPathKey));
    juce::File start;
    if (own.isNotEmpty() && juce::File(own).existsAsFile())
        start = juce::File(own);
    else if (other.isNotEmpty() && juce::File(other).existsAsFile())
        start = juce::File(other);
    else
        start = juce::File(
            text(Pyravin::File::getSpecialLocation(Pyravin::File::SpecialLocation::documents).getFullPath()));

    juce::Component::SafePointer<CabinetComponent> view(this);
    Pyravin::juce_ext::AsyncDialogs::get().chooseFile(
        false, "Select an Impulse Response file to load...", start, "*.wav",
        [view, cabinet](const juce::File& picked)
        {
            if (view == nullptr)
                return;
            if (picked != juce::File())
            {
                const auto& s = view->side(cabinet);
                const auto path = picked.getFullPathName();
                if (isRegularFile(path) &&
                    view->application
                        .setMetadataValue(*s.irPathKey,
                                          Pyravin::Variant(Pyravin::juce_ext::fromJuceString(path)))
                        .isSuccess())
                    s.irSelector->setText(picked.getFileNameWithoutExtension(), juce::dontSendNotification);
                else
                    view->showIRLoadingErrorAlert(cabinet);
            }
            view->populateIRSelector(cabinet);
        });
}

void CabinetComponent::showIRLoadingErrorAlert(int cabinet)
{
    juce::Component::SafePointer<CabinetComponent> view(this);
    Pyravin::juce_ext::AsyncDialogs::get().showMessageBox(
        juce::MessageBoxIconType::WarningIcon, "Error",
        "The selected audio file format is not valid for this plug-in.", "OK", nullptr,
        [view, cabinet](int)
        {
            if (view != nullptr)
                view->populateIRSelector(cabinet);
        });
}

//======================================================================================================================
// Buttons.

void CabinetComponent::stepInternalCabinet(int cabinet, bool next)
{
    const auto& key = *side(cabinet).modelKey;
    const auto& value = application.getMetadataValue(key);
    const int current = value.isString() ? cabinetManager.getCabinetIndex(value.stringValue()) : -1;
    const int target = next ? cabinetManager.getNextValidCabinetIndex(current, true)
                            : cabinetManager.getPreviousValidCabinetIndex(current, true);
    if (target == -1)
    {
        application.setMetadataValue(key, Pyravin::Variant());
        return;
    }
    application.setMetadataValue(key, Pyravin::Variant(cabinetManager.getCabinetReferences()[target].name));
    repaint();
}

void CabinetComponent::stepImpulseResponse(int cabinet, bool next)
{
    const auto& s = side(cabinet);
    const Pyravin::File file(
        Pyravin::juce_ext::fromJuceString(stringOf(application.getMetadataValue(*s.irPathKey))));
    auto& files = *s.irFiles;
    int k = -1;
    for (int i = 0; i < files.size() && k < 0; ++i)
        if (files[i] == file)
            k = i;
    if (k < 0 || files.size() < 2)
        return;
    const int last = files.size() - 1;
    const int target = next ? (k == last ? 0 : k + 1) : (k == 0 ? last : k - 1);
    const auto path = files[target].getFullPath();
    if (isRegularFile(text(path)) &&
        application.setMetadataValue(*s.irPathKey, Pyravin::Variant(path)).isSuccess())
        s.irSelector->setSelectedId(1000 + target, juce::dontSendNotification);
    else
        showIRLoadingErrorAlert(cabinet);
}

void CabinetComponent::selectCabinetType(int cabinet, bool internal)
{
    application.setMetadataValue(
        *side(cabinet).typeKey,
        Pyravin::Variant(internal ? KavaroAudioProcessor::Metadata::Value::CabTypeInternal
                                  : KavaroAudioProcessor::Metadata::Value::CabTypeExternal));
    repaint();
}

void CabinetComponent::storeCabinetLink(juce::Button& button, const Pyravin::String& key)
{
    application.setMetadataValue(key, Pyravin::Variant(button.getToggleState()));
    repaint();
}

//======================================================================================================================
// Idle step.

void CabinetComponent::onIdle()
{
    blendSlider.setValue(hostValue(191), juce::dontSendNotification);
    for (int cabinet = 0; cabinet < 2; ++cabinet)
    {
        const auto& s = sides[cabinet];
        const int first = s.firstParameter;
        auto& level = *s.levelSlider;
        level.setValue(level.getMinimum() + hostValue(first + 8) * (level.getMaximum() - level.getMinimum()),
                       juce::dontSendNotification);
        s.phaseButton->setToggleState(hostValue(first + 7) >= 0.5f, juce::dontSendNotification);
    }
    for (int cabinet = 0; cabinet < 2; ++cabinet)
    {
        const auto& s = sides[cabinet];
        const int first = s.firstParameter;
        s.distanceKnob->setValue(hostValue(first + 2), juce::dontSendNotification);
        s.angleKnob->setValue(hostValue(first + 3), juce::dontSendNotification);
        s.resonanceKnob->setValue(hostValue(first + 4), juce::dontSendNotification);
        s.hpfKnob->setValue(hostValue(first + 5), juce::dontSendNotification);
        s.lpfKnob->setValue(hostValue(first + 6), juce::dontSendNotification);
    }
    bool failed[2];
    for (int cabinet = 0; cabinet < 2; ++cabinet)
    {
        const auto& s = sides[cabinet];
        const auto& model = application.getMetadataValue(*s.modelKey);
        failed[cabinet] = isFailed(cabinet);
        if (model.isNull())
        {
            s.modelLabel->setText("Disconnected", juce::dontSendNotification);
            s.modelWarningIcon->setVisible(false);
        }
        else
        {
            s.modelLabel->setText(stringOf(model), juce::dontSendNotification);
            s.modelWarningIcon->setVisible(failed[cabinet]);
        }
    }
    for (int cabinet = 0; cabinet < 2; ++cabinet)
    {
        const auto& s = sides[cabinet];
        const bool internal = isInternal(cabinet);
        s.internalPowerButton->setToggleState(internal, juce::dontSendNotification);
        s.internalPowerButton->setInterceptsMouseClicks(!internal, false);
        s.externalPowerButton->setToggleState(!internal, juce::dontSendNotification);
        s.externalPowerButton->setInterceptsMouseClicks(internal, false);

        const float internalAlpha = internal ? 1.0f : 0.4f;
        const float externalAlpha = internal ? 0.4f : 1.0f;
        for (juce::Component* control : std::initializer_list<juce::Component*>{
                 s.modelSelector, s.previousMicButton, s.nextMicButton, s.distanceKnob, s.angleKnob,
                 s.internalTitleLabel, s.positioner})
            control->setAlpha(internalAlpha);
        s.modelLabel->setAlpha(internal && !failed[cabinet] ? 1.0f : 0.4f);
        for (juce::Component* control : std::initializer_list<juce::Component*>{
                 s.irSelector, s.previousIRButton, s.nextIRButton, s.irTitleLabel})
            control->setAlpha(externalAlpha);
        s.irInfoIcon->setAlpha(internal ? 0.0f : 0.8f);
    }
    const bool linkDistance = flag(Metadata::CabsLinkDistance);
    const bool linkHPF = flag(Metadata::CabsLinkHPF);
    const bool linkLPF = flag(Metadata::CabsLinkLPF);
    for (const auto& s : sides)
    {
        s.linkDistanceButton->setToggleState(linkDistance, juce::dontSendNotification);
        s.linkHPFButton->setToggleState(linkHPF, juce::dontSendNotification);
        s.linkLPFButton->setToggleState(linkLPF, juce::dontSendNotification);
    }
    const int share = static_cast<int>(hostValue(191) * 100.0f);
    cab1BlendLabel.setText(juce::String(100 - share) + "%", juce::dontSendNotification);
    cab2BlendLabel.setText(juce::String(share) + "%", juce::dontSendNotification);
    cab1MicPositioner.idle(false);
    cab2MicPositioner.idle(false);
}
