// Saving, the preset and bank commands and Save into Bank, end to end through the processor, the real
// application and its bank files: dialogs answered in the window's dialog slot, questions and errors
// scripted.

#include "FailingWrites.h"
#include "KavaroWindowFixture.h"
#include "ScriptedDialogs.h"
#include "engine/application/KavaroProgramLayout.h"
#include "engine/application/PlayerFiles.h"
#include "window/WindowTestAccess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

namespace
{
using PyravinTest::FailingWrites;
using PyravinTest::makeBank;
using Access = KavaroAudioApplicationEditorAccess;
using MenuId = KavaroAudioApplicationEditor::MenuId;
using Metadata = KavaroAudioApplication::Metadata;

// Runs the preset and bank commands as a user would and compares three things after each: the live
// banks, the bank files on disk and the messages shown. A test writes its bank files first, then
// starts the application on them, calls a window command and answers the dialog it opens; the
// scripted dialogs record messages and reply to questions. Files are read back through a
// persistence manager of the test's own, so a check of the disk does not lean on the live banks.
// Several tests rewrite a file after the start, as another instance would, to make file and live
// bank differ. In the answers, 1 accepts and 0 declines.
const juce::String folderTail = ":\n\n";

// Must agree with the name the application gives a bank's file, since tests use this path to read,
// damage and look for those files.
std::filesystem::path bankFile(const std::string& name)
{
    return PyravinTest::banksFolder() / (name + ".bank");
}

// Read in binary, so a comparison before and after a command is one of exact bytes.
std::string contentOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/** The bank as its file holds it. */
Pyravin::ProgramBank loadBank(const std::string& name)
{
    Pyravin::ProgramBank bank(name.c_str(), KavaroProgramLayout::buildPrototype(),
                              &PluginProperties::getInstance());
    Pyravin::JSONProgramBankPersistenceManager persistence(PlayerFiles::storeOf<PlayerFiles::banks>());
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns a bank. After a failed load the test goes on, and the message names the bank.
    EXPECT_TRUE(persistence.loadFromFile(Pyravin::File(bankFile(name).c_str()), bank, nullptr).success)
        << name;
    return bank;
}

/** A stored number, integer or not. */
double numberOf(const Pyravin::Variant& value)
{
    // A tempo such as 140.0 may come back from the file as an integer. Both branches end up as a
    // double, so either form compares equal.
    return value.isInteger() ? value.intValue() : value.doubleValue();
}

// Keeps the order and the exact letters, so a comparison of names also checks the place of a
// preset and the case of its name.
std::vector<std::string> namesOf(const Pyravin::ProgramBank& bank)
{
    std::vector<std::string> names;
    for (int i = 0; i < bank.size(); ++i)
        names.emplace_back(bank.getProgram(i).getName().getCharPointer());
    return names;
}

class Commands : public PyravinTest::KavaroWindowFixture
{
protected:
    // The files have to be on disk before start(), which loads them. The first preset of "Default"
    // is then made current by the bank's name, because a bank's index is not taken from the order
    // of the list.
    void startWith(std::initializer_list<Pyravin::ProgramBank> files)
    {
        for (const auto& bank : files)
            PyravinTest::writeBankFile(bank);
        start(true, 1.0);
        application().setCurrentProgram(banks().getProgramBankIndex("Default"), 0, true);
    }

    // The window can still hold a dialog that has been answered, so it counts only while it is
    // modal. The text "<no dialog>" keeps a closed dialog apart from one whose field is empty.
    juce::String shownText(const char* field)
    {
        auto* dialog = window->getAlertWindow();
        return dialog != nullptr && dialog->isCurrentlyModal(false) ? dialog->getTextEditorContents(field)
                                                                    : juce::String("<no dialog>");
    }

    juce::String banksPath()
    {
        return Pyravin::juce_ext::toJuceString(
            PluginProperties::getInstance().getProgramBanksFolder().getFullPath());
    }

    // A member, so it is built with the fixture before SetUp() and outlives TearDown(), and covers
    // everything the window shows in between. Messages gather over a whole test, which is why some
    // tests clear them between steps.
    PyravinTest::ScriptedDialogs dialogs;
};

class SaveNoticeFaults : public Commands
{
};

// Types on the real window peer instead of filling the field directly, because the focus is the
// very thing under test here.
class NameDialogFaults : public Commands
{
protected:
    /** Keys typed on the window's own peer, as the desktop delivers them: to the component with the focus. */
    void type(const juce::String& text)
    {
        // The character is passed a second time as the key's text, which is what a text field
        // inserts. No messages are handled between the keys, so they all arrive before anything
        // that opening the dialog has posted.
        for (const juce::juce_wchar character : text)
            window->getPeer()->handleKeyPress(juce::KeyPress(character, 0, character));
        window->getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
        PyravinTest::dispatchPendingMessages();
    }
};
} // namespace

// The name dialogs used to open with the focus on the dialog itself: keys typed at once were lost, and a new
// preset was called "New Preset". The field has the focus with its text selected, so the keys typed name it,
// also those that come before the window's messages have been handled (the field's own notice of its first
// text used to put that text back then), and Return takes the name.
TEST_F(NameDialogFaults, KeysTypedAsTheDialogOpensNameTheNewPresetOrBank)
{
    startWith({makeBank("Default", {"One"})});
    // The keys go to the window's peer, so without one the test cannot run.
    ASSERT_NE(window->getPeer(), nullptr);
    struct Case
    {
        const char* what;
        std::function<void()> open;
        const char* field;
        const char* typed;
        // Reads the name the new preset or bank really got, after the typing. A row can so check
        // either kind with the same loop.
        std::function<juce::String()> created;
    };
    const Case cases[] = {
        {"Create preset", [this] { window->addPreset(); }, "PresetName", "Clean Lead",
         [this] { return Pyravin::juce_ext::toJuceString(currentPreset().getName()); }},
        {"Create new Bank", [this] { window->addBank(); }, "BankName", "Gig",
         [this] { return Pyravin::juce_ext::toJuceString(currentBank().getName()); }},
    };
    for (const Case& c : cases)
    {
        c.open();
        juce::AlertWindow* dialog = window->getAlertWindow();
        ASSERT_NE(dialog, nullptr) << c.what;
        ASSERT_TRUE(dialog->isCurrentlyModal(false)) << c.what;
        ASSERT_NE(dialog->getTextEditor(c.field), nullptr) << c.what;
        // The true also accepts focus on a child of the field.
        EXPECT_TRUE(dialog->getTextEditor(c.field)->hasKeyboardFocus(true)) << c.what;
        type(c.typed);
        // Return was the last key typed, so a dialog that is still modal did not receive it or
        // refused the name.
        EXPECT_FALSE(dialog->isCurrentlyModal(false)) << c.what << ": Return did not take the name";
        EXPECT_EQ(c.created(), juce::String(c.typed)) << c.what;
    }
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.joinIntoString("\n");
}

// The preset selector's items that ask for a name, picked as JUCE's menu picks them on the click: it tells
// the item's custom callback at once and, unless that declines, gives the item's ID to the combo box and runs
// its action, each as a message of its own. The keys typed straight after the click come before those
// messages (a loaded machine, the first open of a session): they name the preset or bank. The dialog used to
// open only from the combo box's change message, and those keys had reached the window before it and were
// lost.
TEST_F(NameDialogFaults, KeysTypedStraightAfterTheMenuPickNameThePresetOrBank)
{
    startWith({makeBank("Default", {"One"}), makeBank("Other", {"Two"})});
    ASSERT_NE(window->getPeer(), nullptr);
    struct Case
    {
        const char* path;
        const char* item;
        const char* typed;
        std::function<juce::String()> named;
    };
    const auto presetName = [this] { return Pyravin::juce_ext::toJuceString(currentPreset().getName()); };
    const auto bankName = [this] { return Pyravin::juce_ext::toJuceString(currentBank().getName()); };
    // The rows build on each other: the preset created as "Crunch One" is the one renamed to
    // "Crunch Two", and the bank "Gig One" becomes "Gig Two". Changing their order changes what
    // the later rows act on.
    const Case cases[] = {
        {"", "New Preset", "Crunch One", presetName},
        {"/Current preset", "Rename", "Crunch Two", presetName},
        {"", "New Bank", "Gig One", bankName},
        {"/Current bank", "Rename", "Gig Two", bankName},
        {"/Current preset/Save into Bank", "New Bank...", "Gig Three", bankName},
    };
    for (const Case& c : cases)
    {
        const juce::String what = juce::String(c.path) + "/" + c.item;
        // The menu is rebuilt and collected again in each round, because the row before has
        // changed the presets or banks it lists.
        window->refreshPresetSelector(false);
        auto& selector = Access::presetSelector(*window);
        std::vector<WindowTest::MenuEntry> entries;
        WindowTest::collect(*selector.getRootMenu(), "", entries);
        const juce::PopupMenu::Item* item = WindowTest::find(entries, c.path, c.item);
        ASSERT_NE(item, nullptr) << what;
        ASSERT_TRUE(item->isEnabled) << what;
        if (item->customCallback == nullptr || item->customCallback->menuItemTriggered())
        {
            // The message runs later, so it holds a pointer that turns null if the combo box is
            // deleted first, and its own copy of the item's ID.
            juce::Component::SafePointer<juce::ComboBox> combo(&selector);
            juce::MessageManager::callAsync(
                [combo, id = item->itemID]
                {
                    if (combo != nullptr)
                        combo->setSelectedId(id);
                });
            if (item->action)
                juce::MessageManager::callAsync(item->action);
        }
        // Handles the keys first and only then dispatches, so the messages queued above arrive
        // after the name has been taken. They must not open a dialog for the same pick again,
        // which the next check would show.
        type(c.typed);
        juce::AlertWindow* dialog = window->getAlertWindow();
        EXPECT_TRUE(dialog == nullptr || !dialog->isCurrentlyModal(false))
            << what << ": the dialog is still open";
        EXPECT_EQ(c.named(), juce::String(c.typed)) << what;
        // Clears a dialog left open by a failed row, so that the following rows can still be
        // judged.
        if (dialog != nullptr && dialog->isCurrentlyModal(false))
            answerDialog(0);
    }
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.joinIntoString("\n");
}

TEST_F(Commands, SaveWritesThePresetIntoItsBankFile)
{
    startWith({makeBank("Default", {"One", "Two"})});
    // Changes the preset so that there is something to save. The assertion below proves it is
    // marked as modified, without which the later check would show nothing.
    application().setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(140.0));
    ASSERT_TRUE(currentPreset().isModified());
    Access::choose(*window, MenuId::save);
    EXPECT_FALSE(currentPreset().isModified());
    const auto stored = loadBank("Default");
    EXPECT_EQ(namesOf(stored), (std::vector<std::string>{"One", "Two"}));
    EXPECT_DOUBLE_EQ(numberOf(stored.getProgram(0).getMetadataValue(Metadata::PresetBPM)), 140.0);
    EXPECT_EQ(stored.getDefaultProgramIndex(), 0);
    // An ordinary save must pass in silence, with neither a message nor a question logged.
    EXPECT_TRUE(dialogs.log.isEmpty());
}

// A Save that had to keep an unreadable bank file aside used to tell it in a box titled "Error", without a
// word of the preset, which was saved. The box is a warning now and says both.
TEST_F(SaveNoticeFaults, ASaveThatKeptAnUnreadableFileAsideSaysThePresetWasSaved)
{
    startWith({makeBank("Default", {"One", "Two"})});
    const std::string path = bankFile("Default").string();
    // Damages the file after the application has loaded it. The live bank is still whole, and only
    // the save comes upon the unreadable text.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "not json";
    application().setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(140.0));
    window->savePreset();
    EXPECT_EQ(dialogs.log.joinIntoString("; ").toStdString(), "message Warning");
    ASSERT_EQ(dialogs.messages.size(), 1);
    // The reason in the brackets is left unchecked; just the text before and after it is fixed.
    EXPECT_TRUE(dialogs.messages[0].startsWith("The preset was saved.\n\nThe bank file " + path +
                                               " could not be read ("))
        << dialogs.messages[0];
    EXPECT_TRUE(dialogs.messages[0].endsWith("; it was kept as " + path + ".unreadable."))
        << dialogs.messages[0];
    // The damaged file's bytes survive under the longer name, and the new file holds the whole
    // live bank, "Two" included, although only "One" was being saved.
    EXPECT_EQ(contentOf(path + ".unreadable"), "not json");
    const auto stored = loadBank("Default");
    EXPECT_EQ(namesOf(stored), (std::vector<std::string>{"One", "Two"}));
    EXPECT_DOUBLE_EQ(numberOf(stored.getProgram(0).getMetadataValue(Metadata::PresetBPM)), 140.0);
}

TEST_F(Commands, SavedTemporaryPresetIsNoLongerTemporary)
{
    startWith({makeBank("Default", {"One"})});
    // A preset that no bank file holds yet. Saving it must clear its temporary mark and also add
    // it to the file behind "One".
    Pyravin::Program restored = Pyravin::Program::buildFromPrototype("Restored", currentPreset());
    currentBank().addProgram(restored, true);
    currentPreset().setTemporary(true);
    currentPreset().markAsModified();
    window->savePreset();
    EXPECT_FALSE(currentPreset().isTemporary());
    EXPECT_EQ(namesOf(loadBank("Default")), (std::vector<std::string>{"One", "Restored"}));
}

TEST_F(Commands, AFailedWriteLeavesTheFileAndTheLiveBanksAlone)
{
    startWith({makeBank("Default", {"One", "Two"}), makeBank("Other", {"X"})});
    const std::string before = contentOf(bankFile("Default"));
    const std::string otherBefore = contentOf(bankFile("Other"));
    application().setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(99.0));
    {
        // Writes fail for as long as this object lives. The braces end it before the checks, so
        // nothing after the block is affected.
        FailingWrites failing;
        window->savePreset();
    }
    // The message joins three parts: the write error, what was being done, and the folder
    // concerned. Comparing the full text also fixes the blank lines between them.
    EXPECT_EQ(dialogs.messages,
              juce::StringArray(
                  "Error writing file: File too large\n\nError while saving the preset.\nThe bank folder" +
                  folderTail + banksPath()));
    // The preset must stay marked as modified, or the user could not tell that the change is still
    // unsaved.
    EXPECT_TRUE(currentPreset().isModified());
    EXPECT_EQ(contentOf(bankFile("Default")), before);

    // New preset, new bank and save into bank fail the same way: files and live banks unchanged.
    dialogs.messages.clear();
    {
        // Three commands fail in a row and leave one message each, in the order of the calls, so
        // index 1 below is the one from creating the bank.
        FailingWrites failing;
        window->addPreset();
        answerDialog(1, "PresetName", "Fresh");
        window->addBank();
        answerDialog(1, "BankName", "Fresh Bank");
        window->savePresetIntoBank(banks().getProgramBankIndex("Other"));
        answerDialog(1, "PresetName", "Into Other");
    }
    EXPECT_EQ(dialogs.messages.size(), 3);
    EXPECT_TRUE(dialogs.messages[1].contains("\n\nError while saving the bank.\n"));
    EXPECT_EQ(contentOf(bankFile("Default")), before);
    EXPECT_EQ(contentOf(bankFile("Other")), otherBefore);
    EXPECT_FALSE(std::filesystem::exists(bankFile("Fresh Bank")));
    // A failed command must also undo or withhold its change in memory: still two banks, two
    // presets in the current one and one in "Other".
    EXPECT_EQ(banks().size(), 2);
    EXPECT_EQ(currentBank().size(), 2);
    EXPECT_EQ(banks().getProgramBank(banks().getProgramBankIndex("Other")).size(), 1);
    // No temporary file stays behind.
    int files = 0;
    // Exactly the two bank files may be left. A temporary file from a failed write would make it
    // three.
    for (const auto& entry : std::filesystem::directory_iterator(PyravinTest::banksFolder()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2);
}

TEST_F(Commands, NewPreset)
{
    startWith({makeBank("Default", {"One", "Two"})});
    // An unsaved change on "One". The new preset is expected to take it along, while "One" returns
    // to its stored 120.
    application().setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(101.0));

    // Empty and blank names: the error, then the dialog again with "New Preset".
    for (const char* name : {"", "   "})
    {
        dialogs.messages.clear();
        window->addPreset();
        answerDialog(1, "PresetName", name);
        EXPECT_EQ(dialogs.messages, juce::StringArray("Preset name cannot be empty."));
        // After a refusal the dialog opens again with the suggested name, not with the text just
        // refused.
        EXPECT_EQ(shownText("PresetName"), "New Preset");
    }
    // Closes the dialog that the last refusal opened again.
    answerDialog(0);

    // A free name with blanks around it.
    window->addPreset();
    answerDialog(1, "PresetName", "  Fresh  ");
    EXPECT_TRUE(currentPreset().getName().equals("Fresh"));
    // The new preset goes to the end of the bank and becomes current, with an empty undo history.
    EXPECT_EQ(currentBank().getDefaultProgramIndex(), 2);
    EXPECT_FALSE(application().getUndoRedoHandler().canUndo());
    // The change has moved with the new preset: the live "One" is back at 120, and 101 is stored
    // only under "Fresh".
    EXPECT_DOUBLE_EQ(numberOf(currentBank().getProgram(0).getMetadataValue(Metadata::PresetBPM)), 120.0);
    const auto stored = loadBank("Default");
    EXPECT_EQ(namesOf(stored), (std::vector<std::string>{"One", "Two", "Fresh"}));
    EXPECT_DOUBLE_EQ(numberOf(stored.getProgram(2).getMetadataValue(Metadata::PresetBPM)), 101.0);
    // The file's own default stays at the first preset, although the live bank now has index 2
    // current.
    EXPECT_EQ(stored.getDefaultProgramIndex(), 0);

    // An existing name in other letters: "No" asks again, "Yes" replaces it in its place.
    dialogs.messages.clear();
    // Scripts the reply to the overwrite question, which comes after the name dialog: 0 stands for
    // "No" and 1 for "Yes". After "No" the name dialog is open again, so the second answer needs
    // no new addPreset().
    dialogs.boxAnswers = {0};
    window->addPreset();
    answerDialog(1, "PresetName", "two");
    EXPECT_EQ(dialogs.messages,
              juce::StringArray("A Preset named 'two' already exists in the current bank, do "
                                "you wish to overwrite it?"));
    EXPECT_EQ(shownText("PresetName"), "New Preset");
    dialogs.boxAnswers = {1};
    answerDialog(1, "PresetName", "two");
    // Names are matched without regard to case, so "two" replaces "Two" at index 1 and takes over
    // the letters as typed.
    EXPECT_EQ(namesOf(currentBank()), (std::vector<std::string>{"One", "two", "Fresh"}));
    EXPECT_EQ(currentBank().getDefaultProgramIndex(), 1);
    EXPECT_EQ(namesOf(loadBank("Default")), (std::vector<std::string>{"One", "two", "Fresh"}));
}

TEST_F(Commands, ANameAnotherInstanceStoredIsRefused)
{
    startWith({makeBank("Default", {"One"})});
    // Rewrites the file after the start, so "Theirs" is on disk but unknown to the live bank. The
    // name has to be checked against both.
    PyravinTest::writeBankFile(makeBank("Default", {"One", "Theirs"}));
    const std::string before = contentOf(bankFile("Default"));
    window->addPreset();
    answerDialog(1, "PresetName", "THEIRS");
    // Refused outright and not offered for overwriting. "THEIRS" matches the stored "Theirs" in
    // spite of its letters.
    EXPECT_EQ(dialogs.messages,
              juce::StringArray("A preset named 'THEIRS' has already been stored by another "
                                "instance, please choose another name."));
    EXPECT_EQ(contentOf(bankFile("Default")), before);
    EXPECT_EQ(currentBank().size(), 1);

    // Rename refuses it too, whether or not the file holds the renamed preset.
    dialogs.messages.clear();
    window->renamePreset();
    answerDialog(1, "PresetName", "theirs");
    EXPECT_EQ(dialogs.messages.size(), 1);
    // The renamed preset keeps its name in memory as well, not just in the file.
    EXPECT_TRUE(currentPreset().getName().equals("One"));
    EXPECT_EQ(contentOf(bankFile("Default")), before);
}

TEST_F(Commands, SecondApplicationOnTheSameFolderKeepsItsPreset)
{
    startWith({makeBank("Default", {"One"})});
    // Another instance of the program, started on the same banks folder, stores a preset.
    auto other = std::make_unique<KavaroPluginFilter>(std::make_unique<KavaroAudioApplication>(true));
    std::unique_ptr<KavaroAudioApplicationEditor> otherWindow(
        static_cast<KavaroAudioApplicationEditor*>(other->createEditorIfNeeded()));
    otherWindow->addPreset();
    {
        // The fixture's answerDialog() serves the fixture's own window, so this dialog is filled
        // in and closed by hand. The result is delivered through a message, hence the dispatch.
        auto* dialog = otherWindow->getAlertWindow();
        dialog->getTextEditor("PresetName")->setText("From B", false);
        dialog->exitModalState(1);
        PyravinTest::dispatchPendingMessages();
    }
    // Window first, then its processor, the order JUCE requires.
    otherWindow.reset();
    other.reset();
    EXPECT_EQ(namesOf(loadBank("Default")), (std::vector<std::string>{"One", "From B"}));

    window->addPreset();
    answerDialog(1, "PresetName", "From A");
    // Saving adds to what the file holds now: "From B" stays, though the first application never
    // loaded it. The live bank takes in just its own new preset, so the two lists differ on
    // purpose.
    EXPECT_EQ(namesOf(loadBank("Default")), (std::vector<std::string>{"One", "From B", "From A"}));
    EXPECT_EQ(namesOf(currentBank()), (std::vector<std::string>{"One", "From A"}));
}

TEST_F(Commands, RenamePreset)
{
    startWith({makeBank("Default", {"Alpha", "Bravo", "Charlie"})});
    application().setCurrentProgram(2, true);

    // Only the letter case changes: nothing happens, no file is written.
    const auto before = std::filesystem::last_write_time(bankFile("Default"));
    const std::string content = contentOf(bankFile("Default"));
    window->renamePreset();
    EXPECT_EQ(shownText("PresetName"), "Charlie");
    answerDialog(1, "PresetName", "CHARLIE");
    EXPECT_TRUE(currentPreset().getName().equals("Charlie"));
    EXPECT_EQ(contentOf(bankFile("Default")), content);
    EXPECT_EQ(std::filesystem::last_write_time(bankFile("Default")), before);

    // Into the name of another preset, "Yes": that one goes, the renamed one stays current.
    dialogs.boxAnswers = {1};
    application().setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(111.0));
    window->renamePreset();
    // The blanks are trimmed, and "alpha" then matches the existing "Alpha". That preset, at index
    // 0, is removed and the renamed "Charlie" moves from index 2 to 1, where it stays current.
    answerDialog(1, "PresetName", " alpha ");
    EXPECT_EQ(namesOf(currentBank()), (std::vector<std::string>{"Bravo", "alpha"}));
    EXPECT_EQ(currentBank().getDefaultProgramIndex(), 1);
    EXPECT_TRUE(currentPreset().isModified()) << "renaming keeps unsaved changes";
    EXPECT_EQ(namesOf(loadBank("Default")), (std::vector<std::string>{"Bravo", "alpha"}));
    EXPECT_EQ(Access::presetSelector(*window).getText(), "alpha");
}

TEST_F(Commands, DeletePreset)
{
    startWith({makeBank("Default", {"Alpha", "Bravo", "Charlie"})});
    // Deleting the current preset at index 0 keeps the index, so the one that followed it,
    // "Bravo", becomes current.
    window->removePreset();
    answerDialog(1);
    EXPECT_EQ(namesOf(currentBank()), (std::vector<std::string>{"Bravo", "Charlie"}));
    EXPECT_EQ(currentBank().getDefaultProgramIndex(), 0);
    EXPECT_EQ(namesOf(loadBank("Default")), (std::vector<std::string>{"Bravo", "Charlie"}));

    application().setCurrentProgram(1, true);
    window->removePreset();
    // Declining must leave the bank as it was. The command then has to be given again, because the
    // dialog is closed.
    answerDialog(0);
    EXPECT_EQ(currentBank().size(), 2);
    window->removePreset();
    answerDialog(1);
    EXPECT_EQ(namesOf(currentBank()), (std::vector<std::string>{"Bravo"}));
    // The last preset of a bank cannot go.
    window->removePreset();
    // With one preset left the command opens no dialog at all. An earlier dialog may still be
    // held, so what counts is whether one is modal.
    EXPECT_EQ(window->getAlertWindow() != nullptr && window->getAlertWindow()->isCurrentlyModal(false),
              false);
}

TEST_F(Commands, NewBank)
{
    startWith({makeBank("Default", {"One", "Two"})});
    application().setCurrentProgram(1, true);
    // An unsaved tempo on "Two", which the new bank has to receive with its copy of that preset.
    application().setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(150.0));
    struct Case
    {
        const char* typed;
        const char* error;
    };
    // "default" is refused because names are compared without regard to case. The last two rows
    // keep a typed name from being read as a path that leads out of the banks folder.
    const Case refused[] = {{"", "Bank name cannot be empty."},
                            {"  ", "Bank name cannot be empty."},
                            {"default",
                             "A Bank named 'default' already exists, please remove it and try again or "
                             "choose another name."},
                            {"../x", "A bank name cannot start with \".\"."},
                            {"a/b", "A bank name cannot contain \"/\" or \"\\\"."}};
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.typed);
        dialogs.messages.clear();
        window->addBank();
        answerDialog(1, "BankName", c.typed);
        EXPECT_EQ(dialogs.messages, juce::StringArray(c.error));
        // Each refusal opens the dialog again with the suggested name, so every round has to close
        // it before the next one starts.
        EXPECT_EQ(shownText("BankName"), "My Bank");
        answerDialog(0);
    }
    // This is where "../x" would have ended up if it had been joined to the banks folder as it
    // stands.
    EXPECT_FALSE(std::filesystem::exists(PyravinTest::banksFolder().parent_path() / "x.bank"));

    // A file of the name in the folder, not loaded: the exists error, never an overwrite.
    std::ofstream(bankFile("Stray")) << "not mine";
    dialogs.messages.clear();
    window->addBank();
    answerDialog(1, "BankName", "Stray");
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(contentOf(bankFile("Stray")), "not mine");
    answerDialog(0);

    window->addBank();
    answerDialog(1, "BankName", " Live ");
    ASSERT_EQ(banks().size(), 2);
    EXPECT_EQ(banks().getDefaultProgramBankIndex(), 1);
    EXPECT_TRUE(currentBank().getName().equals("Live"));
    // A new bank starts with one preset, a copy of the current one with its unsaved tempo. It is
    // written at once, so it does not count as modified and there is nothing to undo.
    EXPECT_EQ(namesOf(currentBank()), (std::vector<std::string>{"Two"}));
    EXPECT_FALSE(currentPreset().isModified());
    EXPECT_FALSE(application().getUndoRedoHandler().canUndo());
    const auto stored = loadBank("Live");
    EXPECT_EQ(namesOf(stored), (std::vector<std::string>{"Two"}));
    EXPECT_DOUBLE_EQ(numberOf(stored.getProgram(0).getMetadataValue(Metadata::PresetBPM)), 150.0);
}

TEST_F(Commands, RenameAndDeleteBank)
{
    startWith({makeBank("Default", {"One"}), makeBank("Mine", {"A", "B"})});
    // "B" is made current with an unsaved tempo, so the rename can be checked for keeping the
    // selection and the change.
    application().setCurrentProgram(banks().getProgramBankIndex("Mine"), 1, true);
    application().setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(88.0));
    // Another instance stored a preset in the bank's file meanwhile.
    PyravinTest::writeBankFile(makeBank("Mine", {"A", "B", "Theirs"}));

    window->renameBank();
    EXPECT_EQ(shownText("BankName"), "Mine");
    // A new name that differs only in its letters' case changes nothing: bank and file keep
    // "Mine".
    answerDialog(1, "BankName", "MINE");
    EXPECT_TRUE(currentBank().getName().equals("Mine"));
    EXPECT_TRUE(std::filesystem::exists(bankFile("Mine")));

    window->renameBank();
    answerDialog(1, "BankName", "Renamed");
    EXPECT_FALSE(std::filesystem::exists(bankFile("Mine")));
    const auto stored = loadBank("Renamed");
    // The rename carries over what the file holds, so the preset stored by the other instance
    // arrives in the new file and in the live bank as well.
    EXPECT_EQ(namesOf(stored), (std::vector<std::string>{"A", "B", "Theirs"}));
    EXPECT_TRUE(currentBank().getName().equals("Renamed"));
    EXPECT_EQ(namesOf(currentBank()), (std::vector<std::string>{"A", "B", "Theirs"}));
    // Although the live bank has gained a preset, the current one is still "B" with its unsaved
    // 88, and it now reports the new bank's name.
    EXPECT_TRUE(currentPreset().getName().equals("B"));
    EXPECT_TRUE(currentPreset().isModified());
    EXPECT_DOUBLE_EQ(numberOf(application().getMetadataValue(Metadata::PresetBPM)), 88.0);
    EXPECT_TRUE(currentPreset().getBankName().equals("Renamed"));

    dialogs.messages.clear();
    window->renameBank();
    answerDialog(1, "BankName", "../x");
    EXPECT_EQ(dialogs.messages, juce::StringArray("A bank name cannot start with \".\"."));
    answerDialog(0);

    window->removeBank();
    // Declined first, to show that both bank and file survive until the question is accepted.
    answerDialog(0);
    EXPECT_EQ(banks().size(), 2);
    window->removeBank();
    answerDialog(1);
    EXPECT_EQ(banks().size(), 1);
    EXPECT_FALSE(std::filesystem::exists(bankFile("Renamed")));
    // With the current bank gone, the remaining one takes its place.
    EXPECT_TRUE(currentBank().getName().equals("Default"));
    // The last bank stays.
    window->removeBank();
    EXPECT_EQ(banks().size(), 1);
}

TEST_F(Commands, SaveIntoBank)
{
    startWith({makeBank("Default", {"One"}), makeBank("Target", {"T1", "T2"})});
    application().setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(122.0));
    // Looked up by name, since a bank's place in the list is not assumed.
    const int target = banks().getProgramBankIndex("Target");

    // The first try is answered with "No", which must lead back to the name dialog and not end the
    // command.
    dialogs.boxAnswers = {0};
    window->savePresetIntoBank(target);
    EXPECT_EQ(shownText("PresetName"), "One");
    answerDialog(1, "PresetName", "t2");
    EXPECT_EQ(dialogs.messages,
              juce::StringArray("A Preset named 't2' already exists in the selected bank, do you "
                                "wish to overwrite it?"));
    // The dialog suggests the preset's own name again, not the refused "t2".
    EXPECT_EQ(shownText("PresetName"), "One");

    // Answers the dialog that the "No" opened again, so savePresetIntoBank() is not called a
    // second time.
    answerDialog(1, "PresetName", "Kept");
    EXPECT_EQ(banks().getDefaultProgramBankIndex(), target);
    EXPECT_TRUE(currentPreset().getName().equals("Kept"));
    EXPECT_DOUBLE_EQ(numberOf(application().getMetadataValue(Metadata::PresetBPM)), 122.0);
    EXPECT_FALSE(application().getUndoRedoHandler().canUndo());
    // The change goes with the copy: "Kept" holds 122 in the target bank, while the source preset
    // is back at its stored 120 and unmodified.
    const auto& previous = banks().getProgramBank(banks().getProgramBankIndex("Default")).getProgram(0);
    EXPECT_FALSE(previous.isModified());
    EXPECT_DOUBLE_EQ(numberOf(previous.getMetadataValue(Metadata::PresetBPM)), 120.0);
    const auto stored = loadBank("Target");
    EXPECT_EQ(namesOf(stored), (std::vector<std::string>{"T1", "T2", "Kept"}));
    EXPECT_DOUBLE_EQ(numberOf(stored.getProgram(2).getMetadataValue(Metadata::PresetBPM)), 122.0);
    // The target's file keeps its first preset as default, although "Kept" at index 2 is the
    // current one in the live bank.
    EXPECT_EQ(stored.getDefaultProgramIndex(), 0);
}

TEST_F(Commands, DialogAnsweredAfterItsBankWentChangesNothing)
{
    startWith({makeBank("Default", {"One"}), makeBank("Gone", {"G"})});
    const int gone = banks().getProgramBankIndex("Gone");
    window->savePresetIntoBank(gone);
    // The bank disappears while the dialog that is to save into it is still open, so the index the
    // dialog was opened with no longer stands for that bank.
    banks().removeProgramBank(gone);
    answerDialog(1, "PresetName", "Lost");
    // The late answer must be dropped quietly: no bank is created or changed in its place, and no
    // error is shown.
    EXPECT_EQ(banks().size(), 1);
    EXPECT_EQ(currentBank().size(), 1);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}
