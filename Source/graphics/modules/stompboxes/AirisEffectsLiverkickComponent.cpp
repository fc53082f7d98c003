#include "graphics/modules/stompboxes/AirisEffectsLiverkickComponent.h"

#include "graphics/resources/BinaryResources.h"
#include "pyravin_components/parameters/ParameterBinder.h"

namespace
{
constexpr auto model = Kavaro::Model::AirisEffectsLiverkick;

juce::Image image(const char* name)
{
    return BinaryResources::getImage(name, model);
}

} // namespace

AirisEffectsLiverkickComponent::AirisEffectsLiverkickComponent(
    Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : KavaroModuleEditor(masterEditor, 4, &Pyravin::FalseParameterBinder::getInstance()),
      firstKnob(image("KnobHigh.png"), 111, false, {}), secondKnob(image("KnobLow.png"), 111, false, {}),
      thirdKnob(image("KnobVolume.png"), 111, false, {}),
      footswitch(image("ButtonFootswitch.png"), false, {}), powerLed(image("IndicatorPower.png"), false, {})
{
    powerLed.setEnabled(false);
    footswitch.showsDownState = true;

    addControlAndBind(&firstKnob, 2, true, true);
    addControlAndBind(&secondKnob, 1, true, true);
    addControlAndBind(&thirdKnob, 3, true, true);
    addControlAndBind(&powerLed, 0, true, true);
    addControlAndBind(&footswitch, 0, true, true);

    addChildComponent(firstLabel);
    addChildComponent(secondLabel);
    addChildComponent(thirdLabel);
    // The knobs' printed -10 to +10 dials over their travel.
    constexpr ValueDisplay dialDisplay{1, "", 20.0, -10.0};
    attachValueLabel(secondKnob, secondLabel, dialDisplay);
    attachValueLabel(firstKnob, firstLabel, dialDisplay);
    attachValueLabel(thirdKnob, thirdLabel, dialDisplay);
    setResizable(533, 533);
}

AirisEffectsLiverkickComponent::~AirisEffectsLiverkickComponent() = default;

void AirisEffectsLiverkickComponent::paint(juce::Graphics& g)
{
    paintCentred(g, image("Background.png"));
}

void AirisEffectsLiverkickComponent::onIdle() {}

void AirisEffectsLiverkickComponent::onResize()
{
    placeControls({{&firstKnob, 0.5f, 336, 140},
                   {&secondKnob, 0.5f, 196, 140},
                   {&thirdKnob, 0.45f, 266, 222},
                   {&footswitch, 0.5f, 266, 410},
                   {&powerLed, 0.5f, 266, 355}});
    placeLabels({{&firstLabel, 1.0f, 336, 86}, {&secondLabel, 1.0f, 196, 86}, {&thirdLabel, 1.0f, 266, 168}});
}
