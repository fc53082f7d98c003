// The panels inside the running application: the real application object behind JUCE's processor bridge, its
// slot controller and the user interface's editor maker. A knob drag reaches both processors and the slot's
// host parameter (each step written once into each processor, by the slot controller, and reaching the host
// once, inside one gesture), marks the preset modified and is one step of undo; the reset reaches the host
// parameters; MIDI learn arms on the mapped host parameter; a saved preset carries the panel's values.

#include "EditorTestSupport.h"
#include "engine/application/KavaroAudioApplication.h"
#include "engine/model/ModelRecords.h"
#include "graphics/modules/amplifiers/DidurarivOvizudAvurazoroComponent.h"
#include "graphics/modules/amplifiers/MarshallJCM800HotModV2Component.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"
#include "pyravin_gui_basics/editors/EditorApplicationAccess.h"

#include <algorithm>
#include <iterator>

using Kavaro::Model;
using Layout = KavaroProgramLayout;

namespace
{
/** The application as the program builds it for JUCE (createPluginFilter without the service layer). */
class ApplicationFilter final : public Pyravin::juce_ext::AudioApplication,
                                public Pyravin::juce_ext::EditorApplicationAccess
{
public:
    // The base class takes ownership of the application. Its concrete type is fixed here, and the
    // cast in kavaro() relies on that.
    ApplicationFilter() : Pyravin::juce_ext::AudioApplication(std::make_unique<KavaroAudioApplication>(false))
    {
    }

    const Pyravin::Program& getEditorCurrentProgram() const override
    {
        return getApplication().getCurrentProgram();
    }
    Pyravin::Result setEditorMetadataValue(const Pyravin::String& key, const Pyravin::Variant& value) override
    {
        return getApplication().setMetadataValue(key, value);
    }
    // The cast is unchecked; it holds because the constructor passes a KavaroAudioApplication and
    // nothing else.
    KavaroAudioApplication& kavaro() { return static_cast<KavaroAudioApplication&>(getApplication()); }
};

class EndToEnd : public ::testing::Test
{
protected:
    // The editor is built on a reference to the filter, so the filter comes first, prepared at 48
    // kHz with blocks of 64 samples.
    void SetUp() override
    {
        filter = std::make_unique<ApplicationFilter>();
        filter->prepareToPlay(48000.0, 64);
        master = std::make_unique<Pyravin::juce_ext::AudioApplicationEditor>(*filter, "Main");
        app().getController().setModuleMasterEditor(master.get());
    }
    // Takes down in the reverse order of SetUp: the controller was given a raw pointer to the
    // master editor, so it is cleared before the editor goes, and the editor goes before the
    // filter it refers to.
    void TearDown() override
    {
        app().getController().setModuleMasterEditor(nullptr);
        master.reset();
        filter.reset();
    }
    KavaroAudioApplication& app() { return filter->kavaro(); }

    // Declared before master, so that member destruction also removes the editor ahead of the
    // filter.
    std::unique_ptr<ApplicationFilter> filter;
    std::unique_ptr<Pyravin::juce_ext::AudioApplicationEditor> master;
};

/** Counts the values a processor takes: each runs the model's parameter hook once, then tells the listeners.
 */
struct WriteCounter : Pyravin::ProgrammableComponent::ParameterChangeListener
{
    // The parameter index is ignored: a write to any parameter counts, so a stray write to a
    // neighbouring one would also upset the totals.
    void onListenedParameterValueChange(const Pyravin::ProgrammableComponent*, int, float) override
    {
        ++writes;
    }
    int writes = 0;
};

/** What reaches the JUCE host parameter: values and gesture edges. */
struct HostParameterLog : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float) override { ++values; }
    // The conditional yields the counter itself, so a starting edge raises begins and a closing
    // edge raises ends.
    void parameterGestureChanged(int, bool starting) override { ++(starting ? begins : ends); }
    int values = 0, begins = 0, ends = 0;
};
} // namespace

TEST_F(EndToEnd, AKnobOfEachPanelIsOneUndoStepOnBothProcessorsAndTheHostParameter)
{
    // The point x, y is on the panel's reference canvas and must lie on the knob of that
    // parameter. The parameter number is local to the processor, not the host's.
    struct Case
    {
        Model::Value model;
        int slot;
        int x, y;
        int parameter;
    };
    const Case cases[] = {{Model::BossGE7, 0, 161, 174, 1},
                          {Model::AirisEffectsLiverkick, 1, 196, 140, 1},
                          {Model::MaxonApex, 2, 266, 202, 2},
                          {Model::VudaveDuzeder, 4, 345, 608, 6},
                          {Model::DidurarivOvizudAvurazoro, 4, 1060, 545, 7},
                          {Model::MarshallJCM800HotModV2, 4, 989, 613, 1},
                          {Model::MarrowindGEQ10, 6, 64, 227, 1},
                          {Model::DigitalDelay, 7, 160, 134, 6},
                          {Model::DigitalReverb, 8, 160, 134, 4}};
    // Every model has its case: a later one without fails here rather than going untested.
    for (const Kavaro::ModelRecord& record : Kavaro::ModelRecords::all())
    {
        SCOPED_TRACE(record.name);
        // Found by model rather than by position, so the table's order need not follow the
        // records.
        const auto found = std::find_if(std::begin(cases), std::end(cases),
                                        [&record](const Case& c) { return c.model == record.model; });
        ASSERT_NE(found, std::end(cases)) << "no knob to drag on this model's panel";
        const Case& c = *found;
        KavaroModule::Instance* instance = app().getController().insertModule(c.model, c.slot);
        ASSERT_NE(instance, nullptr);
        KavaroModuleEditor& panel = EditorTest::panelOf(*instance);
        EXPECT_EQ(panel.getMasterEditor(), master.get());
        // Host parameters lie in one block per slot. Slot 4 starts at 53, so its parameter 6 is
        // host parameter 59.
        const int host = Layout::getSlotBlockStart(c.slot) + c.parameter;
        const float before = instance->getProcessor(0).getParameterValue(c.parameter);
        EXPECT_FLOAT_EQ(app().getHostParameterValue(host), before);

        // Negative is up. A value above 0.7 is dragged down and any other up, so the knob has room
        // to move and does not stick at its end.
        EditorTest::dragAt(panel, c.x, c.y, before > 0.7f ? 50.0f : -50.0f);
        const float after = instance->getProcessor(0).getParameterValue(c.parameter);
        // Also catches a point with no knob under it: dragAt then returns null, which is not
        // looked at here, and the value stays as it was.
        ASSERT_NE(after, before);
        EXPECT_EQ(instance->getProcessor(1).getParameterValue(c.parameter), after);
        EXPECT_FLOAT_EQ(app().getHostParameterValue(host), after);
        EXPECT_TRUE(app().getCurrentProgram().isModified());

        // The drag moved the mouse four times, yet a single undo must bring back the value from
        // before the first move.
        ASSERT_TRUE(app().getUndoRedoHandler().undo());
        EXPECT_FLOAT_EQ(instance->getProcessor(0).getParameterValue(c.parameter), before);
        EXPECT_FLOAT_EQ(instance->getProcessor(1).getParameterValue(c.parameter), before);
        EXPECT_FLOAT_EQ(app().getHostParameterValue(host), before);
        ASSERT_TRUE(app().getUndoRedoHandler().redo());
        EXPECT_FLOAT_EQ(instance->getProcessor(0).getParameterValue(c.parameter), after);
        EXPECT_FLOAT_EQ(instance->getProcessor(1).getParameterValue(c.parameter), after);
        EXPECT_FLOAT_EQ(app().getHostParameterValue(host), after);
    }
}

TEST_F(EndToEnd, EachKnobStepWritesEachProcessorOnceAndAnEqualValueNothing)
{
    KavaroModule::Instance* instance = app().getController().insertModule(Model::MarshallJCM800HotModV2, 4);
    // A cast to a reference throws if the panel is of another class, so the test fails here
    // instead of using a wrong panel.
    auto& panel = dynamic_cast<MarshallJCM800HotModV2Component&>(EditorTest::panelOf(*instance));
    // One counter for each processor, so that two writes to one and none to the other cannot pass
    // as a correct total.
    WriteCounter counters[2];
    for (int i = 0; i < 2; ++i)
        instance->getProcessor(i).attachParameterChangeListener(&counters[i]);
    EditorTest::MessageLog log;
    // The log puts itself between the panel and the receiver it had, and passes each message on,
    // so the processors are still written.
    log.listenTo(panel);

    EditorTest::dragAt(panel, 989, 613, -40.0f); // Gain (1)
    // The prefix ends in a space, so "value 10 ..." or "value 12 ..." does not count as parameter
    // 1. The steps are counted from the log, not assumed from the number of mouse moves.
    const auto steps =
        std::count_if(log.events.begin(), log.events.end(),
                      [](const std::string& event) { return event.rfind("value 1 ", 0) == 0; });
    // With a single step, one write per step could not be told from one write per drag.
    ASSERT_GE(steps, 2) << "a drag of several steps";
    EXPECT_EQ(counters[0].writes, steps);
    EXPECT_EQ(counters[1].writes, steps);

    // The knob shows another value than the parameter holds, then turns to the parameter's value.
    const float held = instance->getProcessor(0).getParameterValue(1);
    // Puts the knob at least 0.4 away without sending anything: held 0.6 gives 0.1, held 0.3 gives
    // 0.9. Were it already at the held value, JUCE's slider would ignore the next call and the
    // check would prove nothing.
    panel.gainKnob.setValue(held > 0.5f ? 0.1 : 0.9, juce::dontSendNotification);
    log.events.clear();
    counters[0].writes = counters[1].writes = 0;
    // The synchronous notification has run when the call returns, so no messages need dispatching.
    // An empty log shows that the panel itself holds the equal value back, before the controller
    // sees it.
    panel.gainKnob.setValue(static_cast<double>(held), juce::sendNotificationSync);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(counters[0].writes, 0);
    EXPECT_EQ(counters[1].writes, 0);

    log.stopListening();
    // The counters are locals, while the instance stays in its slot after this function, so they
    // are detached before they go out of scope.
    for (int i = 0; i < 2; ++i)
        instance->getProcessor(i).detachParameterChangeListener(&counters[i]);
}

TEST_F(EndToEnd, ADragReachesTheHostAsOneGestureAndEachStepOnce)
{
    KavaroModule::Instance* instance = app().getController().insertModule(Model::MarshallJCM800HotModV2, 4);
    auto& panel = dynamic_cast<MarshallJCM800HotModV2Component&>(EditorTest::panelOf(*instance));
    HostParameterLog host;
    // The JUCE parameter list is indexed by host parameter number: 53 + 1 = 54 for the gain.
    juce::AudioProcessorParameter* gain = filter->getParameters()[Layout::getSlotBlockStart(4) + 1];
    gain->addListener(&host);
    EditorTest::MessageLog log;
    log.listenTo(panel);

    EditorTest::dragAt(panel, 989, 613, -40.0f);
    const auto steps =
        std::count_if(log.events.begin(), log.events.end(),
                      [](const std::string& event) { return event.rfind("value 1 ", 0) == 0; });
    ASSERT_GE(steps, 2);
    EXPECT_EQ(host.begins, 1);
    EXPECT_EQ(host.ends, 1);
    EXPECT_EQ(host.values, steps);

    host.values = host.begins = host.ends = 0;
    // The log still listens to the gain only, so this click must leave it silent.
    EditorTest::click(panel.hotModGainSwitch);
    EXPECT_EQ(host.begins, 0) << "another host parameter";
    auto* hotMod = filter->getParameters()[Layout::getSlotBlockStart(4) + 7];
    // Attached after the first click, so the counts below come from the second click alone: a
    // switch sends a whole gesture with one value.
    hotMod->addListener(&host);
    EditorTest::click(panel.hotModGainSwitch);
    EXPECT_EQ(host.begins, 1);
    EXPECT_EQ(host.values, 1);
    EXPECT_EQ(host.ends, 1);
    hotMod->removeListener(&host);

    log.stopListening();
    gain->removeListener(&host);
}

TEST_F(EndToEnd, ResetReachesTheHostParametersAndLearnArmsTheMappedOne)
{
    KavaroModule::Instance* instance = app().getController().insertModule(Model::MarshallJCM800HotModV2, 4);
    auto& panel = dynamic_cast<MarshallJCM800HotModV2Component&>(EditorTest::panelOf(*instance));
    EditorTest::click(panel.hotModDeepSwitch);
    EXPECT_EQ(app().getHostParameterValue(53 + 8), 1.0f);
    // Called directly rather than through click(), so the reset has run when the call returns.
    panel.resetButton.onClick();
    EXPECT_EQ(instance->getProcessor(1).getParameterValue(8), 0.0f);
    EXPECT_EQ(app().getHostParameterValue(53 + 8), 0.0f);
    EXPECT_TRUE(app().getCurrentProgram().isModified());

    // Learn "Volume" (5): the host parameter 58 follows controller 20 from then on.
    Pyravin::MidiLearnRequest request;
    request.scope = 0;
    // The knob's data names the parameter by its number within the panel (5); adding the slot's
    // start gives 53 + 5 = 58.
    request.data = panel.volumeKnob.getMidiLearnData();
    panel.onMidiLearn(request);
    app().commitMidiLearn(Pyravin::MidiEvent::controller(1, 20, 0), true);
    // Runs the calls posted so far, so that the assignment is in place before the controller
    // message that relies on it.
    app().dispatchPostedCalls();
    // 127 is the top of a MIDI controller's range and must arrive as 1.0.
    app().onMidiMessage(Pyravin::MidiEvent::controller(1, 20, 127));
    app().dispatchPostedCalls();
    EXPECT_FLOAT_EQ(app().getHostParameterValue(58), 1.0f);
    EXPECT_FLOAT_EQ(instance->getProcessor(1).getParameterValue(5), 1.0f);
}

TEST_F(EndToEnd, ThePresetCarriesThePanelsValuesAndTheStyle)
{
    KavaroModule::Instance* instance = app().getController().insertModule(Model::DidurarivOvizudAvurazoro, 4);
    auto& panel = dynamic_cast<DidurarivOvizudAvurazoroComponent&>(EditorTest::panelOf(*instance));
    EditorTest::click(panel.leadModeSwitch);
    const float leadMode = instance->getProcessor(0).getParameterValue(12);
    // Brings the program's slot entry up to date with the processors; the entry is read only after
    // this.
    app().getController().synchronizeState();
    const Pyravin::Variant& slot =
        app().getCurrentProgram().getMetadataValue(Layout::Metadata::Slot::forSlot(4));
    ASSERT_TRUE(slot.isObject());
    // The slot's entry is itself a program in JSON form, so it is rebuilt as one to read parameter
    // 12.
    const Pyravin::Program stored = Pyravin::Program::buildFromJSON(slot);
    EXPECT_EQ(stored.getParameterValue(12), leadMode);

    // Reads the program afresh at each call, since the clicks and the undo below change it.
    const auto style = [&]
    {
        return app()
            .getCurrentProgram()
            .getMetadataValue("DidurarivOvizudAvurazoroStyle")
            .stringValue()
            .toStdString();
    };
    EXPECT_EQ(style(), "Purple");
    EXPECT_FALSE(panel.isGreenStyle());
    EditorTest::click(panel.styleButton);
    // The stored text is spelled "Greem", and isGreenStyle() answers true while the program holds
    // it. Changing the spelling in one place only would break that match.
    EXPECT_EQ(style(), "Greem");
    EXPECT_TRUE(panel.isGreenStyle());
    EditorTest::click(panel.styleButton);
    EXPECT_EQ(style(), "Purple");
    // The flips went Purple, Greem, Purple. Had they merged into one step, this undo would give
    // Purple again.
    ASSERT_TRUE(app().getUndoRedoHandler().undo());
    EXPECT_EQ(style(), "Greem") << "each flip is one undo step";
    // Written past the panel while the style is "Greem", so the panel must look at the program
    // when asked and not at a remembered flag.
    app().getCurrentProgram().setMetadataValue("DidurarivOvizudAvurazoroStyle", Pyravin::Variant(3));
    EXPECT_FALSE(panel.isGreenStyle()) << "not a text: purple";
    // A flip from a value that counts as purple goes to green, and the text replaces the number.
    EditorTest::click(panel.styleButton);
    EXPECT_EQ(style(), "Greem");
}
