#include "graphics/modules/effects/MarrowindGEQ10Component.h"

#include "graphics/resources/BinaryResources.h"
#include "pyravin_components/parameters/ParameterBinder.h"

namespace
{
constexpr auto model = Kavaro::Model::MarrowindGEQ10;

juce::Image image(const char* name)
{
    return BinaryResources::getImage(name, model);
}
} // namespace

MarrowindGEQ10Component::MarrowindGEQ10Component(Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : KavaroModuleEditor(masterEditor, 14, &Pyravin::FalseParameterBinder::getInstance()),
      faders(makeVerticalFaders<11>(image("FaderThumb.png"), 240)),
      subLowsKnob(image("Knob.png"), 99, false, {}), highNotchKnob(image("Knob.png"), 99, false, {}),
      statusFootswitch(image("ButtonFootswitch.png"), false, {}),
      statusIndicator(image("IndicatorPower.png"), false, {})
{
    statusIndicator.setEnabled(false);
    statusFootswitch.showsDownState = true;

    for (int band = 0; band < 10; ++band)
        addControlAndBind(&faders[static_cast<size_t>(band)], band + 1, true, true);
    addControlAndBind(&faders[10], 13, true, true);
    addControlAndBind(&subLowsKnob, 11, true, true);
    addControlAndBind(&highNotchKnob, 12, true, true);
    addControlAndBind(&statusIndicator, 0, true, true);
    addControlAndBind(&statusFootswitch, 0, true, true);

    for (auto& label : faderLabels)
        addChildComponent(label);
    addChildComponent(subLowsLabel);
    addChildComponent(highNotchLabel);
    // The ten band faders carry the panel's printed +-12 dB scale over their travel; the level fader shows
    // its decibels and the two knobs their share, as the processors define them.
    for (size_t band = 0; band < 10; ++band)
        attachValueLabel(faders[band], faderLabels[band], {1, "dB", 24.0, -12.0});
    attachValueLabel(faders[10], faderLabels[10], {1, "dB"});
    attachValueLabel(subLowsKnob, subLowsLabel, {0, "%", 100.0});
    attachValueLabel(highNotchKnob, highNotchLabel, {0, "%", 100.0});
    setResizable(533, 533);
}

MarrowindGEQ10Component::~MarrowindGEQ10Component() = default;

void MarrowindGEQ10Component::paint(juce::Graphics& g)
{
    paintCentred(g, image("Background.png"));
}

void MarrowindGEQ10Component::onIdle() {}

void MarrowindGEQ10Component::onResize()
{
    constexpr float f = 0.6666667f;
    constexpr int columns[] = {64, 104, 145, 186, 227, 267, 308, 349, 390, 432, 473};
    placeControls({{&faders[0], f, columns[0], 227},
                   {&faders[1], f, columns[1], 227},
                   {&faders[2], f, columns[2], 227},
                   {&faders[3], f, columns[3], 227},
                   {&faders[4], f, columns[4], 227},
                   {&faders[5], f, columns[5], 227},
                   {&faders[6], f, columns[6], 227},
                   {&faders[7], f, columns[7], 227},
                   {&faders[8], f, columns[8], 227},
                   {&faders[9], f, columns[9], 227},
                   {&faders[10], f, columns[10], 227},
                   {&statusFootswitch, 0.5f, 266, 396},
                   {&subLowsKnob, 0.6f, 100, 396},
                   {&highNotchKnob, 0.6f, 433, 396},
                   {&statusIndicator, 0.5f, 266, 94}});
    for (size_t i = 0; i < faderLabels.size(); ++i)
        placeLabels({{&faderLabels[i], 1.0f, columns[i], 87}});
    placeLabels({{&subLowsLabel, 1.0f, 100, 360}, {&highNotchLabel, 1.0f, 433, 360}});
}
