// The panels' value labels against the processors they show: each numeric label writes its parameter over
// the range the slot's processors define for it, and the delay's Tap sets the tapped time itself.

#include "EditorTestSupport.h"
#include "FakeAudioApplication.h"
#include "graphics/modules/effects/DigitalDelayComponent.h"
#include "graphics/modules/effects/DigitalReverbComponent.h"
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"

#include <set>

using Kavaro::Model;

namespace
{
std::string textAt(juce::Slider& slider, KnobListeningValueLabel& label, double value)
{
    slider.setValue(value, juce::dontSendNotification);
    label.synchronizeValue();
    return label.getText().toStdString();
}

/** The panel's labels that write a number (not a list of names). */
std::set<const KnobListeningValueLabel*> numericLabelsOf(KavaroModuleEditor& panel)
{
    std::set<const KnobListeningValueLabel*> labels;
    for (auto* child : panel.getChildren())
        if (auto* label = dynamic_cast<KnobListeningValueLabel*>(child))
            if (!label->textMapper.getIsLabeled())
                labels.insert(label);
    return labels;
}
} // namespace

// Every numeric label of every panel is attached through the panel's one record of it, and the range it
// writes is its parameter's range on the slot's processor, shown through the label's display.
TEST(ValueLabelFaults, EveryPanelsLabelRangesAreTheProcessorsRanges)
{
    for (int m = 0; m < Kavaro::Model::numModels; ++m)
    {
        const auto model = static_cast<Model::Value>(m);
        SCOPED_TRACE(Kavaro::Model::getDescriptor(model)->name.toStdString());
        auto instance = EditorTest::makeInstance(model);
        KavaroModuleEditor& panel = EditorTest::panelOf(*instance);
        const auto& processor = instance->getProcessor(0);

        std::set<const KnobListeningValueLabel*> recorded;
        for (const auto& entry : panel.getValueLabels())
        {
            recorded.insert(entry.label);
            SCOPED_TRACE(processor.getParameterName(entry.parameterIndex).toStdString());
            ASSERT_GE(entry.parameterIndex, 0);
            ASSERT_EQ(panel.getBinding(*entry.knob), entry.parameterIndex);
            const Pyravin::Range<float>& engine = processor.getParameterRange(entry.parameterIndex);
            const auto& mapper = entry.label->textMapper;
            ASSERT_EQ(mapper.getNumSlices(), 1);
            const Pyravin::Range<double>& shown = mapper.getSlice(0).range;
            const auto& d = entry.display;
            EXPECT_DOUBLE_EQ(shown.start, d.offset + d.scale * static_cast<double>(engine.start));
            EXPECT_DOUBLE_EQ(shown.end, d.offset + d.scale * static_cast<double>(engine.end));
            EXPECT_EQ(shown.scaleType, engine.scaleType);
            EXPECT_EQ(mapper.getUnit().toStdString(), d.unit);
        }
        EXPECT_EQ(recorded, numericLabelsOf(panel)) << "a numeric label outside the panel's records";
    }
}

// The labels that used to carry ranges of their own: the reverb's pre-delay writes milliseconds from 5 to
// 200, its modulation rate hertz up to the engine's fastest, its low-pass the processors' 100 Hz to 22.05
// kHz.
TEST(ValueLabelFaults, TheReverbLabelsWriteWhatTheReverbDoes)
{
    auto instance = EditorTest::makeInstance(Model::DigitalReverb);
    auto& panel = dynamic_cast<DigitalReverbComponent&>(EditorTest::panelOf(*instance));
    struct Case
    {
        juce::Slider* knob;
        KnobListeningValueLabel* label;
        double position;
        const char* text;
    };
    const Case cases[] = {{&panel.preDelayKnob, &panel.preDelayLabel, 0.0, "5 ms"},
                          {&panel.preDelayKnob, &panel.preDelayLabel, 1.0, "200 ms"},
                          {&panel.modulationRateKnob, &panel.modulationRateLabel, 0.0, "0.0 Hz"},
                          {&panel.modulationRateKnob, &panel.modulationRateLabel, 1.0, "5.0 Hz"},
                          {&panel.lpfKnob, &panel.lpfLabel, 0.0, "0.1 KHz"},
                          {&panel.hpfKnob, &panel.hpfLabel, 1.0, "1000 Hz"},
                          {&panel.timeKnob, &panel.timeLabel, 0.0, "45.0 %"}};
    for (const Case& c : cases)
        EXPECT_EQ(textAt(*c.knob, *c.label, c.position), c.text);
}

// Taps 500 ms apart set the delay to 500 ms and its label says so; 1000 ms the same; the learned tap covers
// the processors' whole time range.
TEST(ValueLabelFaults, ATappedIntervalIsTheDelayTimeShown)
{
    auto instance = EditorTest::makeInstance(Model::DigitalDelay);
    auto& panel = dynamic_cast<DigitalDelayComponent&>(EditorTest::panelOf(*instance));
    PyravinTest::FakeAudioApplication host(4);
    Pyravin::juce_ext::AudioApplicationEditor master(host, "Main");
    panel.setMasterEditor(&master);
    const auto& range = instance->getProcessor(1).getParameterRange(1);

    std::int64_t t = 2'000'000'000;
    for (const int intervalMs : {500, 1000, 250})
    {
        SCOPED_TRACE(intervalMs);
        panel.tapAt(t += 10000);
        panel.tapAt(t += intervalMs);
        panel.tapAt(t += intervalMs);
        const float value = instance->getProcessor(1).getParameterValue(1);
        EXPECT_NEAR(range.toReal(value), static_cast<float>(intervalMs), 1e-3f);
        panel.idle(true);
        EXPECT_EQ(panel.delayTimeLabel.getText().toStdString(), std::to_string(intervalMs) + " ms");
    }
    EXPECT_EQ(panel.tapButton.getMidiLearnData().min, range.start);
    EXPECT_EQ(panel.tapButton.getMidiLearnData().max, range.end);
    panel.setMasterEditor(nullptr);
}
