// The main window's preset selector: its menu of banks, presets and commands, the switch to another preset
// with its question about a temporary preset, Revert, Copy and Paste.

#include "graphics/KavaroAudioApplicationEditor.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_gui_basics/dialogs/PickedMenuItem.h"

namespace
{
using Pyravin::juce_ext::fromJuceString;
using Pyravin::juce_ext::toJuceString;
using Window = juce::Component::SafePointer<KavaroAudioApplicationEditor>;

/** An item whose command opens a name dialog: the dialog opens as the item is picked, so that its field gets
    every key typed straight after the click (the combo box would tell the pick only after them). */
juce::PopupMenu::Item nameDialogItem(int id, const juce::String& text, bool enabled, Window window,
                                     void (KavaroAudioApplicationEditor::*command)())
{
    juce::PopupMenu::Item item(text);
    item.itemID = id;
    item.isEnabled = enabled;
    // The menu item can outlive the window, so the command goes through the safe pointer and does
    // nothing once the window is gone.
    Pyravin::juce_ext::runWhenPicked(item,
                                     [window, command]
                                     {
                                         if (window != nullptr)
                                             (window.getComponent()->*command)();
                                     });
    return item;
}
} // namespace

// Works in two ways: with onlyShownName it corrects just the text, leaving the menu as it is;
// otherwise it rebuilds the whole menu, whose ticks and enabled items reflect the state at that
// moment. A pending change is left alone in both cases, so that the player's pick is not
// overwritten.
void KavaroAudioApplicationEditor::refreshPresetSelector(bool onlyShownName)
{
    if (presetSelector.isChangePending() || !hasUsableCurrentPreset())
        return;
    const Pyravin::ProgramBank& currentBank = banks().getDefaultProgramBank();
    const Pyravin::Program& currentPreset = currentBank.getDefaultProgram();
    if (onlyShownName)
    {
        presetSelector.setText(toJuceString(currentPreset.getName()), juce::dontSendNotification);
        return;
    }

    const bool bankReadOnly = currentBank.isReadOnly();
    const bool presetModified = currentPreset.isModified();
    const bool presetReadOnly = currentPreset.isReadOnly();
    const int currentBankIndex = banks().getDefaultProgramBankIndex();
    const int currentPresetIndex = currentBank.getDefaultProgramIndex();

    presetSelector.clear(juce::dontSendNotification);
    juce::PopupMenu* root = presetSelector.getRootMenu();
    root->addSectionHeader("Load");
    for (int i = 0; i < banks().size(); ++i)
    {
        const Pyravin::ProgramBank& bank = banks().getProgramBank(i);
        juce::PopupMenu presets;
        bool holdsCurrent = false;
        for (int j = 0; j < bank.size(); ++j)
        {
            const int id = MenuId::forPreset(i, j);
            // Presets beyond what the identifiers can address are left out rather than given another's id.
            if (id == 0)
                break;
            const bool ticked = i == currentBankIndex && j == currentPresetIndex;
            // Once the current preset is found the flag stays set, so that the bank's entry in the
            // root menu is ticked as well.
            holdsCurrent = holdsCurrent || ticked;
            presets.addItem(id, toJuceString(bank.getProgramName(j)), true, ticked);
            // Starts a new column after each 20 presets: j = 19 gives 20 % 20 == 0, so 45 presets
            // fill columns of 20, 20 and 5.
            if ((j + 1) % 20 == 0)
                presets.addColumnBreak();
        }
        // A bank whose first preset has no identifier ends the list before its sub-menu is added.
        // An empty bank within the range still gets its entry.
        if (MenuId::forPreset(i, 0) == 0)
            break;
        root->addSubMenu(toJuceString(bank.getName()), presets, true, nullptr, holdsCurrent, 0);
    }
    root->addSeparator();
    root->addSectionHeader("Edit");

    juce::PopupMenu presetMenu;
    const Window window(this);
    presetMenu.addItem(nameDialogItem(MenuId::renamePreset, "Rename", !presetReadOnly, window,
                                      &KavaroAudioApplicationEditor::renamePreset));
    presetMenu.addItem(MenuId::revert, "Revert", presetModified);
    presetMenu.addItem(MenuId::save, "Save", !presetReadOnly && presetModified);
    juce::PopupMenu saveIntoBank;
    populateSaveIntoBankMenu(saveIntoBank);
    // The list ends with "New Bank..." in every case, so this entry stays enabled even when no
    // other bank can be written to.
    presetMenu.addSubMenu("Save into Bank", saveIntoBank, saveIntoBank.getNumItems() > 0);
    presetMenu.addItem(MenuId::deletePreset, "Delete", !presetReadOnly && currentBank.size() > 1);
    presetMenu.addSeparator();
    presetMenu.addItem(MenuId::copy, "Copy", true);
    presetMenu.addItem(MenuId::paste, "Paste", static_cast<bool>(Clipboard::program));
    root->addSubMenu("Current preset", presetMenu, true);

    juce::PopupMenu bankMenu;
    bankMenu.addItem(nameDialogItem(MenuId::renameBank, "Rename", !bankReadOnly, window,
                                    &KavaroAudioApplicationEditor::renameBank));
    bankMenu.addItem(MenuId::deleteBank, "Delete", !bankReadOnly && banks().size() > 1);
    root->addSubMenu("Current bank", bankMenu, true);

    root->addSeparator();
    root->addSectionHeader("Create");
    root->addItem(nameDialogItem(MenuId::newPreset, "New Preset", !bankReadOnly, window,
                                 &KavaroAudioApplicationEditor::addPreset));
    root->addItem(
        nameDialogItem(MenuId::newBank, "New Bank", true, window, &KavaroAudioApplicationEditor::addBank));

    // Comes last because the combo box can only select an identifier its menu already contains. No
    // notification is sent, as a rebuild must not act like a switch of presets.
    presetSelector.setSelectedId(MenuId::forPreset(currentBankIndex, currentPresetIndex),
                                 juce::dontSendNotification);
}

// Offers the writable banks other than the current one, which is recognised by its name, and then
// a new bank. Each bank's identifier is MenuId::saveIntoBank plus its position in the list, so
// skipped banks leave gaps and the others keep their numbers.
void KavaroAudioApplicationEditor::populateSaveIntoBankMenu(juce::PopupMenu& menu)
{
    const Pyravin::String& currentName = banks().getDefaultProgramBank().getName();
    juce::Component::SafePointer<KavaroAudioApplicationEditor> window(this);
    for (int i = 0; i < banks().size() && i < MenuId::newPreset; ++i)
    {
        const Pyravin::ProgramBank& bank = banks().getProgramBank(i);
        if (bank.isReadOnly() || bank.getName().equals(currentName))
            continue;
        juce::PopupMenu::Item item(toJuceString(bank.getName()));
        item.itemID = MenuId::saveIntoBank + i;
        item.action = [window, i]
        {
            if (window != nullptr)
                window->savePresetIntoBank(i);
        };
        menu.addItem(std::move(item));
    }
    menu.addSeparator();
    menu.addItem(nameDialogItem(MenuId::saveIntoNewBank, "New Bank...", true, window,
                                &KavaroAudioApplicationEditor::addBank));
}

void KavaroAudioApplicationEditor::copyPresetToClipboard()
{
    // The modules' settings go into the preset first, as before a save: the copy holds what plays.
    broadcastWindowMessage(Message::PresetClipboard);
    if (!hasUsableCurrentPreset())
        return;
    const Pyravin::Program& current = banks().getDefaultProgramBank().getDefaultProgram();
    // The first copy creates the clipboard's preset; later ones overwrite the settings of that
    // same object. It is filled from the current preset and does not point to it, so later edits
    // leave the copy unchanged.
    if (!Clipboard::program)
        Clipboard::program = new Pyravin::Program(current);
    else
        Clipboard::program->copySettingsFrom(current);
}

void KavaroAudioApplicationEditor::pastePreset()
{
    // Tested before the broadcast, so a paste with an empty clipboard has no effect on the modules
    // or the preset.
    if (!Clipboard::program || !hasUsableCurrentPreset())
        return;
    // The preset as it plays now is what undoing the paste brings back.
    broadcastWindowMessage(Message::PresetClipboard);
    application.setCurrentProgramSettings(*Clipboard::program);
}

void KavaroAudioApplicationEditor::revertPreset()
{
    if (!hasUsableCurrentPreset())
        return;
    Pyravin::ProgramBank& bank = banks().getDefaultProgramBank();
    // The reset acts on the preset in the bank; making the same index current again afterwards has
    // the application load the result. In the other order the load would still take the edited
    // values.
    bank.getDefaultProgram().resetParametersToDefaultValue(true);
    application.setCurrentProgram(bank.getDefaultProgramIndex(), true);
}

//======================================================================================================================
// Switching.

void KavaroAudioApplicationEditor::evaluateProgramIsTemporary(const Pyravin::Program& program,
                                                              std::function<void()> onProceed,
                                                              std::function<void()> onCancel)
{
    // A preset that is not temporary needs no question: onProceed then runs before this method
    // returns. Otherwise it runs only after a Yes, so callers must not rely on either timing.
    if (!program.isTemporary())
    {
        if (onProceed)
            onProceed();
        return;
    }
    askYesOrNo("Current preset is not saved and will be discarded, do you wish to continue?",
               std::move(onProceed), std::move(onCancel));
}

// Asks nothing: unsaved edits do not hold up a switch, and the cancel callback is never called.
// completeSwitch() then resets the preset being left.
void KavaroAudioApplicationEditor::evaluateProgramIsUnsaved(const Pyravin::Program&,
                                                            std::function<void()> onProceed,
                                                            std::function<void()>)
{
    if (onProceed)
        onProceed();
}

void KavaroAudioApplicationEditor::evaluateProgramOverwrite(const juce::String& name, int bankIndex,
                                                            bool isCurrentBank,
                                                            std::function<void()> onProceed,
                                                            std::function<void()> onCancel)
{
    // The index is checked before the bank is fetched, and one out of range counts as a free name.
    // isCurrentBank has no part in the search; it only chooses the wording of the question.
    const bool taken = bankIndex >= 0 && bankIndex < banks().size() &&
                       banks().getProgramBank(bankIndex).containsProgram(fromJuceString(name));
    if (!taken)
    {
        if (onProceed)
            onProceed();
        return;
    }
    askYesOrNo("A Preset named '" + name + "' already exists in the " +
                   (isCurrentBank ? "current" : "selected") + " bank, do you wish to overwrite it?",
               std::move(onProceed), std::move(onCancel));
}

// Works out the target and notes what is being left, then passes through the temporary and unsaved
// checks to completeSwitch(). As a question may come between, nothing is changed here. The two
// target arguments matter for the Menu entry only; Previous and Next compute their own preset
// within the current bank.
void KavaroAudioApplicationEditor::switchPreset(SwitchEntry entry, int targetBank, int targetPreset)
{
    if (!hasUsableCurrentPreset())
        return;
    Pyravin::ProgramBank& bank = banks().getDefaultProgramBank();
    Pyravin::Program& leaving = bank.getDefaultProgram();
    const int leavingIndex = bank.getDefaultProgramIndex();
    const int count = bank.size();
    // Both directions wrap around: with five presets, Previous from index 0 gives 4 and Next from
    // index 4 gives 0. In a bank with one preset both give 0, the preset already current.
    if (entry == SwitchEntry::Previous)
        targetPreset = leavingIndex > 0 ? leavingIndex - 1 : count - 1;
    else if (entry == SwitchEntry::Next)
        targetPreset = leavingIndex < count - 1 ? leavingIndex + 1 : 0;

    // What the answer refers to: the preset left is found again by identity when the question is answered, so
    // a question answered after the banks changed moves nothing that is not still there.
    const Pyravin::Program* leavingPreset = &leaving;
    // Held as a copy, since the preset it is read from may be gone by the time the question is
    // answered.
    const Pyravin::String leavingBankName = leaving.getBankName();
    juce::Component::SafePointer<KavaroAudioApplicationEditor> window(this);

    auto proceed = [window, entry, targetBank, targetPreset, leavingPreset, leavingIndex, leavingBankName]
    {
        if (window != nullptr)
            window->completeSwitch(entry, targetBank, targetPreset, leavingPreset, leavingIndex,
                                   leavingBankName);
    };
    std::function<void()> cancel;
    // Only a menu pick has already changed the name shown, so only there must a No bring back the
    // name of the preset that stays current.
    if (entry == SwitchEntry::Menu)
        cancel = [window]
        {
            if (window != nullptr)
                window->refreshPresetSelector(true);
        };

    evaluateProgramIsTemporary(
        leaving,
        [window, leavingPreset, proceed]
        {
            if (window != nullptr)
                window->evaluateProgramIsUnsaved(*leavingPreset, proceed, nullptr);
        },
        std::move(cancel));
}

void KavaroAudioApplicationEditor::completeSwitch(SwitchEntry entry, int targetBank, int targetPreset,
                                                  const Pyravin::Program* leavingPreset, int leavingIndex,
                                                  const Pyravin::String& leavingBankName)
{
    auto& list = banks();
    if (!hasUsableCurrentPreset())
        return;
    // The preset left must still be the current one: otherwise the switch no longer means what was asked.
    Pyravin::ProgramBank& current = list.getDefaultProgramBank();
    // Compares addresses without reading through leavingPreset, which may no longer exist. Only
    // after this match is it known to be the live current preset and used below.
    if (&current.getDefaultProgram() != leavingPreset || current.getDefaultProgramIndex() != leavingIndex)
        return;
    // Read before the load and kept, because it decides both how the preset is left and whether it
    // is removed afterwards.
    const bool temporary = leavingPreset->isTemporary();
    if (entry == SwitchEntry::Menu)
    {
        // The target is checked again because banks may have shrunk while the question was open; a
        // target that is gone ends the switch before anything is changed.
        if (targetBank < 0 || targetBank >= list.size() || targetPreset < 0 ||
            targetPreset >= list.getProgramBank(targetBank).size())
            return;
    }
    else if (targetPreset < 0 || targetPreset >= current.size())
        return;

    // A preset that stays in its bank is reset as revertPreset() does it, so its unsaved edits do
    // not remain. A temporary one is removed below instead.
    if (!temporary)
        current.getDefaultProgram().resetParametersToDefaultValue(true);

    // Taken before the load, while the bank being left is still the current one.
    const int leavingBankIndex = list.getDefaultProgramBankIndex();
    if (entry == SwitchEntry::Menu)
        // Bank and preset in one step: one load, of the chosen preset only.
        application.setCurrentProgram(targetBank, targetPreset, !temporary);
    else
        application.setCurrentProgram(targetPreset, false);

    // Removal waits until the target is loaded. Done earlier it would shift the positions: leaving
    // index 2 for index 5 of the same bank, the target would have moved to 4.
    if (temporary)
    {
        const int holder =
            entry == SwitchEntry::Menu ? list.getProgramBankIndex(leavingBankName) : leavingBankIndex;
        if (holder >= 0 && holder < list.size())
        {
            Pyravin::ProgramBank& owner = list.getProgramBank(holder);
            // Removes the preset only if the same object is still at its old index and is not the
            // current one. The last test covers a switch that ends where it began, such as Next in
            // a bank whose only preset is temporary: 0 leads to 0, and the preset stays.
            if (leavingIndex < owner.size() && &owner.getProgram(leavingIndex) == leavingPreset &&
                !(holder == list.getDefaultProgramBankIndex() &&
                  owner.getDefaultProgramIndex() == leavingIndex))
                owner.removeProgram(leavingIndex);
        }
    }
    // After a menu pick the selector already shows the chosen name; Previous and Next bypass it,
    // so its text is brought up to date here.
    if (entry != SwitchEntry::Menu)
        refreshPresetSelector(true);
}
