#include "FakeAudioApplication.h"
#include "GuiTestEnvironment.h"
#include "engine/slots/KavaroModule.h"
#include "graphics/modules/KavaroModuleEditor.h"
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
        // The third argument is the parameter's default, which a double-click on a bound knob
        // restores. Frequency alone has a range of its own, 20 to 20000.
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
    // Any string is accepted and anything else is refused, whatever the key.
    Pyravin::Result onMetadataValueChangeRequested(const Pyravin::String&,
                                                   const Pyravin::Variant& value) const override
    {
        return Pyravin::Result(value.isString(), "checked", 0);
    }

private:
    bool refusing;
};

/** What the panel sends, as short texts: "parameter 0 0.3000", "metadata Style", "learn preset 2". */
struct Recorder
{
    std::vector<std::string> events;
};

/** Plays the slot controller's part: a value the panel sends reaches both processors, once each, and what the
    panel sends besides the gestures is recorded. */
struct SlotStandIn : KavaroSlotEditing
{
    SlotStandIn(KavaroModuleEditor& panel, Pyravin::ProgrammableComponent& first,
                Pyravin::ProgrammableComponent& second, Recorder& recorder)
        : panel(panel), first(first), second(second), recorder(recorder)
    {
        // The panel is told where to report before it receives its processors. The first one added
        // is also the one its controls are refreshed from.
        panel.reportTo(this, nullptr);
        panel.addControlledInstance(&first);
        panel.addControlledInstance(&second);
    }
    // The panel outlives this object in the tests, so it must drop its pointer here or it would
    // report to a destroyed slot.
    ~SlotStandIn() override { panel.reportTo(nullptr, nullptr); }

    void beginGesture(const KavaroModuleEditorHandle*, int) override {}
    void setParameter(const KavaroModuleEditorHandle* from, int parameter, float value) override
    {
        // The sender is null because reportTo was given no handle for the panel.
        EXPECT_EQ(from, nullptr);
        // Four fixed decimals keep the text stable, since 0.3 has no exact float value.
        recorder.events.push_back("parameter " + std::to_string(parameter) + " " +
                                  juce::String(value, 4).toStdString());
        KavaroModule::setOnBothProcessors(first, second, parameter, value);
    }
    void endGesture(const KavaroModuleEditorHandle*, int) override {}
    void resetToDefaults(const KavaroModuleEditorHandle*) override { recorder.events.push_back("defaults"); }
    void metadataChanged(const KavaroModuleEditorHandle*, const Pyravin::String& key) override
    {
        recorder.events.push_back("metadata " + key.toStdString());
    }
    void learnMidi(const KavaroModuleEditorHandle*, int scope,
                   const Pyravin::MidiLearnRequest::Data& request) override
    {
        recorder.events.push_back(std::string("learn ") + (scope == 0 ? "preset " : "global ") +
                                  std::to_string(request.parameterId));
    }

    KavaroModuleEditor& panel;
    Pyravin::ProgrammableComponent& first;
    Pyravin::ProgrammableComponent& second;
    Recorder& recorder;
};

struct ModelPanel : KavaroModuleEditor
{
    ModelPanel() : KavaroModuleEditor(nullptr)
    {
        // The two flags decide whether the control is shown and whether it gets the MIDI learn
        // menu. The plain slider is bound but hidden, and notLearnable shares parameter 1 yet has
        // no menu.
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
    SlotStandIn slot(panel, left, right, recorder);
    EXPECT_EQ(panel.gain.getTitle(), "Gain");

    panel.gain.setValue(0.3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(left.getParameterValue(0), 0.3f);
    EXPECT_FLOAT_EQ(right.getParameterValue(0), 0.3f);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0], "parameter 0 0.3000");

    // These writes go straight to the left processor and bypass the panel, so the right one still
    // holds 0.3. The knob showing 0.6 proves that the refresh reads the first instance.
    left.setParameterValue(0, 0.6f);
    left.setParameterValue(2, 0.5f);
    panel.idle(true);
    EXPECT_FLOAT_EQ(static_cast<float>(panel.gain.getValue()), 0.6f);
    EXPECT_TRUE(panel.bright.getToggleState());
    EXPECT_EQ(recorder.events.size(), 1u) << "the idle refresh sends nothing";
    // The button switches at one half: 0.5 counted as on above, and 0.49 must turn it off.
    left.setParameterValue(2, 0.49f);
    panel.idle(true);
    EXPECT_FALSE(panel.bright.getToggleState());

    // The silent change moves the knob away from both its last value and the default, so 0.75 can
    // only come from the reset.
    panel.gain.setValue(0.1, juce::dontSendNotification);
    panel.gain.mouseDoubleClick(PyravinTest::mouseEventOn(
        panel.gain, {5.0f, 5.0f}, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 2));
    EXPECT_FLOAT_EQ(static_cast<float>(panel.gain.getValue()), 0.75f) << "the default of the model";
}

TEST(KavaroModuleEditor, RefusalsRangesMetadataAndLearnRequests)
{
    Processor accepting, refusing(true);
    ModelPanel panel;
    Recorder recorder;
    // The refusing processor comes first and the accepting one second, so a value set on one
    // before asking the other would be noticed.
    SlotStandIn slot(panel, refusing, accepting, recorder);

    const float before = accepting.getParameterValue(2);
    EXPECT_EQ(panel.setAudioProcessorParameterValue(2, 1.0f, true).getMessage().toStdString(), "KO");
    EXPECT_EQ(accepting.getParameterValue(2), before) << "a value one processor refuses is set on neither";
    // Index 7 lies beyond the three parameters, so no processor can refuse it. The call succeeds
    // and the slot is still told, which is why this parameter appears in the expected events while
    // the refused one does not.
    EXPECT_TRUE(panel.setAudioProcessorParameterValue(7, 1.0f, true).isSuccess())
        << "beyond both: nothing set";
    EXPECT_TRUE(panel.setAudioProcessorMetadataValue("Style", Pyravin::Variant("Greem"), false).isSuccess());
    // The number 3 is not a string, so both processors refuse it and no second metadata event is
    // recorded.
    EXPECT_FALSE(panel.setAudioProcessorMetadataValue("Style", Pyravin::Variant(3), false).isSuccess());

    // Scopes 0 and 1 are passed on as preset and global, while scope 2 leaves no event.
    for (const auto& scope : {0, 1, 2})
    {
        Pyravin::MidiLearnRequest request;
        request.scope = scope;
        request.data.parameterId = 2;
        panel.onMidiLearn(request);
    }
    const std::vector<std::string> expected = {"parameter 7 1.0000", "metadata Style", "learn preset 2",
                                               "learn global 2"};
    EXPECT_EQ(recorder.events, expected);
    EXPECT_EQ(panel.plain.isVisible(), false);
    EXPECT_GT(panel.gain.getConfigurationMenu().getNumItems(), 0);
    EXPECT_EQ(panel.notLearnable.getConfigurationMenu().getNumItems(), 0);
    EXPECT_EQ(panel.gain.getMidiLearnData().parameterId, 0);
    EXPECT_EQ(panel.gain.getMidiLearnListener(), &panel);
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
    // The first idle reports no rate, because 44100 was already in force when the editor was
    // created. After the change to 48000 the rate is reported once, ahead of that round's idle,
    // and the unchanged block size never appears.
    editor.idle(true);
    app.setRateAndBufferSizeDetails(48000.0, 512);
    editor.idle(true);
    editor.idle(true);
    EXPECT_EQ(editor.events.joinIntoString(", "), "idle, rate 48000, idle, idle");

    Hooked late(nullptr);
    late.idle(true); // no master editor: nothing
    // The editor adopts the current settings along with the master, so its next idle reports no
    // change of rate or block size.
    late.setMasterEditor(&master);
    late.idle(true);
    EXPECT_EQ(late.events.joinIntoString(", "), "idle");

    late.setResizable(533, 533);
    // The first call fixes the reference size and this one does not replace it, so the editor
    // returns to 533 x 533 even after being shrunk to 10 x 10.
    late.setResizable(100, 100);
    late.setSize(10, 10);
    late.resizeToReferenceSize();
    EXPECT_EQ(late.getBounds(), juce::Rectangle<int>(0, 0, 533, 533));
}
