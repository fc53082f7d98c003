#include "graphics/modules/amplifiers/MarshallJCM800HotModV2Component.h"

#include "graphics/resources/BinaryResources.h"
#include "pyravin_components/parameters/ParameterBinder.h"

namespace
{
constexpr auto model = Kavaro::Model::MarshallJCM800HotModV2;

juce::Image image(const char* name)
{
    return BinaryResources::getImage(name, model);
}
} // namespace

MarshallJCM800HotModV2Component::MarshallJCM800HotModV2Component(
    Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : KavaroModuleEditor(masterEditor, 10, &Pyravin::FalseParameterBinder::getInstance()),
      gainKnob(image("KnobGain.png"), 111, false, {}), bassKnob(image("KnobBass.png"), 111, false, {}),
      middleKnob(image("KnobMids.png"), 111, false, {}), trebleKnob(image("KnobTreble.png"), 111, false, {}),
      volumeKnob(image("KnobVolume.png"), 111, false, {}),
      presenceKnob(image("KnobPresence.png"), 111, false, {}),
      resetButton(image("ButtonStatus.png"), true, {}),
      hotModGainSwitch(image("ButtonHotModGain.png"), false, {}),
      hotModDeepSwitch(image("ButtonHotModDeep.png"), false, {}),
      hotModGainIndicator(image("IndicatorHotModGain.png"), false, {}),
      hotModDeepIndicator(image("IndicatorHotModGain.png"), false, {})
{
    hotModGainIndicator.setEnabled(false);
    hotModDeepIndicator.setEnabled(false);

    addAndMakeVisible(resetButton);
    resetButton.onClick = [this] { restoreDefaultSettings(); };

    addControlAndBind(&hotModGainIndicator, 7, true, true);
    addControlAndBind(&hotModDeepIndicator, 8, true, true);
    addControlAndBind(&hotModGainSwitch, 7, true, true);
    addControlAndBind(&hotModDeepSwitch, 8, true, true);
    int index = 1;
    for (FilmStripKnob* knob : {&gainKnob, &bassKnob, &middleKnob, &trebleKnob, &volumeKnob, &presenceKnob})
        addControlAndBind(knob, index++, true, true);

    const std::pair<FilmStripKnob*, KnobListeningValueLabel*> labelled[] = {
        {&gainKnob, &gainLabel},     {&bassKnob, &bassLabel},     {&middleKnob, &middleLabel},
        {&trebleKnob, &trebleLabel}, {&volumeKnob, &volumeLabel}, {&presenceKnob, &presenceLabel}};
    for (const auto& [knob, label] : labelled)
        addChildComponent(label);
    for (const auto& [knob, label] : labelled)
        attachValueLabel(*knob, *label, {1, "", 10.0}); // the printed 0 to 10 dial over the travel
    setResizable(1600, 900);
}

MarshallJCM800HotModV2Component::~MarshallJCM800HotModV2Component() = default;

void MarshallJCM800HotModV2Component::paint(juce::Graphics& g)
{
    paintStretchedWithFade(g, image("Background.png"));
}

void MarshallJCM800HotModV2Component::onIdle() {}

void MarshallJCM800HotModV2Component::onResize()
{
    constexpr float s = 0.45f;
    placeControls({{&resetButton, s, 271, 613},
                   {&hotModGainSwitch, s, 517, 613},
                   {&hotModGainIndicator, s, 517, 572},
                   {&hotModDeepSwitch, s, 556, 613},
                   {&hotModDeepIndicator, s, 556, 572},
                   {&presenceKnob, s, 610, 613},
                   {&bassKnob, s, 686, 613},
                   {&middleKnob, s, 762, 613},
                   {&trebleKnob, s, 838, 613},
                   {&volumeKnob, s, 913, 613},
                   {&gainKnob, s, 989, 613}});
    placeLabels({{&presenceLabel, 1.0f, 610, 569},
                 {&bassLabel, 1.0f, 686, 569},
                 {&middleLabel, 1.0f, 762, 569},
                 {&trebleLabel, 1.0f, 838, 569},
                 {&volumeLabel, 1.0f, 913, 569},
                 {&gainLabel, 1.0f, 989, 569}});
}
