#include "graphics/modules/effects/DigitalReverbComponent.h"

#include "graphics/resources/BinaryResources.h"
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

    struct Labelled
    {
        FilmStripKnob* knob;
        KnobListeningValueLabel* label;
        double minimum, maximum;
        int decimals;
        const char* unit;
    };
    const Labelled labelled[] = {{&wetLevelKnob, &wetLevelLabel, 0.0, 100.0, 1, "%"},
                                 {&preDelayKnob, &preDelayLabel, 0.0, 100.0, 1, "%"},
                                 {&timeKnob, &timeLabel, 0.0, 100.0, 1, "%"},
                                 {&modulationDepthKnob, &modulationDepthLabel, 0.0, 100.0, 1, "%"},
                                 {&modulationRateKnob, &modulationRateLabel, 0.1, 5.0, 1, "Hz"},
                                 {&hpfKnob, &hpfLabel, 10.0, 1000.0, 0, "Hz"},
                                 {&lpfKnob, &lpfLabel, 0.1, 22.0, 1, "KHz"}};
    for (const Labelled& entry : labelled)
        addChildComponent(entry.label);
    for (const Labelled& entry : labelled)
        entry.knob->attachValueLabel(entry.label,
                                     Pyravin::ParameterTextToValueMapper<double>(entry.minimum, entry.maximum,
                                                                                 Pyravin::ScaleType::Linear,
                                                                                 entry.decimals, entry.unit));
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
