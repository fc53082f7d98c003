// The bank commands of the preset menu (New Bank, Rename, Delete) and Save into Bank. Each asks what it needs
// in a dialog and leaves the bank files and the live banks to the bank store, whose outcome it shows.

#include "graphics/KavaroAudioApplicationEditor.h"
#include "graphics/window/WindowDialogs.h"
#include "juce_ext/AudioApplication.h"

namespace
{
using Pyravin::juce_ext::toJuceString;
using Window = juce::Component::SafePointer<KavaroAudioApplicationEditor>;
using Dialog = juce::Component::SafePointer<juce::AlertWindow>;
} // namespace

// The restart callback runs the whole command again, so the preset check and the choice of source
// bank are made afresh, not carried over from the earlier attempt.
void KavaroAudioApplicationEditor::addBank()
{
    broadcastWindowMessage(Message::BankCreation);
    if (!hasUsableCurrentPreset())
        return;
    // Taken before the dialog opens: the source stays the bank that was current then, even if
    // another becomes current while the name is typed.
    const Pyravin::ProgramBank* source = &banks().getDefaultProgramBank();

    Window window(this);
    auto restart = [window]
    {
        if (window != nullptr)
            window->addBank();
    };
    askForName(
        WindowDialogs::makeNameDialog("Create new Bank", "Enter the new Bank name:", "BankName", "My Bank"),
        "BankName", "Bank name cannot be empty.", restart,
        [window, source, restart](const Pyravin::String& name, Dialog shown)
        { window->conclude(window->bankStore.addBank(source, name), name, shown, restart, false); });
}

void KavaroAudioApplicationEditor::renameBank()
{
    if (!hasUsableCurrentPreset())
        return;
    const Pyravin::ProgramBank* bank = &banks().getDefaultProgramBank();

    Window window(this);
    auto restart = [window]
    {
        if (window != nullptr)
            window->renameBank();
    };
    // The dialog starts with the present name, so a small correction needs no retyping.
    askForName(WindowDialogs::makeNameDialog("Edit bank name", "Enter the new bank name:", "BankName",
                                             toJuceString(bank->getName())),
               "BankName", "Bank name cannot be empty.", restart,
               [window, bank, restart](const Pyravin::String& name, Dialog shown)
               { window->conclude(window->bankStore.renameBank(bank, name), name, shown, restart, true); });
}

// Asks for confirmation instead of a name. A read-only bank or the last remaining one is left
// alone without a message.
void KavaroAudioApplicationEditor::removeBank()
{
    if (!hasUsableCurrentPreset())
        return;
    const Pyravin::ProgramBank* bank = &banks().getDefaultProgramBank();
    // The list always keeps a bank to be current.
    if (bank->isReadOnly() || banks().size() < 2)
        return;

    Window window(this);
    auto dialog = WindowDialogs::makeQuestion("Remove bank",
                                              "Are you sure to delete '" + toJuceString(bank->getName()) +
                                                  "'?\nCurrent settings will be discarded.",
                                              "Yes", "No");
    // Taken before the move, which leaves the owning pointer empty; the callback needs this one to
    // hide the question.
    Dialog shown(dialog.get());
    showDialog(std::move(dialog),
               [window, shown, bank](int result)
               {
                   shown->setVisible(false);
                   // Any result other than 1 only closes the question. The question is already
                   // hidden here, so conclude gets neither a name nor a dialog.
                   if (result == 1)
                       window->conclude(
                           window->bankStore.removeBank(bank), {}, nullptr,
                           [window] { window->removeBank(); }, false);
               });
}

// Stores the preset in the bank at bankIndex, which need not be the current one. An index outside
// 0 to size - 1 is ignored.
void KavaroAudioApplicationEditor::savePresetIntoBank(int bankIndex)
{
    broadcastWindowMessage(Message::PresetCreation);
    if (!hasUsableCurrentPreset() || bankIndex < 0 || bankIndex >= banks().size())
        return;
    // The bank itself is remembered, not its index, because positions may shift while the dialog
    // is open.
    const Pyravin::ProgramBank* target = &banks().getProgramBank(bankIndex);

    Window window(this);
    auto restart = [window, bankIndex]
    {
        if (window != nullptr)
            window->savePresetIntoBank(bankIndex);
    };
    // Kept as a separate step because it may run later, after the overwrite check; hence its own
    // test that the window still exists.
    auto store = [window, target, restart](const Pyravin::String& name, Dialog shown)
    {
        if (window != nullptr)
            window->conclude(window->bankStore.savePresetIntoBank(target, name), name, shown, restart, false);
    };
    askForName(WindowDialogs::makeNameDialog(
                   "Set preset name", "Enter the preset name:", "PresetName",
                   toJuceString(banks().getDefaultProgramBank().getDefaultProgram().getName())),
               "PresetName", "Preset name cannot be empty.", restart,
               [window, target, restart, store](const Pyravin::String& name, Dialog shown)
               {
                   // The position is looked up again for the overwrite check. A negative index
                   // means that the bank has left the list, and the order of the test below then
                   // keeps target from being dereferenced. In that case, or if the bank is
                   // read-only, the dialog closes and nothing is stored.
                   const int index = window->bankStore.indexOf(target);
                   if (index < 0 || target->isReadOnly())
                   {
                       shown->setVisible(false);
                       return;
                   }
                   // The save is not made here: it is passed on with its name and dialog bound,
                   // for the overwrite check to run.
                   window->evaluateProgramOverwrite(
                       toJuceString(name), index, false, [store, name, shown] { store(name, shown); },
                       restart);
               });
}
