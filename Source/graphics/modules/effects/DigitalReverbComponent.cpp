#include "graphics/modules/effects/DigitalReverbComponent.h"

#include "graphics/resources/BinaryResources.h"
#include "models/reverb/GriesingerPlateReverb.h"
#include "pyravin_components/parameters/ParameterBinder.h"

namespace
{
constexpr auto model = Kavaro::Model::DigitalReverb;

juce::Image image(const char* name)
{
    return BinaryResources::getImage(name, model);
}

#define KAVARO_KNOB image("Knob.png"), 128, false, juce::String()
} // namespace

DigitalReverbComponent::DigitalReverbComponent(Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : KavaroModuleEditor(masterEditor, 11, &Pyravin::FalseParameterBinder::getInstance()),
      wetLevelKnob(KAVARO_KNOB), preDelayKnob(KAVARO_KNOB), timeKnob(KAVARO_KNOB),
      modulationDepthKnob(KAVARO_KNOB), modulationRateKnob(KAVARO_KNOB), hpfKnob(KAVARO_KNOB),
      lpfKnob(KAVARO_KNOB), statusFootswitch(image("ButtonFootswitch.png"), false, {}),
      statusIndicator(image("IndicatorPower.png"), false, {})
{
    statusIndicator.setEnabled(false);
    statusFootswitch.showsDownState = true;

    const std::pair<FilmStripKnob*, int> knobs[] = {
        {&wetLevelKnob, 4},        {&preDelayKnob, 5}, {&timeKnob, 9}, {&modulationDepthKnob, 10},
        {&modulationRateKnob, 11}, {&hpfKnob, 12},     {&lpfKnob, 13}};
    for (const auto& [knob, index] : knobs)
        addControlAndBind(knob, index, true, true);
    addControlAndBind(&statusIndicator, 0, true, true);
    addControlAndBind(&statusFootswitch, 0, true, true);

    // Every label shows its parameter over the range the slot's reverb processors work in; the modulation
    // rate is a fraction of the engine's fastest rate.
    const double fastestRateHz = Pyravin::GriesingerPlateReverb<double>::Properties().maxModulationRate;
    const std::pair<FilmStripKnob*, KnobListeningValueLabel*> labelled[] = {
        {&wetLevelKnob, &wetLevelLabel},
        {&preDelayKnob, &preDelayLabel},
        {&timeKnob, &timeLabel},
        {&modulationDepthKnob, &modulationDepthLabel},
        {&modulationRateKnob, &modulationRateLabel},
        {&hpfKnob, &hpfLabel},
        {&lpfKnob, &lpfLabel}};
    for (const auto& [knob, label] : labelled)
        addChildComponent(label);
    attachValueLabel(wetLevelKnob, wetLevelLabel, {1, "%", 100.0});
    attachValueLabel(preDelayKnob, preDelayLabel, {0, "ms"});
    attachValueLabel(timeKnob, timeLabel, {1, "%", 100.0});
    attachValueLabel(modulationDepthKnob, modulationDepthLabel, {1, "%", 100.0});
    attachValueLabel(modulationRateKnob, modulationRateLabel, {1, "Hz", fastestRateHz});
    attachValueLabel(hpfKnob, hpfLabel, {0, "Hz"});
    attachValueLabel(lpfKnob, lpfLabel, {1, "KHz", 0.001});
    setResizable(533, 533);
}

#undef KAVARO_KNOB

DigitalReverbComponent::~DigitalReverbComponent() = default;

void DigitalReverbComponent::paint(juce::Graphics& g)
{
    paintCentred(g, image("Background.png"));
}

void DigitalReverbComponent::onIdle() {}

void DigitalReverbComponent::onResize()
{
    placeControls({{&wetLevelKnob, 0.8f, 160, 134},
                   {&preDelayKnob, 0.8f, 270, 134},
                   {&timeKnob, 0.8f, 380, 134},
                   {&modulationDepthKnob, 0.8f, 104, 240},
                   {&modulationRateKnob, 0.8f, 215, 240},
                   {&hpfKnob, 0.8f, 324, 240},
                   {&lpfKnob, 0.8f, 435, 240},
                   {&statusFootswitch, 0.5f, 266, 396},
                   {&statusIndicator, 0.5f, 266, 270}});
    placeLabels({{&wetLevelLabel, 1.0f, 160, 80},
                 {&preDelayLabel, 1.0f, 270, 80},
                 {&timeLabel, 1.0f, 380, 80},
                 {&modulationDepthLabel, 1.0f, 104, 186},
                 {&modulationRateLabel, 1.0f, 215, 186},
                 {&hpfLabel, 1.0f, 324, 186},
                 {&lpfLabel, 1.0f, 434, 186}});
}
