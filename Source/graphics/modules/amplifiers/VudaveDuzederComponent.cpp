#include "graphics/modules/amplifiers/VudaveDuzederComponent.h"

#include "graphics/resources/BinaryResources.h"
#include "pyravin_components/parameters/ParameterBinder.h"

namespace
{
constexpr auto model = Kavaro::Model::VudaveDuzeder;

juce::Image image(const char* name)
{
    return BinaryResources::getImage(name, model);
}

} // namespace

// The arguments of one knob of the panel: its strip of 111 frames in normal order, no name.
#define KAVARO_KNOB(file) image(file), 111, false, juce::String()

VudaveDuzederComponent::VudaveDuzederComponent(Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : KavaroModuleEditor(masterEditor, 26, &Pyravin::FalseParameterBinder::getInstance()),
      ch2GainKnob(KAVARO_KNOB("KnobGain2.png")), ch2BassKnob(KAVARO_KNOB("KnobBass2.png")),
      ch2MidKnob(KAVARO_KNOB("KnobMids2.png")), ch2TrebleKnob(KAVARO_KNOB("KnobTreble2.png")),
      ch2VolumeKnob(KAVARO_KNOB("KnobVolume2.png")), ch3GainKnob(KAVARO_KNOB("KnobGain3.png")),
      ch3BassKnob(KAVARO_KNOB("KnobBass3.png")), ch3MidKnob(KAVARO_KNOB("KnobMids3.png")),
      ch3TrebleKnob(KAVARO_KNOB("KnobTreble3.png")), ch3VolumeKnob(KAVARO_KNOB("KnobVolume3.png")),
      midCutLevelKnob(KAVARO_KNOB("KnobMidCutLevel.png")),
      midCutIntensityKnob(KAVARO_KNOB("KnobMidCutIntensity.png")),
      master1Knob(KAVARO_KNOB("KnobMaster1.png")), master2Knob(KAVARO_KNOB("KnobMaster2.png")),
      presenceKnob(KAVARO_KNOB("KnobPresence.png")), deepKnob(KAVARO_KNOB("KnobDeep.png")),
      channel2Button(image("ButtonChannel2.png"), false, {}),
      channel3Button(image("ButtonChannel3.png"), false, {}),
      ch2ModeSwitch(image("ButtonMode2.png"), false, {}), midCutSwitch(image("ButtonMidCut.png"), false, {}),
      masterSelectSwitch(image("ButtonMaster2.png"), false, {}),
      resetButton(image("ButtonStatus.png"), false, {}),
      channel2Indicator(image("IndicatorChannel2.png"), false, {}),
      channel3Indicator(image("IndicatorChannel3.png"), false, {}),
      midCutIndicator(image("IndicatorMidCut.png"), false, {}),
      masterSelectIndicator(image("IndicatorMaster2.png"), false, {})
{
    for (FilmStripToggleButton* indicator :
         {&channel2Indicator, &channel3Indicator, &midCutIndicator, &masterSelectIndicator})
        indicator->setEnabled(false);

    addAndMakeVisible(resetButton);
    resetButton.onClick = [this] { restoreDefaultSettings(); };

    addControlAndBind(&ch2ModeSwitch, 11, true, true);
    addControlAndBind(&midCutSwitch, 17, true, true);
    addControlAndBind(&masterSelectSwitch, 20, true, true);
    addControlAndBind(&midCutIndicator, 17, true, true);
    addControlAndBind(&masterSelectIndicator, 20, true, true);

    addAndMakeVisible(channel2Button);
    addAndMakeVisible(channel3Button);
    addAndMakeVisible(channel2Indicator);
    addAndMakeVisible(channel3Indicator);

    const std::pair<FilmStripKnob*, int> knobs[] = {
        {&ch2GainKnob, 6},    {&ch2BassKnob, 7},    {&ch2MidKnob, 8},           {&ch2TrebleKnob, 9},
        {&ch2VolumeKnob, 10}, {&ch3GainKnob, 12},   {&ch3BassKnob, 13},         {&ch3MidKnob, 14},
        {&ch3TrebleKnob, 15}, {&ch3VolumeKnob, 16}, {&midCutIntensityKnob, 18}, {&midCutLevelKnob, 19},
        {&master1Knob, 21},   {&master2Knob, 22},   {&presenceKnob, 23},        {&deepKnob, 24}};
    for (const auto& [control, index] : knobs)
        addControlAndBind(control, index, true, true);

    for (KnobListeningValueLabel* label :
         {&ch2GainLabel, &ch2BassLabel, &ch2MidLabel, &ch2TrebleLabel, &ch2VolumeLabel, &ch3GainLabel,
          &ch3BassLabel, &ch3MidLabel, &ch3TrebleLabel, &ch3VolumeLabel, &midCutIntensityLabel,
          &midCutLevelLabel, &master1Label, &master2Label, &presenceLabel, &deepLabel})
        addChildComponent(label);

    const std::pair<FilmStripKnob*, KnobListeningValueLabel*> labelled[] = {
        {&ch2GainKnob, &ch2GainLabel},
        {&ch2BassKnob, &ch2BassLabel},
        {&ch2MidKnob, &ch2MidLabel},
        {&ch2TrebleKnob, &ch2TrebleLabel},
        {&ch2VolumeKnob, &ch2VolumeLabel},
        {&ch3GainKnob, &ch3GainLabel},
        {&ch3BassKnob, &ch3BassLabel},
        {&ch3MidKnob, &ch3MidLabel},
        {&ch3TrebleKnob, &ch3TrebleLabel},
        {&ch3VolumeKnob, &ch3VolumeLabel},
        {&midCutIntensityKnob, &midCutIntensityLabel},
        {&midCutLevelKnob, &midCutLevelLabel},
        {&master1Knob, &master1Label},
        {&master2Knob, &master2Label},
        {&deepKnob, &deepLabel},
        {&presenceKnob, &presenceLabel}};
    for (const auto& [control, label] : labelled)
        attachValueLabel(*control, *label, {1, "", 10.0}); // the printed 0 to 10 dial over the travel

    channel2Button.onClick = [this] { setParameterFromButton(1, 0.5f); };
    channel3Button.onClick = [this] { setParameterFromButton(1, 1.0f); };
    setResizable(1600, 900);
}

#undef KAVARO_KNOB

VudaveDuzederComponent::~VudaveDuzederComponent() = default;

int VudaveDuzederComponent::channelOf(float value) noexcept
{
    const int channel = static_cast<int>(value * 3.0f);
    return channel > 2 ? channel - 1 : channel;
}

void VudaveDuzederComponent::paint(juce::Graphics& g)
{
    paintStretchedWithFade(g, image("Background.png"));
}

void VudaveDuzederComponent::onIdle()
{
    const int channel = channelOf(getAudioProcessorParameterValue(1));
    channel2Indicator.setToggleState(channel == 1, juce::dontSendNotification);
    channel3Indicator.setToggleState(channel == 2, juce::dontSendNotification);
}

void VudaveDuzederComponent::onResize()
{
    constexpr float s = 0.4f;
    placeControls({{&ch2GainKnob, s, 345, 608},          {&ch2BassKnob, s, 561, 608},
                   {&ch2MidKnob, s, 507, 608},           {&ch2TrebleKnob, s, 453, 608},
                   {&ch2VolumeKnob, s, 399, 608},        {&ch3GainKnob, s, 645, 608},
                   {&ch3BassKnob, s, 861, 608},          {&ch3MidKnob, s, 807, 608},
                   {&ch3TrebleKnob, s, 753, 608},        {&ch3VolumeKnob, s, 699, 608},
                   {&midCutLevelKnob, s, 999, 608},      {&midCutIntensityKnob, s, 944, 608},
                   {&master1Knob, s, 1243, 608},         {&master2Knob, s, 1078, 608},
                   {&presenceKnob, s, 1133, 608},        {&deepKnob, s, 1188, 608},
                   {&channel2Button, s, 304, 608},       {&channel3Button, s, 604, 608},
                   {&ch2ModeSwitch, s, 372, 654},        {&midCutSwitch, s, 904, 608},
                   {&masterSelectSwitch, s, 1039, 608},  {&resetButton, s, 1405, 608},
                   {&channel2Indicator, 1.0f, 321, 547}, {&channel3Indicator, 1.0f, 622, 547},
                   {&midCutIndicator, 1.0f, 916, 547},   {&masterSelectIndicator, 1.0f, 1056, 547}});
    placeLabels({{&ch2GainLabel, 1.0f, 345, 554},
                 {&ch2BassLabel, 1.0f, 561, 554},
                 {&ch2MidLabel, 1.0f, 507, 554},
                 {&ch2TrebleLabel, 1.0f, 453, 554},
                 {&ch2VolumeLabel, 1.0f, 399, 554},
                 {&ch3GainLabel, 1.0f, 645, 554},
                 {&ch3BassLabel, 1.0f, 861, 554},
                 {&ch3MidLabel, 1.0f, 807, 554},
                 {&ch3TrebleLabel, 1.0f, 753, 554},
                 {&ch3VolumeLabel, 1.0f, 699, 554},
                 {&midCutLevelLabel, 1.0f, 999, 554},
                 {&midCutIntensityLabel, 1.0f, 944, 554},
                 {&master1Label, 1.0f, 1243, 554},
                 {&master2Label, 1.0f, 1078, 554},
                 {&presenceLabel, 1.0f, 1133, 554},
                 {&deepLabel, 1.0f, 1188, 554}});
}
