// The slot controller and the module editors, without a user interface: a stand-in editor made through the
// model factory's editor maker gets the slot's processors and the main window, and its messages reach the
// host parameters of its slot, the undo history and MIDI learn.

#include "engine/application/KavaroAudioApplication.h"
#include "engine/slots/ModelFactory.h"
#include "pyravin_components/midi/MidiLearnRequest.h"
#include "pyravin_core/threads/AudioThread.h"

#include <gtest/gtest.h>

#include <vector>

using Kavaro::Model;
using Layout = KavaroProgramLayout;

namespace
{
// Stores raw pointers to what the controller hands over, owns none of them, and sends changes back
// with itself as the sender. No slot number goes with a call, so the editor's identity is what
// tells the controller which slot is meant.
class StandInEditor final : public KavaroModuleEditorHandle
{
public:
    StandInEditor() { made.push_back(this); }
    ~StandInEditor() override { std::erase(made, this); }

    void reportTo(KavaroSlotEditing* editing) override { controller = editing; }
    void attachProcessors(Pyravin::ProgrammableComponent& a, Pyravin::ProgrammableComponent& b) override
    {
        first = &a;
        second = &b;
    }
    void setMasterEditor(Pyravin::juce_ext::AudioApplicationEditor* editor) override { master = editor; }

    // Needs reportTo to have run, since controller starts out null. Nothing is written to the
    // processors here, so a change seen in them came from the controller.
    void set(int index, float value) { controller->setParameter(this, index, value); }
    /** A knob turned: one drag (the controller sets the processors). */
    void drag(int index, float value)
    {
        // The value has to lie between begin and end, because the tests expect a single undo after
        // a drag to restore what was there before it.
        controller->beginGesture(this, index);
        set(index, value);
        controller->endGesture(this, index);
    }

    KavaroSlotEditing* controller = nullptr;
    Pyravin::ProgrammableComponent* first = nullptr;
    Pyravin::ProgrammableComponent* second = nullptr;
    Pyravin::juce_ext::AudioApplicationEditor* master = nullptr;
    static inline std::vector<StandInEditor*> made;
};

/** Counts a processor's writes: each runs the model's parameter hook once, then tells the listeners. */
struct WriteCounter : Pyravin::ProgrammableComponent::ParameterChangeListener
{
    void onListenedParameterValueChange(const Pyravin::ProgrammableComponent*, int, float) override
    {
        ++writes;
    }
    int writes = 0;
};

class ControllerWithEditors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kavaro::ModelFactory::setEditorMaker([](Model::Value) -> std::unique_ptr<KavaroModuleEditorHandle>
                                             { return std::make_unique<StandInEditor>(); });
        application = std::make_unique<KavaroAudioApplication>(false);
        application->prepareToPlay(48000.0, 64);
    }
    void TearDown() override
    {
        application.reset();
        Kavaro::ModelFactory::setEditorMaker(nullptr);
    }
    StandInEditor& editorOf(int slot)
    {
        // The slot must hold a module, as its instance is dereferenced straight away. Casting to a
        // reference makes another editor type fail with std::bad_cast. The result belongs to the
        // instance now in the slot, so ask again after inserting another model.
        return dynamic_cast<StandInEditor&>(*application->getController().getInstance(slot)->getEditor());
    }

    std::unique_ptr<KavaroAudioApplication> application;
};

// Adds nothing to the fixture; the second name puts its tests into a suite of their own, which a
// GoogleTest filter can select or leave out.
class ControllerWithEditorsFaults : public ControllerWithEditors
{
};
} // namespace

TEST_F(ControllerWithEditors, EditorsGetTheirProcessorsAndTheMainWindow)
{
    auto& controller = application->getController();
    KavaroModule::Instance* amplifier = controller.insertModule(Model::MarshallJCM800HotModV2, 4);
    ASSERT_NE(amplifier, nullptr);
    StandInEditor& editor = editorOf(4);
    EXPECT_EQ(editor.first, &amplifier->getProcessor(0));
    EXPECT_EQ(editor.second, &amplifier->getProcessor(1));

    auto* window = reinterpret_cast<Pyravin::juce_ext::AudioApplicationEditor*>(&editor); // an address only
    controller.setModuleMasterEditor(window);
    EXPECT_EQ(editor.master, window);
    // Another model takes slot 4 while editor still refers to the amplifier's. That reference
    // stays usable because the replaced instance is cached together with its editor.
    controller.insertModule(Model::VudaveDuzeder, 4);
    EXPECT_EQ(editorOf(4).master, window) << "a new instance gets it too";
    EXPECT_EQ(editor.master, window) << "and the cached one keeps it";
    // Null has to reach the cached editor as well as the shown one, or a module brought back later
    // would hold the address of a window that is gone.
    controller.setModuleMasterEditor(nullptr);
    EXPECT_EQ(editor.master, nullptr);
    EXPECT_EQ(editorOf(4).master, nullptr);
}

TEST_F(ControllerWithEditors, ValuesReachTheHostParameterAndADragIsOneUndoStep)
{
    struct Case
    {
        Model::Value model;
        int slot;
        int index;
        // The start of the slot's block plus the index, with the start written as a number, which
        // pins the layout too: index 21 in slot 4 is 53 + 21 = 74.
        int host;
    };
    for (const Case& c :
         {Case{Model::AirisEffectsLiverkick, 3, 2, 41 + 2}, Case{Model::VudaveDuzeder, 4, 21, 53 + 21},
          Case{Model::DigitalDelay, 9, 9, 155 + 9}})
    {
        KavaroModule::Instance* instance = application->getController().insertModule(c.model, c.slot);
        ASSERT_NE(instance, nullptr);
        StandInEditor& editor = editorOf(c.slot);
        const float before = instance->getProcessor(0).getParameterValue(c.index);
        // Lands at least 0.4 away from the old value: 0.5 goes to 0.9, 0.6 to 0.1. Without that
        // distance the checks could pass although nothing had arrived.
        const float after = before > 0.5f ? 0.1f : 0.9f;
        editor.drag(c.index, after);
        EXPECT_FLOAT_EQ(application->getHostParameterValue(c.host), after);
        EXPECT_FLOAT_EQ(instance->getProcessor(0).getParameterValue(c.index), after);
        EXPECT_FLOAT_EQ(instance->getProcessor(1).getParameterValue(c.index), after);
        EXPECT_TRUE(application->getCurrentProgram().isModified());
        ASSERT_TRUE(application->getUndoRedoHandler().undo());
        EXPECT_FLOAT_EQ(application->getHostParameterValue(c.host), before);
        EXPECT_FLOAT_EQ(instance->getProcessor(0).getParameterValue(c.index), before);
        EXPECT_FLOAT_EQ(instance->getProcessor(1).getParameterValue(c.index), before);
        ASSERT_TRUE(application->getUndoRedoHandler().redo());
        EXPECT_FLOAT_EQ(instance->getProcessor(1).getParameterValue(c.index), after);
    }
}

TEST_F(ControllerWithEditors, APanelsValueReachesEachProcessorOnceWhicheverWayItTakes)
{
    struct Case
    {
        const char* way;
        Model::Value model;
        int slot;
        int index;
        bool presetHoldsIt;
    };
    // The graphic equaliser's 14 parameters overflow a pedal's row of 12.
    for (const Case& c : {Case{"through its host parameter", Model::DigitalDelay, 6, 4, false},
                          Case{"a value the preset holds already", Model::DigitalDelay, 6, 5, true},
                          Case{"beyond the row", Model::MarrowindGEQ10, 0, 13, false}})
    {
        SCOPED_TRACE(c.way);
        KavaroModule::Instance* instance = application->getController().insertModule(c.model, c.slot);
        ASSERT_NE(instance, nullptr);
        ASSERT_LT(c.index, instance->getProcessor(0).getNumParameters());
        const auto other = [](float value) { return value > 0.5f ? 0.2f : 0.8f; };
        // For the equaliser this gives 5 + 13 = 18, past the slot's block of 5 to 16 and so not
        // one of its host parameters. The host check at the end is therefore bound to the block
        // size.
        const int host = Layout::getSlotBlockStart(c.slot) + c.index;
        float value = other(instance->getProcessor(0).getParameterValue(c.index));
        if (c.presetHoldsIt)
        {
            // Takes what the host parameter holds and moves both processors away from it directly.
            // The panel then sends a value that is no change for the host, so a controller that
            // relied on the host's change to carry it would leave the processors behind.
            value = application->getHostParameterValue(host);
            for (int i = 0; i < 2; ++i)
                instance->getProcessor(i).setParameterValue(c.index, other(value));
        }
        WriteCounter counters[2];
        for (int i = 0; i < 2; ++i)
            instance->getProcessor(i).attachParameterChangeListener(&counters[i]);
        editorOf(c.slot).set(c.index, value);
        for (int i = 0; i < 2; ++i)
        {
            // Exactly one: zero would mean that the value did not arrive, two that it came both
            // directly and by way of the host parameter.
            EXPECT_EQ(counters[i].writes, 1);
            EXPECT_FLOAT_EQ(instance->getProcessor(i).getParameterValue(c.index), value);
            // The counters end with this pass while the processors live on, so one left attached
            // could be called after its end.
            instance->getProcessor(i).detachParameterChangeListener(&counters[i]);
        }
        if (c.index < Layout::getSlotBlockSize(c.slot))
        {
            EXPECT_FLOAT_EQ(application->getHostParameterValue(host), value);
        }
    }
}

TEST_F(ControllerWithEditors, AValueTheFirstProcessorRefusesWritesNeither)
{
    // The reverb's first processor keeps "Early Reflections" (6) locked, the second does not; a panel asks
    // before it sends, this caller does not.
    KavaroModule::Instance* instance = application->getController().insertModule(Model::DigitalReverb, 7);
    ASSERT_NE(instance, nullptr);
    const float before[2] = {instance->getProcessor(0).getParameterValue(6),
                             instance->getProcessor(1).getParameterValue(6)};
    WriteCounter counters[2];
    for (int i = 0; i < 2; ++i)
        instance->getProcessor(i).attachParameterChangeListener(&counters[i]);
    editorOf(7).drag(6, before[0] > 0.5f ? 0.1f : 0.9f);
    for (int i = 0; i < 2; ++i)
    {
        // The second processor would accept the value by itself, so the first one's refusal has to
        // be settled before the second is written; otherwise the pair would play different
        // settings.
        EXPECT_EQ(counters[i].writes, 0);
        EXPECT_EQ(instance->getProcessor(i).getParameterValue(6), before[i]);
        instance->getProcessor(i).detachParameterChangeListener(&counters[i]);
    }
}

TEST_F(ControllerWithEditorsFaults, AValueTheProcessorsRefuseFromAnySourceLeavesTheHostParameterAndThePreset)
{
    // The reverb's first processor keeps "Early Reflections" (6) locked: whichever way a value comes, neither
    // processor, nor the host parameter, nor the preset takes it.
    constexpr int slot = 7, parameter = 6;
    const int host = Layout::getSlotBlockStart(slot) + parameter;
    KavaroModule::Instance* instance = application->getController().insertModule(Model::DigitalReverb, slot);
    ASSERT_NE(instance, nullptr);
    StandInEditor& editor = editorOf(slot);
    Pyravin::MidiLearnRequest::Data learned;
    learned.parameterId = parameter;
    // Maps controller 22 to the locked parameter and runs the posted calls before the sources are
    // tried. Without the mapping the MIDI case would prove nothing, as the message would have no
    // parameter to change.
    editor.controller->learnMidi(&editor, 0, learned);
    application->commitMidiLearn(Pyravin::MidiEvent::controller(1, 22, 0), true);
    application->dispatchPostedCalls();
    // An undo step whose old value differs from what the host parameter holds now.
    application->getUndoRedoHandler().beginRecordParameterValueChange(host);
    application->setHostParameterValue(host, application->getHostParameterValue(host) > 0.5f ? 0.1f : 0.9f);
    application->getUndoRedoHandler().endRecordParameterValueChange(host);

    struct Source
    {
        const char* way;
        void (*change)(KavaroAudioApplication& application, StandInEditor& editor, int host, float value);
    };
    const Source sources[] = {
        {"a panel", [](KavaroAudioApplication&, StandInEditor& editor, int, float value)
         { editor.drag(parameter, value); }},
        {"automation", [](KavaroAudioApplication& application, StandInEditor&, int host, float value)
         { application.setHostParameterValueNotifyingHost(host, value); }},
        {"MIDI inside a block",
         [](KavaroAudioApplication& application, StandInEditor&, int, float value)
         {
             {
                 // The inner braces end the audio thread scope before the posted calls run, so the
                 // message is handled as on the audio thread and its follow-up as outside it.
                 const Pyravin::AudioThread::Scope audioThread;
                 // The values sent here are 0.0 or 1.0, which become exactly 0 and 127; one in
                 // between would lose its fraction in the cast.
                 application.onMidiMessage(
                     Pyravin::MidiEvent::controller(1, 22, static_cast<int>(value * 127.0f)));
             }
             application.dispatchPostedCalls();
         }},
        {"undo", [](KavaroAudioApplication& application, StandInEditor&, int, float)
         { application.getUndoRedoHandler().undo(); }},
    };
    for (const Source& source : sources)
    {
        SCOPED_TRACE(source.way);
        const float processors[2] = {instance->getProcessor(0).getParameterValue(parameter),
                                     instance->getProcessor(1).getParameterValue(parameter)};
        const float hostValue = application->getHostParameterValue(host);
        const float preset = application->getCurrentProgram().getParameterValue(host);
        WriteCounter counters[2];
        for (int i = 0; i < 2; ++i)
            instance->getProcessor(i).attachParameterChangeListener(&counters[i]);
        // Goes to the end of the range farther from the current value, so an accepted value could
        // not go unnoticed. The undo source ignores it and brings the value recorded in its step.
        source.change(*application, editor, host, hostValue > 0.5f ? 0.0f : 1.0f);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(counters[i].writes, 0);
            EXPECT_EQ(instance->getProcessor(i).getParameterValue(parameter), processors[i]);
            instance->getProcessor(i).detachParameterChangeListener(&counters[i]);
        }
        EXPECT_EQ(application->getHostParameterValue(host), hostValue);
        EXPECT_EQ(application->getCurrentProgram().getParameterValue(host), preset);
    }
}

TEST_F(ControllerWithEditorsFaults, APresetLoadLeavesTheSlotsHostParametersAtWhatItsProcessorsPlay)
{
    // A preset whose "Early Reflections" (6) of the reverb in slot 7 holds a value the first processor's lock
    // never lets in (a file edited by hand): the load plays what it played before, and the host parameter and
    // the preset follow the processors, whether the reverb stays in its slot or comes new into it.
    constexpr int slot = 7, parameter = 6;
    const int host = Layout::getSlotBlockStart(slot) + parameter;
    const Pyravin::String& key = Layout::Metadata::Slot::forSlot(slot);
    auto& controller = application->getController();
    ASSERT_NE(controller.insertModule(Model::DigitalReverb, slot), nullptr);
    const Pyravin::Variant reverb = application->getCurrentProgram().getMetadataValue(key);
    // Kept for each processor, because the lock is on the first alone and the two may hold
    // different values. The host parameter and the preset have room for one value and are expected
    // to follow the first.
    const float played[2] = {controller.getInstance(slot)->getProcessor(0).getParameterValue(parameter),
                             controller.getInstance(slot)->getProcessor(1).getParameterValue(parameter)};
    const float stored = played[0] > 0.5f ? 0.1f : 0.9f;

    for (const bool stays : {true, false})
    {
        SCOPED_TRACE(stays ? "the reverb stays" : "a new reverb");
        if (!stays)
        {
            // The delay takes the slot and the reverb's entry is then put back, so this pass loads
            // the reverb into a slot that held another model.
            ASSERT_NE(controller.insertModule(Model::DigitalDelay, slot), nullptr);
            application->setMetadataValueInternal(key, reverb);
        }
        // Written to the program itself, past the host parameter and the processors, as a value
        // read from a file would be. The modified mark is cleared next, so a mark found after the
        // reload would come from the load correcting the preset.
        application->getCurrentProgram().setParameterValue(host, stored);
        application->getCurrentProgram().clearModified();
        application->reloadCurrentProgram();

        KavaroModule::Instance* instance = controller.getInstance(slot);
        ASSERT_NE(instance, nullptr);
        ASSERT_EQ(instance->getModel(), Model::DigitalReverb);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(instance->getProcessor(i).getParameterValue(parameter), played[i]);
        EXPECT_EQ(application->getHostParameterValue(host), played[0]);
        EXPECT_EQ(application->getCurrentProgram().getParameterValue(host), played[0]);
        EXPECT_FALSE(application->getCurrentProgram().isModified());
    }
}

TEST_F(ControllerWithEditors, IndexesBeyondTheRowAndCachedEditorsStayOutside)
{
    auto& controller = application->getController();
    controller.insertModule(Model::DigitalDelay, 6);
    StandInEditor& delay = editorOf(6);
    // The row covers host parameters 101 to 118, so index 18 would fall on 119, just behind it.
    // Reading 118 shows that the index is not pulled back to the row's last entry either.
    const float host = application->getHostParameterValue(101 + 17);
    delay.set(18, 0.7f); // beyond the 18 of an effect row
    EXPECT_EQ(application->getHostParameterValue(101 + 17), host);

    controller.removeModule(6);
    const float first = application->getHostParameterValue(101 + 1);
    // The reference is still valid because the removed instance stays cached. Its editor can go on
    // sending, but it no longer stands for a slot.
    delay.set(1, first > 0.5f ? 0.1f : 0.9f);
    EXPECT_EQ(application->getHostParameterValue(101 + 1), first)
        << "a cached editor reaches no host parameter";
}

TEST_F(ControllerWithEditors, ADefaultsRequestResetsBothProcessorsAndBringsTheHostParametersAlong)
{
    KavaroModule::Instance* instance =
        application->getController().insertModule(Model::MarshallJCM800HotModV2, 4);
    StandInEditor& editor = editorOf(4);
    editor.drag(7, 1.0f);
    EXPECT_EQ(application->getHostParameterValue(53 + 7), 1.0f);
    editor.controller->resetToDefaults(&editor);
    EXPECT_EQ(instance->getProcessor(0).getParameterValue(7), 0.0f);
    EXPECT_EQ(instance->getProcessor(1).getParameterValue(7), 0.0f);
    EXPECT_EQ(application->getHostParameterValue(53 + 7), 0.0f);
    // A parameter the test never turned, with a default other than zero: the request restores
    // defaults and does not just clear values.
    EXPECT_FLOAT_EQ(application->getHostParameterValue(53 + 1), 0.6f);
}

TEST_F(ControllerWithEditorsFaults, ChoosingTheModelASlotHoldsAgainBringsTheHostParametersAlong)
{
    // Chosen again, the model starts from its slot defaults, as a defaults request does; the host parameters
    // and the preset used to keep the turned value.
    auto& controller = application->getController();
    KavaroModule::Instance* instance = controller.insertModule(Model::MarshallJCM800HotModV2, 4);
    editorOf(4).drag(7, 1.0f);
    // The same instance comes back, so its processors have to be reset in place; a newly made one
    // would not show whether that happens.
    ASSERT_EQ(controller.insertModule(Model::MarshallJCM800HotModV2, 4), instance);
    EXPECT_EQ(instance->getProcessor(0).getParameterValue(7), 0.0f);
    EXPECT_EQ(instance->getProcessor(1).getParameterValue(7), 0.0f);
    EXPECT_EQ(application->getHostParameterValue(53 + 7), 0.0f);
    EXPECT_EQ(application->getCurrentProgram().getParameterValue(53 + 7), 0.0f);
}

TEST_F(ControllerWithEditors, LearnRequestsArmTheMappedHostParameter)
{
    application->getController().insertModule(Model::BossGE7, 0);
    StandInEditor& editor = editorOf(0);
    Pyravin::MidiLearnRequest::Data data;
    // The request carries the index within the module. The controller has to turn 8 in slot 0 into
    // host parameter 5 + 8 = 13.
    data.parameterId = 8;
    editor.controller->learnMidi(&editor, 0, data);
    application->commitMidiLearn(Pyravin::MidiEvent::controller(1, 21, 0), true);
    application->dispatchPostedCalls();
    application->onMidiMessage(Pyravin::MidiEvent::controller(1, 21, 0));
    application->dispatchPostedCalls();
    EXPECT_FLOAT_EQ(application->getHostParameterValue(5 + 8), 0.0f);
    EXPECT_FLOAT_EQ(application->getController().getInstance(0)->getProcessor(1).getParameterValue(8), 0.0f);
}
