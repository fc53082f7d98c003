#include "graphics/modules/stompboxes/MaxonApexComponent.h"

#include "graphics/resources/BinaryResources.h"
#include "pyravin_components/parameters/ParameterBinder.h"

namespace
{
constexpr auto model = Kavaro::Model::MaxonApex;

juce::Image image(const char* name)
{
    return BinaryResources::getImage(name, model);
}

} // namespace

MaxonApexComponent::MaxonApexComponent(Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : KavaroModuleEditor(masterEditor, 4, &Pyravin::FalseParameterBinder::getInstance()),
      firstKnob(image("KnobDrive.png"), 111, false, {}), secondKnob(image("KnobTone.png"), 111, false, {}),
      thirdKnob(image("KnobLevel.png"), 111, false, {}), footswitch(image("ButtonFootswitch.png"), false, {}),
      powerLed(image("IndicatorPower.png"), false, {})
{
    powerLed.setEnabled(false);
    footswitch.showsDownState = true;

    addControlAndBind(&firstKnob, 1, true, true);
    addControlAndBind(&thirdKnob, 3, true, true);
    addControlAndBind(&secondKnob, 2, true, true);
    addControlAndBind(&powerLed, 0, true, true);
    addControlAndBind(&footswitch, 0, true, true);

    addChildComponent(firstLabel);
    addChildComponent(thirdLabel);
    addChildComponent(secondLabel);
    // The knobs' printed 0 to 10 dials over their travel.
    constexpr ValueDisplay dialDisplay{1, "", 10.0};
    attachValueLabel(firstKnob, firstLabel, dialDisplay);
    attachValueLabel(thirdKnob, thirdLabel, dialDisplay);
    attachValueLabel(secondKnob, secondLabel, dialDisplay);
    setResizable(533, 533);
}

MaxonApexComponent::~MaxonApexComponent() = default;

void MaxonApexComponent::paint(juce::Graphics& g)
{
    paintCentred(g, image("Background.png"));
}

void MaxonApexComponent::onIdle() {}

void MaxonApexComponent::onResize()
{
    placeControls({{&firstKnob, 0.5f, 208, 122},
                   {&secondKnob, 0.5f, 266, 202},
                   {&thirdKnob, 0.5f, 327, 122},
                   {&footswitch, 0.5f, 266, 370},
                   {&powerLed, 0.5f, 266, 94}});
    placeLabels({{&firstLabel, 1.0f, 207, 61}, {&secondLabel, 1.0f, 266, 145}, {&thirdLabel, 1.0f, 326, 61}});
}
