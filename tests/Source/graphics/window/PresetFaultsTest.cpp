// The current preset as the player keeps it: an impulse response loaded through the chooser survives Save,
// Copy and Paste and a restart; Copy takes the modules as they are; a preset of another bank loads once;
// every undo step is one thing the player did and undoing it brings back what is heard and shown.

#include "KavaroWindowFixture.h"
#include "ScriptedDialogs.h"
#include "StoredBankFiles.h"
#include "TempFolder.h"
#include "engine/application/KavaroProgramLayout.h"
#include "graphics/popups/ModelSelectorTableItem.h"
#include "graphics/views/AmplifierComponent.h"
#include "graphics/views/EffectsComponent.h"
#include "graphics/views/ViewSupport.h"
#include "graphics/views/cabinet/CabinetComponent.h"
#include "popups/PopupInput.h"
#include "pyravin_core/text/JuceStringBridge.h"
#include "window/WindowTestAccess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace
{
using PyravinTest::makeBank;
using Access = KavaroAudioApplicationEditorAccess;
using MenuId = KavaroAudioApplicationEditor::MenuId;
using Metadata = KavaroAudioApplication::Metadata;
using Kavaro::Model;

/** A short decaying tone as a 16-bit mono WAV file, written by sox. */
void writeImpulseResponse(const juce::File& file)
{
    PyravinTest::shellOutput("sox -n -r 48000 -b 16 -c 1 '" + file.getFullPathName().toStdString() +
                             "' synth 0.02 sine 800 fade 0 0.02 0.019 2>&1");
    ASSERT_TRUE(file.existsAsFile());
}

/** One metadata value of one preset as the bank's file holds it (the value's JSON text). */
std::string storedMetadata(const std::string& bank, const std::string& preset, const std::string& key)
{
    return PyravinTest::storedMetadata(PyravinTest::banksFolder() / (bank + ".bank"), preset, key);
}

std::string text(const Pyravin::Variant& value)
{
    return value.isString() ? value.stringValue().toStdString() : value.isNull() ? "<null>" : "<other>";
}

class PresetFixture : public PyravinTest::KavaroWindowFixture
{
protected:
    CabinetComponent& cabinetView() { return static_cast<CabinetComponent&>(Access::cabinetView(*window)); }
    AmplifierComponent& amplifierView()
    {
        return static_cast<AmplifierComponent&>(Access::amplifierView(*window));
    }
    EffectsComponent& effectsView() { return Access::effectsView(*window); }
    KavaroController& controller() { return application().getController(); }
    juce::AudioProcessorParameter& hostParameter(int index) { return *filter->getParameters()[index]; }
    Pyravin::AudioApplication::UndoRedoHandler& history() { return application().getUndoRedoHandler(); }

    /** A click on a header button as the user makes it, and what it posted. */
    void click(juce::Button& button)
    {
        button.triggerClick();
        PyravinTest::dispatchPendingMessages();
        tick();
    }

    /** The current preset with a known chain: an amplifier, a delay and a reverb in the first two effect
        slots, stored as the preset's values, with an empty history. */
    void startWithChain()
    {
        start(true, 1.0);
        ASSERT_NE(controller().insertModule(Model::VudaveDuzeder, 4), nullptr);
        ASSERT_NE(controller().insertModule(Model::DigitalDelay, 6), nullptr);
        ASSERT_NE(controller().insertModule(Model::DigitalReverb, 7), nullptr);
        controller().synchronizeState();
        currentPreset().setCurrentParametersAsDefaultValue();
        window->refreshAllViews();
        history().resetHistory();
        tick();
    }

    /** What is heard and shown of the chain: for each slot the model the controller holds and whether the
        chain runs that very instance; the amplifier view's model button; the effects view's three select
        buttons; the first amplifier knob's host value; the preset tempo. */
    std::string chainState()
    {
        tick();
        std::string out;
        for (int slot = 0; slot < KavaroController::numSlots; ++slot)
        {
            const auto* instance = controller().getInstance(slot);
            out += instance == nullptr ? std::string("-")
                                       : Model::getDescriptor(instance->getModel())->name.toStdString();
            if (application().getChainProcessor().getInstance(slot) != instance)
                out += "(not playing)";
            out += "|";
        }
        out += " amp view: " + amplifierView().getModelButton().getButtonText().toStdString();
        for (int column = 0; column < EffectsComponent::numColumns; ++column)
        {
            const auto* shown = effectsView().getSlotEditor(column);
            const auto* playing = controller().getInstance(EffectsComponent::firstSlot + column);
            out += " effect panel " + std::to_string(column) + ": ";
            if (shown == nullptr)
                out += "none";
            else if (shown != KavaroViews::editorOf(playing) || shown->getParentComponent() != &effectsView())
                out += "not the slot's";
            else
                out += Model::getDescriptor(playing->getModel())->name.toStdString();
        }
        out += " knob: " + std::to_string(hostParameter(53).getValue());
        const auto& bpm = application().getMetadataValue(Metadata::PresetBPM);
        out += " bpm: " + std::to_string(bpm.isInteger() ? bpm.intValue() : bpm.doubleValue());
        return out;
    }

    /** The amplifier view's model selector: its button pressed, then the row of the model. */
    void chooseAmplifier(Model::Value model)
    {
        window->setActiveView(KavaroAudioApplicationEditor::View::Amp);
        tick();
        auto& selector = amplifierView().getModelSelector();
        PopupTest::pressOn(*window, amplifierView().getModelButton());
        ASSERT_TRUE(selector.isVisible());
        auto& list = selector.getList();
        ModelSelectorTableItem* row = nullptr;
        for (int r = 0; r < list.getNumRows() && row == nullptr; ++r)
            if (auto* item = dynamic_cast<ModelSelectorTableItem*>(list.getCellComponent(1, r)))
                if (item->getModel() == model)
                    row = item;
        ASSERT_NE(row, nullptr);
        PopupTest::pressOn(*window, *row);
        PyravinTest::dispatchPendingMessages();
        tick();
    }
};

class ImpulseResponseFaults : public PresetFixture
{
};
class PresetClipboardFaults : public PresetFixture
{
};
class UndoFaults : public PresetFixture
{
};
class PresetSwitchFaults : public PresetFixture
{
};

/** Counts the openings of files (inotify IN_OPEN), read back when asked. */
class FileOpenCounter
{
public:
    explicit FileOpenCounter(const std::vector<std::string>& paths) : fd(inotify_init1(IN_NONBLOCK))
    {
        for (const auto& path : paths)
            EXPECT_GE(inotify_add_watch(fd, path.c_str(), IN_OPEN), 0) << path;
    }
    ~FileOpenCounter() { ::close(fd); }

    /** Openings since the last call; the kernel queues each event when the file is opened. */
    int take()
    {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + n;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                count += (event->mask & IN_OPEN) != 0 ? 1 : 0;
                at += sizeof(inotify_event) + event->len;
            }
        return count;
    }

private:
    int fd;
};

/** The presets that the application reloads, by name, in order. */
struct ReloadLog : Pyravin::MessageListener
{
    explicit ReloadLog(KavaroAudioApplication& application) : application(application)
    {
        application.attachListener(this);
    }
    ~ReloadLog() override { application.detachListener(this); }
    void onMessage(Pyravin::MessageBroadcaster*, const Pyravin::Message& message) override
    {
        if (message.category == KavaroAudioApplication::Message::getCategory() &&
            message.type == KavaroAudioApplication::Message::ProgramReloaded)
            names.push_back(application.getCurrentProgram().getName().toStdString());
    }

    KavaroAudioApplication& application;
    std::vector<std::string> names;
};
} // namespace

// CAB, the impulse-response power button, "Load..." and a file from the chooser; Save; the bank file holds
// the path; Copy and Paste onto another preset carry it; a new application object reads it back and plays it.
TEST_F(ImpulseResponseFaults, AChosenFileIsSavedCopiedAndRestored)
{
    PyravinTest::TempFolder irs;
    const juce::File folder(irs.path().string());
    const auto room = folder.getChildFile("room.wav");
    writeImpulseResponse(room);
    writeImpulseResponse(folder.getChildFile("hall.wav"));
    const std::string path = room.getFullPathName().toStdString();

    PyravinTest::writeBankFile(makeBank("Default", {"Clean", "Lead"}));
    start(true, 1.0);
    filter->prepareToPlay(48000.0, 256);
    PyravinTest::ScriptedDialogs dialogs;
    application().setCurrentProgram(banks().getProgramBankIndex("Default"), 0, true);
    window->setActiveView(KavaroAudioApplicationEditor::View::Cab);

    cabinetView().cabinet(0).externalPowerButton.triggerClick();
    PyravinTest::dispatchPendingMessages();
    dialogs.fileAnswers = {room};
    cabinetView().cabinet(0).irSelector.setSelectedId(1, juce::sendNotificationSync);
    PyravinTest::dispatchPendingMessages();
    tick(2);
    EXPECT_EQ(text(application().getMetadataValue(Metadata::Cab1Type)), "Cab1TypeExternal");
    EXPECT_EQ(text(application().getMetadataValue(Metadata::Cab1IRPath)), path);
    EXPECT_EQ(cabinetView().cabinet(0).irSelector.getText(), "room");

    // Undo takes the file back, and the selector says so; Redo brings it again. (An undone file that the
    // selector went on showing would be saved as none.)
    click(Access::undoButton(*window));
    EXPECT_EQ(text(application().getMetadataValue(Metadata::Cab1IRPath)), "<null>");
    EXPECT_EQ(cabinetView().cabinet(0).irSelector.getText(), "");
    click(Access::redoButton(*window));
    EXPECT_EQ(text(application().getMetadataValue(Metadata::Cab1IRPath)), path);
    EXPECT_EQ(cabinetView().cabinet(0).irSelector.getText(), "room");

    Access::choose(*window, MenuId::save);
    PyravinTest::dispatchPendingMessages();
    EXPECT_EQ(storedMetadata("Default", "Clean", "Cab1Type"), "\"Cab1TypeExternal\"");
    EXPECT_EQ(storedMetadata("Default", "Clean", "Cab1IRPath"), "\"" + path + "\"");

    Access::choose(*window, MenuId::copy);
    Access::choose(*window, MenuId::forPreset(banks().getProgramBankIndex("Default"),
                                              currentBank().getProgramIndex("Lead")));
    PyravinTest::dispatchPendingMessages();
    ASSERT_TRUE(currentPreset().getName().equals("Lead"));
    Access::choose(*window, MenuId::paste);
    PyravinTest::dispatchPendingMessages();
    EXPECT_EQ(text(application().getMetadataValue(Metadata::Cab1IRPath)), path);
    EXPECT_EQ(cabinetView().cabinet(0).irSelector.getText(), "room");

    closeWindow();
    filter.reset();
    Clipboard::program = nullptr;
    start(true, 1.0);
    application().setCurrentProgram(banks().getProgramBankIndex("Default"), 0, true);
    EXPECT_EQ(text(application().getMetadataValue(Metadata::Cab1IRPath)), path);
    EXPECT_EQ(cabinetView().cabinet(0).irSelector.getText(), "room");
    EXPECT_EQ(cabinetView().cabinet(0).irSelector.getNumItems(), 3); // "Load...", hall, room
}

// An amplifier knob turned since the last save: Copy takes the modules as they play, so Paste keeps the knob,
// on the same preset and on another one.
TEST_F(PresetClipboardFaults, CopyTakesTheKnobAsItIs)
{
    PyravinTest::writeBankFile(makeBank("Default", {"Clean", "Lead"}));
    startWithChain();
    const auto& amplifier = controller().getInstance(4)->getProcessor(0);
    const float stored = hostParameter(53).getValue();
    const float turned = stored < 0.5f ? 0.875f : 0.125f;
    hostParameter(53).beginChangeGesture();
    hostParameter(53).setValueNotifyingHost(turned);
    hostParameter(53).endChangeGesture();
    ASSERT_FLOAT_EQ(amplifier.getParameterValue(0), turned);

    Access::choose(*window, MenuId::copy);
    Access::choose(*window, MenuId::paste);
    PyravinTest::dispatchPendingMessages();
    EXPECT_FLOAT_EQ(hostParameter(53).getValue(), turned);
    EXPECT_FLOAT_EQ(controller().getInstance(4)->getProcessor(0).getParameterValue(0), turned);

    Access::choose(*window, MenuId::forPreset(banks().getProgramBankIndex("Default"),
                                              currentBank().getProgramIndex("Lead")));
    PyravinTest::dispatchPendingMessages();
    ASSERT_TRUE(currentPreset().getName().equals("Lead"));
    Access::choose(*window, MenuId::paste);
    PyravinTest::dispatchPendingMessages();
    ASSERT_NE(controller().getInstance(4), nullptr);
    EXPECT_EQ(controller().getInstance(4)->getModel(), Model::VudaveDuzeder);
    EXPECT_FLOAT_EQ(hostParameter(53).getValue(), turned);
    EXPECT_FLOAT_EQ(controller().getInstance(4)->getProcessor(0).getParameterValue(0), turned);
    Clipboard::program = nullptr;
}

// Each deed of the user is one undo step; Undo brings back what was heard and shown before it, Redo what came
// after it, and doing it again after an Undo clears Redo.
TEST_F(UndoFaults, EachDeedIsOneStepThatUndoTakesBack)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare; // before the deed, not part of it
        std::function<void()> deed;
    };
    const Case cases[] = {
        {"another amplifier in the model selector", nullptr,
         [this] { chooseAmplifier(Model::MarshallJCM800HotModV2); }},
        {"an effect removed with its x", nullptr,
         [this]
         {
             window->setActiveView(KavaroAudioApplicationEditor::View::Effects);
             click(effectsView().getRemoveButton(0));
         }},
        {"two effects swapped", nullptr,
         [this]
         {
             window->setActiveView(KavaroAudioApplicationEditor::View::Effects);
             click(effectsView().getSwapButton(0));
             click(effectsView().getSwapButton(1));
         }},
        {"an amplifier knob turned", nullptr,
         [this]
         {
             hostParameter(53).beginChangeGesture();
             hostParameter(53).setValueNotifyingHost(hostParameter(53).getValue() < 0.5f ? 0.9f : 0.1f);
             hostParameter(53).endChangeGesture();
         }},
        {"a paste",
         [this]
         {
             // The clipboard holds the chain with another amplifier and tempo; the preset is then put back.
             application().setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(90.0));
             chooseAmplifier(Model::MarshallJCM800HotModV2);
             Access::choose(*window, MenuId::copy);
             Access::choose(*window, MenuId::revert);
             PyravinTest::dispatchPendingMessages();
             history().resetHistory();
         },
         [this]
         {
             Access::choose(*window, MenuId::paste);
             PyravinTest::dispatchPendingMessages();
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        PyravinTest::writeBankFile(makeBank("Default", {"Clean"}));
        startWithChain();
        if (c.prepare)
            c.prepare();
        tick();
        const std::string before = chainState();
        const int steps = history().getNumActions();

        c.deed();
        const std::string after = chainState();
        EXPECT_NE(after, before);
        EXPECT_EQ(history().getNumActions(), steps + 1);
        EXPECT_TRUE(Access::undoButton(*window).isEnabled());
        EXPECT_FALSE(Access::redoButton(*window).isEnabled());

        click(Access::undoButton(*window));
        EXPECT_EQ(chainState(), before);
        EXPECT_TRUE(Access::redoButton(*window).isEnabled());
        click(Access::redoButton(*window));
        EXPECT_EQ(chainState(), after);
        click(Access::undoButton(*window));
        EXPECT_EQ(chainState(), before);

        // Doing it again is a new deed: Redo has nothing left.
        c.deed();
        EXPECT_EQ(chainState(), after);
        EXPECT_FALSE(Access::redoButton(*window).isEnabled());
        Clipboard::program = nullptr;
        TearDown();
    }
}

// What is no deed on the sound adds no step and leaves Redo as it was: Save, a preset renamed, Copy.
TEST_F(UndoFaults, SaveRenameAndCopyAddNoStep)
{
    struct Case
    {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"Save", [this] { Access::choose(*window, MenuId::save); }},
        {"Rename",
         [this]
         {
             Access::choose(*window, MenuId::renamePreset);
             answerDialog(1, "PresetName", "Renamed");
             ASSERT_TRUE(currentPreset().getName().equals("Renamed"));
         }},
        {"Copy", [this] { Access::choose(*window, MenuId::copy); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        PyravinTest::writeBankFile(makeBank("Default", {"Clean"}));
        startWithChain();
        PyravinTest::ScriptedDialogs dialogs;
        chooseAmplifier(Model::MarshallJCM800HotModV2);
        chooseAmplifier(Model::DidurarivOvizudAvurazoro);
        click(Access::undoButton(*window));
        const std::string state = chainState();
        const int steps = history().getNumActions();
        const int position = history().getPosition();

        c.act();
        PyravinTest::dispatchPendingMessages();
        tick();
        EXPECT_EQ(history().getNumActions(), steps);
        EXPECT_EQ(history().getPosition(), position);
        EXPECT_TRUE(Access::redoButton(*window).isEnabled());
        EXPECT_EQ(chainState(), state);

        // The steps left are still the user's: Undo takes back the first amplifier choice.
        click(Access::undoButton(*window));
        EXPECT_EQ(controller().getInstance(4)->getModel(), Model::VudaveDuzeder);
        EXPECT_EQ(amplifierView().getModelButton().getButtonText(),
                  Model::getDescriptor(Model::VudaveDuzeder)->name.toJuceString());
        Clipboard::program = nullptr;
        TearDown();
    }
}

// A preset of another bank, chosen in the menu, is the only preset loaded: the bank's stored current preset
// is not loaded on the way, and the cabinets' impulse responses are read as often as by one load.
TEST_F(PresetSwitchFaults, APresetOfAnotherBankLoadsOnce)
{
    PyravinTest::TempFolder irs;
    const juce::File folder(irs.path().string());
    const auto left = folder.getChildFile("left.wav"), right = folder.getChildFile("right.wav");
    writeImpulseResponse(left);
    writeImpulseResponse(right);

    auto other = makeBank("Other", {"Stored", "Chosen"});
    for (int i = 0; i < other.size(); ++i)
    {
        auto& preset = other.getProgram(i);
        preset.setMetadataValue(Metadata::Cab1IRPath, Pyravin::Variant(left.getFullPathName().toRawUTF8()));
        preset.setMetadataValue(Metadata::Cab2IRPath, Pyravin::Variant(right.getFullPathName().toRawUTF8()));
        preset.setMetadataValue(Metadata::Cab1Type,
                                Pyravin::Variant(KavaroAudioProcessor::Metadata::Value::CabTypeExternal));
    }
    PyravinTest::writeBankFile(other);
    PyravinTest::writeBankFile(makeBank("Default", {"Clean"}));
    start(true, 1.0);
    filter->prepareToPlay(48000.0, 256);
    const int otherIndex = banks().getProgramBankIndex("Other");
    application().setCurrentProgram(banks().getProgramBankIndex("Default"), 0, true);
    const int stored = banks().getProgramBank(otherIndex).getProgramIndex("Stored");
    const int chosen = banks().getProgramBank(otherIndex).getProgramIndex("Chosen");
    banks().getProgramBank(otherIndex).setDefaultProgramIndex(stored);

    FileOpenCounter opens({left.getFullPathName().toStdString(), right.getFullPathName().toStdString()});
    // The reference: the openings of one load of the chosen preset.
    application().setCurrentProgram(otherIndex, chosen, true);
    const int oneLoad = opens.take();
    ASSERT_GT(oneLoad, 0);
    application().setCurrentProgram(banks().getProgramBankIndex("Default"), 0, true);
    banks().getProgramBank(otherIndex).setDefaultProgramIndex(stored);
    opens.take();

    ReloadLog reloads(application());
    Access::choose(*window, MenuId::forPreset(otherIndex, chosen));
    PyravinTest::dispatchPendingMessages();
    EXPECT_EQ(reloads.names, std::vector<std::string>{"Chosen"});
    EXPECT_EQ(opens.take(), oneLoad);
    EXPECT_EQ(banks().getDefaultProgramBankIndex(), otherIndex);
    EXPECT_TRUE(currentPreset().getName().equals("Chosen"));
    EXPECT_EQ(text(application().getMetadataValue(Metadata::Cab1IRPath)),
              left.getFullPathName().toStdString());
}
