#include "graphics/modules/effects/DigitalDelayComponent.h"

#include "graphics/resources/BinaryResources.h"
#include "pyravin_audio/tempo/TapTempoCalculator.h"
#include "pyravin_components/parameters/ParameterBinder.h"
#include "pyravin_core/containers/Array.h"

#include <algorithm>

namespace
{
constexpr auto model = Kavaro::Model::DigitalDelay;
constexpr int delayTimeParameter = 1;
constexpr int delayTempoParameter = 2;
constexpr int bpmSyncParameter = 3;

juce::Image image(const char* name)
{
    return BinaryResources::getImage(name, model);
}

/** Every delay panel's taps: three taps, at most 3000 ms apart. */
Pyravin::TapTempoCalculator& tapTempo()
{
    static Pyravin::TapTempoCalculator calculator(3, 3000, 2.0, 960.0);
    return calculator;
}

#define KAVARO_KNOB image("Knob.png"), 128, false, juce::String()
} // namespace

const Pyravin::String DigitalDelayComponent::delaySignatures[21] = {
    "1/32 T", "1/32",  "1/32 D", "1/16 T", "1/16", "1/16 D", "1/8 T", "1/8", "1/8 D", "1/4 T", "1/4",
    "1/4 D",  "1/2 T", "1/2",    "1/2 D",  "1 T",  "1",      "1 D",   "2 T", "2",     "2 D"};

DigitalDelayComponent::DigitalDelayComponent(Pyravin::juce_ext::AudioApplicationEditor* masterEditor)
    : KavaroModuleEditor(masterEditor, 14, &Pyravin::FalseParameterBinder::getInstance()),
      wetLevelKnob(KAVARO_KNOB), feedbackKnob(KAVARO_KNOB), delayTimeKnob(KAVARO_KNOB),
      delayTempoKnob(KAVARO_KNOB), modulationDepthKnob(KAVARO_KNOB), modulationRateKnob(KAVARO_KNOB),
      hpfKnob(KAVARO_KNOB), lpfKnob(KAVARO_KNOB), statusFootswitch(image("ButtonFootswitch.png"), false, {}),
      tapButton(image("ButtonFootswitch.png"), false, {}), bpmSyncSwitch(image("ButtonSync.png"), true, {}),
      pingPongSwitch(image("ButtonSync.png"), true, {}),
      statusIndicator(image("IndicatorPower.png"), false, {})
{
    statusIndicator.setEnabled(false);
    statusFootswitch.showsDownState = true;

    const std::pair<FilmStripKnob*, int> knobs[] = {{&wetLevelKnob, 6},
                                                    {&feedbackKnob, 4},
                                                    {&delayTimeKnob, delayTimeParameter},
                                                    {&delayTempoKnob, delayTempoParameter},
                                                    {&modulationDepthKnob, 12},
                                                    {&modulationRateKnob, 11},
                                                    {&hpfKnob, 8},
                                                    {&lpfKnob, 9}};
    for (const auto& [knob, index] : knobs)
        addControlAndBind(knob, index, true, true);
    addControlAndBind(&statusIndicator, 0, true, true);
    addControlAndBind(&statusFootswitch, 0, true, true);
    addControlAndBind(&bpmSyncSwitch, bpmSyncParameter, true, true);
    addControlAndBind(&pingPongSwitch, 10, true, true);
    addAndMakeVisible(tapButton);

    for (KnobListeningValueLabel* label : {&wetLevelLabel, &feedbackLabel, &delayTimeLabel, &delayTempoLabel,
                                           &modulationDepthLabel, &modulationRateLabel, &hpfLabel, &lpfLabel})
        addChildComponent(label);

    // Every numeric label shows its parameter over the range the slot's delay processors work in.
    attachValueLabel(wetLevelKnob, wetLevelLabel, {1, "%", 100.0});
    attachValueLabel(feedbackKnob, feedbackLabel, {1, "%", 100.0});
    attachValueLabel(delayTimeKnob, delayTimeLabel, {0, "ms"});
    attachValueLabel(modulationDepthKnob, modulationDepthLabel, {1, "%", 100.0});
    attachValueLabel(modulationRateKnob, modulationRateLabel, {1, "Hz"});
    attachValueLabel(hpfKnob, hpfLabel, {0, "Hz"});
    attachValueLabel(lpfKnob, lpfLabel, {1, "KHz", 0.001});
    delayTempoKnob.attachValueLabel(&delayTempoLabel, Pyravin::ParameterTextToValueMapper<double>(
                                                          Pyravin::Array<Pyravin::String>(delaySignatures)));

    for (KnobListeningValueLabel* label : {&delayTempoLabel, &delayTimeLabel})
    {
        label->fixedVisibility = true;
        label->setVisible(true);
        label->setSize(54, 18);
    }

    tapButton.setMidiLearn(this, tapLearnData(), nullptr);
    tapButton.onClick = [this]
    {
        const bool accepted = tapTempo().tap();
        applyTapRate(accepted, tapTempo().getTapRateMillis());
    };
    setResizable(533, 533);
}

#undef KAVARO_KNOB

DigitalDelayComponent::~DigitalDelayComponent() = default;

Pyravin::MidiLearnRequest::Data DigitalDelayComponent::tapLearnData() const
{
    // A learned tap sets "Delay Time" over the processors' range of it.
    const Pyravin::Range<float> range = getParameterRange(delayTimeParameter);
    Pyravin::MidiLearnRequest::Data data;
    data.parameterId = delayTimeParameter;
    data.min = range.start;
    data.max = range.end;
    data.tap = true;
    return data;
}

void DigitalDelayComponent::onControlledInstanceAdded(Pyravin::ProgrammableComponent* instance)
{
    KavaroModuleEditor::onControlledInstanceAdded(instance);
    tapButton.setMidiLearn(this, tapLearnData(), nullptr);
}

void DigitalDelayComponent::tapAt(std::int64_t timeMillis)
{
    const bool accepted = tapTempo().tapAsync(timeMillis);
    applyTapRate(accepted, tapTempo().getTapRateMillis());
}

void DigitalDelayComponent::applyTapRate(bool accepted, double rateMillis)
{
    if (!accepted)
        return;
    // The mean interval is a delay time in milliseconds: its place on the processors' own "Delay Time" range.
    const float value = getParameterRange(delayTimeParameter).toNormalised(static_cast<float>(rateMillis));
    setAudioProcessorParameterValue(delayTimeParameter, std::max(0.0f, std::min(1.0f, value)), true);
}

void DigitalDelayComponent::paint(juce::Graphics& g)
{
    paintCentred(g, image("Background.png"));
}

void DigitalDelayComponent::onIdle()
{
    const bool synced = getAudioProcessorParameterValue(bpmSyncParameter) >= 0.5f;
    delayTimeKnob.setVisible(!synced);
    delayTimeLabel.setVisible(!synced);
    delayTempoKnob.setVisible(synced);
    delayTempoLabel.setVisible(synced);
    (synced ? delayTempoLabel : delayTimeLabel).synchronizeValue();
    tapButton.setEnabled(!synced);
    tapButton.setAlpha(synced ? 0.4f : 1.0f);
}

void DigitalDelayComponent::onResize()
{
    constexpr float k = 0.8f;
    constexpr float b = 0.5f;
    placeControls(
        {{&wetLevelKnob, k, 160, 134},
         {&feedbackKnob, k, 270, 134},
         {&delayTimeKnob, k, 380, 134},
         {&delayTempoKnob, k, 380, 134},
         {&modulationDepthKnob, k, 104, 302},
         {&modulationRateKnob, k, 215, 302},
         {&hpfKnob, k, 324, 302},
         {&lpfKnob, k, 435, 302},
         {&statusFootswitch, b, 158, 378},
         {&tapButton, b, 378, 378},
         {&bpmSyncSwitch, b, 434, 381},
         {&pingPongSwitch, b, 102, 381},
         {&statusIndicator, b, 266, 270},
         // The time readouts stay shown: they shrink with the panel, clear of the knobs around them.
         {&delayTimeLabel, 1.0f, 435, 220},
         {&delayTempoLabel, 1.0f, 435, 220}});
    if (auto* helper = getResizeHelper())
        for (KnobListeningValueLabel* readout : {&delayTimeLabel, &delayTempoLabel})
            helper->resizeLabelFont(*readout, 14.0f);
    placeLabels({{&wetLevelLabel, 1.0f, 160, 80},
                 {&feedbackLabel, 1.0f, 270, 80},
                 {&modulationDepthLabel, 1.0f, 104, 248},
                 {&modulationRateLabel, 1.0f, 215, 248},
                 {&hpfLabel, 1.0f, 324, 248},
                 {&lpfLabel, 1.0f, 435, 248}});
}
