#include "FakeAudioApplication.h"
#include "GuiTestEnvironment.h"
#include "KavaroModuleEditor.h"
#include "engine/slots/KavaroModule.h"
#include "pyravin_gui_basics/controls/FilmStripButtons.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** A processor of three parameters; parameter 2 refuses every value when refusing is set. */
class Processor : public Pyravin::ProgrammableComponent
{
public:
    explicit Processor(bool refusing = false) : ProgrammableComponent("Model", 3), refusing(refusing)
    {
        registerParameter(0, "Gain", 0.75f, Pyravin::Range<float>{});
        Pyravin::Range<float> hertz;
        hertz.start = 20.0f;
        hertz.end = 20000.0f;
        registerParameter(1, "Frequency", 0.5f, hertz);
        registerParameter(2, "Bright", 0.0f, Pyravin::Range<float>{});
        registerMetadata("Style", Pyravin::Variant("Purple"));
    }
    bool onParameterValueChangeRequested(int index, float) const override
    {
        return !(refusing && index == 2);
    }
    Pyravin::Result onMetadataValueChangeRequested(const Pyravin::String&,
                                                   const Pyravin::Variant& value) const override
    {
        return Pyravin::Result(value.isString(), "checked", 0);
    }

private:
    bool refusing;
};

struct Recorder : Pyravin::MessageListener
{
    void onMessage(Pyravin::MessageBroadcaster*, const Pyravin::Message& message) override
    {
        EXPECT_EQ(message.category, KavaroModuleEditor::Message::getCategory());
        if (message.type == KavaroModuleEditor::Message::ParameterValue)
        {
            const auto* p = static_cast<const KavaroModuleEditor::ParameterValuePayload*>(message.payload);
            events.push_back("parameter " + std::to_string(p->index) + " " +
                             juce::String(p->value, 4).toStdString());
        }
        else if (message.type == KavaroModuleEditor::Message::MetadataValue)
        {
            const auto* p = static_cast<const KavaroModuleEditor::MetadataValuePayload*>(message.payload);
            events.push_back("metadata " + p->key.toStdString());
        }
        else if (message.type == KavaroModuleEditor::Message::MidiLearnPreset ||
                 message.type == KavaroModuleEditor::Message::MidiLearnGlobal)
        {
            const auto* d = static_cast<const Pyravin::MidiLearnRequest::Data*>(message.payload);
            events.push_back("learn " + std::to_string(message.type) + " " + std::to_string(d->parameterId));
        }
    }
    std::vector<std::string> events;
};

/** Plays the slot controller's part: a value the panel sends reaches both processors, once each. */
struct SlotStandIn : Pyravin::MessageListener
{
    SlotStandIn(KavaroModuleEditor& panel, Pyravin::ProgrammableComponent& first,
                Pyravin::ProgrammableComponent& second)
        : panel(panel), first(first), second(second)
    {
        panel.attachListener(this);
        panel.addControlledInstance(&first);
        panel.addControlledInstance(&second);
    }
    ~SlotStandIn() override { panel.detachListener(this); }
    void onMessage(Pyravin::MessageBroadcaster*, const Pyravin::Message& message) override
    {
        if (message.type != KavaroModuleEditor::Message::ParameterValue)
            return;
        const auto* p = static_cast<const KavaroModuleEditor::ParameterValuePayload*>(message.payload);
        KavaroModule::setOnBothProcessors(first, second, p->index, p->value);
    }
    KavaroModuleEditor& panel;
    Pyravin::ProgrammableComponent& first;
    Pyravin::ProgrammableComponent& second;
};

struct ModelPanel : KavaroModuleEditor
{
    ModelPanel() : KavaroModuleEditor(nullptr)
    {
        addControlAndBind(&gain, 0, true, true);
        addControlAndBind(&bright, 2, true, true);
        addControlAndBind(&plain, 1, false, true);
        addControlAndBind(&notLearnable, 1, true, false);
        setResizable(533, 533);
    }
    FilmStripKnob gain{juce::Image(juce::Image::ARGB, 10, 10, true), 1, false, {}};
    FilmStripToggleButton bright{juce::Image(juce::Image::ARGB, 10, 20, true), false, {}};
    juce::Slider plain;
    FilmStripKnob notLearnable{juce::Image(juce::Image::ARGB, 10, 10, true), 1, false, {}};
};
} // namespace

TEST(KavaroModuleEditor, AKnobTurnSetsBothProcessorsAndSendsOneMessage)
{
    Processor left, right;
    ModelPanel panel;
    Recorder recorder;
    panel.attachListener(&recorder);
    SlotStandIn slot(panel, left, right);
    EXPECT_EQ(panel.gain.getTitle(), "Gain");

    panel.gain.setValue(0.3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(left.getParameterValue(0), 0.3f);
    EXPECT_FLOAT_EQ(right.getParameterValue(0), 0.3f);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0], "parameter 0 0.3000");

    left.setParameterValue(0, 0.6f);
    left.setParameterValue(2, 0.5f);
    panel.idle(true);
    EXPECT_FLOAT_EQ(static_cast<float>(panel.gain.getValue()), 0.6f);
    EXPECT_TRUE(panel.bright.getToggleState());
    EXPECT_EQ(recorder.events.size(), 1u) << "the idle refresh sends nothing";
    left.setParameterValue(2, 0.49f);
    panel.idle(true);
    EXPECT_FALSE(panel.bright.getToggleState());

    panel.gain.setValue(0.1, juce::dontSendNotification);
    panel.gain.mouseDoubleClick(PyravinTest::mouseEventOn(
        panel.gain, {5.0f, 5.0f}, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 2));
    EXPECT_FLOAT_EQ(static_cast<float>(panel.gain.getValue()), 0.75f) << "the default of the model";
    panel.detachListener(&recorder);
}

TEST(KavaroModuleEditor, RefusalsRangesMetadataAndLearnRequests)
{
    Processor accepting, refusing(true);
    ModelPanel panel;
    Recorder recorder;
    panel.attachListener(&recorder);
    SlotStandIn slot(panel, refusing, accepting);

    const float before = accepting.getParameterValue(2);
    EXPECT_EQ(panel.setAudioProcessorParameterValue(2, 1.0f, true).getMessage().toStdString(), "KO");
    EXPECT_EQ(accepting.getParameterValue(2), before) << "a value one processor refuses is set on neither";
    EXPECT_TRUE(panel.setAudioProcessorParameterValue(7, 1.0f, true).isSuccess())
        << "beyond both: nothing set";
    EXPECT_TRUE(panel.setAudioProcessorMetadataValue("Style", Pyravin::Variant("Greem"), false).isSuccess());
    EXPECT_FALSE(panel.setAudioProcessorMetadataValue("Style", Pyravin::Variant(3), false).isSuccess());

    for (const auto& scope : {0, 1, 2})
    {
        Pyravin::MidiLearnRequest request;
        request.scope = scope;
        request.data.parameterId = 2;
        panel.onMidiLearn(request);
    }
    const std::vector<std::string> expected = {"parameter 7 1.0000", "metadata Style", "learn 2 2",
                                               "learn 3 2"};
    EXPECT_EQ(recorder.events, expected);
    EXPECT_EQ(panel.plain.isVisible(), false);
    EXPECT_GT(panel.gain.getConfigurationMenu().getNumItems(), 0);
    EXPECT_EQ(panel.notLearnable.getConfigurationMenu().getNumItems(), 0);
    EXPECT_EQ(panel.gain.getMidiLearnData().parameterId, 0);
    EXPECT_EQ(panel.gain.getMidiLearnListener(), &panel);
    panel.detachListener(&recorder);
}

TEST(AudioProcessorEditor, AudioSettingChangesAreReportedOnce)
{
    struct Hooked : Pyravin::juce_ext::AudioProcessorEditor
    {
        using AudioProcessorEditor::AudioProcessorEditor;
        void onSampleRateChange(float rate) override { events.add("rate " + juce::String(rate)); }
        void onBlockSizeChange(int size) override { events.add("block " + juce::String(size)); }
        void onIdle() override { events.add("idle"); }
        juce::StringArray events;
    };
    PyravinTest::FakeAudioApplication app(1);
    app.setRateAndBufferSizeDetails(44100.0, 512);
    Pyravin::juce_ext::AudioApplicationEditor master(app, "Main");
    Hooked editor(&master);
    editor.idle(true);
    app.setRateAndBufferSizeDetails(48000.0, 512);
    editor.idle(true);
    editor.idle(true);
    EXPECT_EQ(editor.events.joinIntoString(", "), "idle, rate 48000, idle, idle");

    Hooked late(nullptr);
    late.idle(true); // no master editor: nothing
    late.setMasterEditor(&master);
    late.idle(true);
    EXPECT_EQ(late.events.joinIntoString(", "), "idle");

    late.setResizable(533, 533);
    late.setResizable(100, 100);
    late.setSize(10, 10);
    late.resizeToReferenceSize();
    EXPECT_EQ(late.getBounds(), juce::Rectangle<int>(0, 0, 533, 533));
}
