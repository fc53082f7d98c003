#include "graphics/modules/stompboxes/BossGE7Component.h"

#include "graphics/resources/BinaryResources.h"
#include "pyravin_components/parameters/ParameterBinder.h"

namespace
{
constexpr auto model = Kavaro::Model::BossGE7;

juce::Image image(const char* name)
{
    return BinaryResources::getImage(name, model);
}
} // namespace

BossGE7Component::BossGE7Component(Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : KavaroModuleEditor(masterEditor, 9, &Pyravin::FalseParameterBinder::getInstance()),
      faders(makeVerticalFaders<8>(image("FaderThumb.png"), 254)),
      footswitch(image("ButtonFootswitch.png"), false, {}), powerLed(image("IndicatorPower.png"), false, {})
{
    powerLed.setEnabled(false);
    footswitch.showsDownState = true;

    for (size_t i = 0; i < faders.size(); ++i)
        addControlAndBind(&faders[i], static_cast<int>(i) + 1, true, true);
    addControlAndBind(&powerLed, 0, true, true);
    addControlAndBind(&footswitch, 0, true, true);
    for (auto& label : labels)
        addChildComponent(label);
    // The panel's printed +-15 dB scale over each fader's travel.
    for (size_t i = 0; i < faders.size(); ++i)
        attachValueLabel(faders[i], labels[i], {1, "dB", 30.0, -15.0});
    setResizable(533, 533);
}

BossGE7Component::~BossGE7Component() = default;

void BossGE7Component::paint(juce::Graphics& g)
{
    paintCentred(g, image("Background.png"));
}

void BossGE7Component::onIdle() {}

void BossGE7Component::onResize()
{
    for (auto& fader : faders)
        fader.setTransform(juce::AffineTransform::scale(0.5f));
    placeControls({{&powerLed, 0.5f, 266, 70}, {&footswitch, 0.5f, 266, 382}});
    for (size_t i = 0; i < faders.size(); ++i)
        placeControls({{&faders[i], 0.5f, 161 + 30 * static_cast<int>(i), 174}});
    for (size_t i = 0; i < labels.size(); ++i)
        placeLabels({{&labels[i], 1.0f, 161 + 30 * static_cast<int>(i), 76}});
}
