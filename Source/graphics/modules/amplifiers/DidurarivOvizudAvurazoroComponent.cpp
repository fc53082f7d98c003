#include "graphics/modules/amplifiers/DidurarivOvizudAvurazoroComponent.h"

#include "engine/application/KavaroProgramLayout.h"
#include "graphics/resources/BinaryResources.h"
#include "pyravin_components/parameters/ParameterBinder.h"
#include "pyravin_gui_basics/editors/EditorApplicationAccess.h"

namespace
{
constexpr auto model = Kavaro::Model::DidurarivOvizudAvurazoro;
using Metadata = KavaroProgramLayout::Metadata;

juce::Image image(const char* name)
{
    return BinaryResources::getImage(name, model);
}
} // namespace

// The arguments of one knob of the panel: its strip of 111 frames in normal order, no name.
#define KAVARO_KNOB(file) image(file), 111, false, juce::String()

DidurarivOvizudAvurazoroComponent::DidurarivOvizudAvurazoroComponent(
    Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : KavaroModuleEditor(masterEditor, 25, &Pyravin::FalseParameterBinder::getInstance()),
      boostGainKnob(KAVARO_KNOB("KnobTsGain.png")), boostToneKnob(KAVARO_KNOB("KnobTsTone.png")),
      boostVolumeKnob(KAVARO_KNOB("KnobTsVolume.png")), cleanGainKnob(KAVARO_KNOB("KnobGain1.png")),
      cleanBassKnob(KAVARO_KNOB("KnobBass1.png")), cleanMidKnob(KAVARO_KNOB("KnobMids1.png")),
      cleanTrebleKnob(KAVARO_KNOB("KnobTreble1.png")), cleanVolumeKnob(KAVARO_KNOB("KnobVolume1.png")),
      leadGainKnob(KAVARO_KNOB("KnobGain2.png")), leadBassKnob(KAVARO_KNOB("KnobBass2.png")),
      leadMidKnob(KAVARO_KNOB("KnobMids2.png")), leadTrebleKnob(KAVARO_KNOB("KnobTreble2.png")),
      leadVolumeKnob(KAVARO_KNOB("KnobVolume2.png")), master1Knob(KAVARO_KNOB("KnobMaster1.png")),
      master2Knob(KAVARO_KNOB("KnobMaster2.png")), sharpKnob(KAVARO_KNOB("KnobSharp.png")),
      rumbleKnob(KAVARO_KNOB("KnobRumble.png")), resetButton(image("ButtonStatus.png"), true, {}),
      channelSwitch(image("ButtonChannel.png"), true, {}),
      boostStatusSwitch(image("ButtonTsStatus.png"), false, {}),
      leadModeSwitch(image("ButtonMode2.png"), false, {}),
      cleanModeSwitch(image("ButtonMode1.png"), false, {}),
      masterSelectSwitch(image("ButtonMaster2.png"), false, {}),
      sharpCapSwitch(image("ButtonSharpCap.png"), 3, false, {}),
      statusIndicator(image("IndicatorStatus.png"), false, {}),
      boostStatusIndicator(image("IndicatorTs.png"), false, {}),
      cleanChannelIndicator(image("IndicatorCh1.png"), false, {}),
      leadChannelIndicator(image("IndicatorCh2.png"), false, {}),
      masterSelectIndicator(image("IndicatorMaster2.png"), false, {})
{
    for (FilmStripToggleButton* indicator : {&statusIndicator, &boostStatusIndicator, &cleanChannelIndicator,
                                             &leadChannelIndicator, &masterSelectIndicator})
        indicator->setEnabled(false);

    styleButton.setSize(304, 56);
    styleButton.setAlpha(0.0f);
    addAndMakeVisible(styleButton);

    addControlAndBind(&statusIndicator, 0, true, true);
    addControlAndBind(&boostStatusIndicator, 2, true, true);
    addControlAndBind(&masterSelectIndicator, 18, true, true);
    addAndMakeVisible(cleanChannelIndicator);
    addAndMakeVisible(leadChannelIndicator);
    addAndMakeVisible(resetButton);
    resetButton.onClick = [this] { restoreDefaultSettings(); };

    addControlAndBind(&boostStatusSwitch, 2, true, true);
    addControlAndBind(&channelSwitch, 1, true, true);
    addControlAndBind(&cleanModeSwitch, 6, true, true);
    addControlAndBind(&leadModeSwitch, 12, true, true);
    addControlAndBind(&masterSelectSwitch, 18, true, true);
    addControlAndBind(&sharpCapSwitch, 23, true, true);

    const std::pair<FilmStripKnob*, KnobListeningValueLabel*> knobs[] = {
        {&boostGainKnob, &boostGainLabel},
        {&boostToneKnob, &boostToneLabel},
        {&boostVolumeKnob, &boostVolumeLabel},
        {&cleanGainKnob, &cleanGainLabel},
        {&cleanBassKnob, &cleanBassLabel},
        {&cleanMidKnob, &cleanMidLabel},
        {&cleanTrebleKnob, &cleanTrebleLabel},
        {&cleanVolumeKnob, &cleanVolumeLabel},
        {&leadGainKnob, &leadGainLabel},
        {&leadBassKnob, &leadBassLabel},
        {&leadMidKnob, &leadMidLabel},
        {&leadTrebleKnob, &leadTrebleLabel},
        {&leadVolumeKnob, &leadVolumeLabel},
        {&master1Knob, &master1Label},
        {&master2Knob, &master2Label},
        {&sharpKnob, &sharpLabel},
        {&rumbleKnob, &rumbleLabel}};
    constexpr int knobIndexes[] = {3, 4, 5, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 19, 20, 21, 22};
    for (size_t i = 0; i < std::size(knobs); ++i)
        addControlAndBind(knobs[i].first, knobIndexes[i], true, true);
    for (const auto& [knob, label] : knobs)
        addChildComponent(label);
    for (const auto& [knob, label] : knobs)
        attachValueLabel(*knob, *label, {1, "", 10.0}); // the printed 0 to 10 dial over the travel

    styleButton.onClick = [this] { flipStyle(); };
    setResizable(1600, 900);
}

#undef KAVARO_KNOB

DidurarivOvizudAvurazoroComponent::~DidurarivOvizudAvurazoroComponent() = default;

int DidurarivOvizudAvurazoroComponent::channelOf(float value) noexcept
{
    const int channel = static_cast<int>(value * 2.0f);
    return channel > 1 ? channel - 1 : channel;
}

bool DidurarivOvizudAvurazoroComponent::isGreenStyle() const
{
    // No application yet (never the case once the panel is shown): the purple panel.
    auto* access = dynamic_cast<Pyravin::juce_ext::EditorApplicationAccess*>(getAudioApplication());
    if (access == nullptr)
        return false;
    const Pyravin::Variant& style =
        access->getEditorCurrentProgram().getMetadataValue(Metadata::DidurarivOvizudAvurazoroStyle);
    // A value that is not text counts as any text other than "Greem".
    return style.isString() &&
           style.stringValue().equals(Metadata::Value::DidurarivOvizudAvurazoroStyleGreen);
}

void DidurarivOvizudAvurazoroComponent::flipStyle()
{
    auto* access = dynamic_cast<Pyravin::juce_ext::EditorApplicationAccess*>(getAudioApplication());
    if (access == nullptr)
        return;
    const Pyravin::String& next = isGreenStyle() ? Metadata::Value::DidurarivOvizudAvurazoroStylePurple
                                                 : Metadata::Value::DidurarivOvizudAvurazoroStyleGreen;
    access->setEditorMetadataValue(Metadata::DidurarivOvizudAvurazoroStyle, Pyravin::Variant(next));
    repaint();
}

void DidurarivOvizudAvurazoroComponent::paint(juce::Graphics& g)
{
    paintStretchedWithFade(g, image(isGreenStyle() ? "BackgroundGreen.png" : "BackgroundPurple.png"));
}

void DidurarivOvizudAvurazoroComponent::onIdle()
{
    const int channel = channelOf(getAudioProcessorParameterValue(1));
    cleanChannelIndicator.setToggleState(channel == 0, juce::dontSendNotification);
    leadChannelIndicator.setToggleState(channel == 1, juce::dontSendNotification);
}

void DidurarivOvizudAvurazoroComponent::onResize()
{
    constexpr float s = 0.45f;
    placeControls({{&cleanGainKnob, s, 1060, 545},
                   {&cleanBassKnob, s, 846, 545},
                   {&cleanMidKnob, s, 918, 545},
                   {&cleanTrebleKnob, s, 989, 545},
                   {&cleanVolumeKnob, s, 775, 545},
                   {&leadGainKnob, s, 1060, 613},
                   {&leadBassKnob, s, 846, 613},
                   {&leadMidKnob, s, 918, 613},
                   {&leadTrebleKnob, s, 989, 613},
                   {&leadVolumeKnob, s, 775, 613},
                   {&master1Knob, s, 459, 579},
                   {&master2Knob, s, 528, 579},
                   {&sharpKnob, s, 665, 579},
                   {&rumbleKnob, s, 596, 579},
                   {&boostGainKnob, s, 1296, 579},
                   {&boostToneKnob, s, 1226, 579},
                   {&boostVolumeKnob, s, 1155, 579},
                   {&resetButton, s, 202, 579},
                   {&boostStatusSwitch, s, 1225, 630},
                   {&channelSwitch, s, 729, 579},
                   {&cleanModeSwitch, s, 1114, 545},
                   {&leadModeSwitch, s, 1114, 613},
                   {&sharpCapSwitch, s, 665, 620},
                   {&masterSelectSwitch, s, 528, 620},
                   {&statusIndicator, s, 252, 579},
                   {&boostStatusIndicator, s, 1225, 618},
                   {&cleanChannelIndicator, s, 729, 545},
                   {&leadChannelIndicator, s, 729, 613},
                   {&masterSelectIndicator, s, 500, 580},
                   {&styleButton, 1.0f, 800, 388}});
    placeLabels({{&cleanGainLabel, 1.0f, 1060, 501},
                 {&cleanBassLabel, 1.0f, 846, 501},
                 {&cleanMidLabel, 1.0f, 918, 501},
                 {&cleanTrebleLabel, 1.0f, 989, 501},
                 {&cleanVolumeLabel, 1.0f, 775, 501},
                 {&leadGainLabel, 1.0f, 1060, 657},
                 {&leadBassLabel, 1.0f, 846, 657},
                 {&leadMidLabel, 1.0f, 918, 657},
                 {&leadTrebleLabel, 1.0f, 989, 657},
                 {&leadVolumeLabel, 1.0f, 775, 657},
                 {&master1Label, 1.0f, 459, 535},
                 {&master2Label, 1.0f, 528, 535},
                 {&sharpLabel, 1.0f, 665, 535},
                 {&rumbleLabel, 1.0f, 596, 535},
                 {&boostGainLabel, 1.0f, 1296, 535},
                 {&boostToneLabel, 1.0f, 1226, 535},
                 {&boostVolumeLabel, 1.0f, 1155, 535}});
}
