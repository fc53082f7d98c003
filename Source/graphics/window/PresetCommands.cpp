// The preset commands of the preset menu: Save, New Preset, Rename and Delete. Each asks what it needs in a
// dialog and leaves the bank files and the live banks to the bank store, whose outcome it shows. Callbacks
// hand the store the bank and preset they were opened for, which it looks up again by identity.

#include "graphics/KavaroAudioApplicationEditor.h"
#include "graphics/window/WindowDialogs.h"
#include "juce_ext/AudioApplication.h"

namespace
{
using Pyravin::juce_ext::toJuceString;
using Window = juce::Component::SafePointer<KavaroAudioApplicationEditor>;
using Dialog = juce::Component::SafePointer<juce::AlertWindow>;
} // namespace

void KavaroAudioApplicationEditor::savePreset()
{
    // Sent before the store is called, so that the modules' settings are in the preset when it is
    // written.
    broadcastWindowMessage(Message::PresetSave);
    conclude(bankStore.savePreset(), {}, nullptr, nullptr, false);
}

void KavaroAudioApplicationEditor::addPreset()
{
    broadcastWindowMessage(Message::PresetCreation);
    Window window(this);
    // Runs after an error is closed or an overwrite is declined. It opens a fresh dialog, which
    // starts from the default name again and not from the one typed.
    auto restart = [window]
    {
        if (window != nullptr)
            window->addPreset();
    };
    askForName(WindowDialogs::makeNameDialog("Create preset", "Enter the new preset name:", "PresetName",
                                             "New Preset"),
               "PresetName", "Preset name cannot be empty.", restart,
               [window, restart](const Pyravin::String& name, Dialog shown)
               {
                   auto& self = *window;
                   // The current preset is looked up again because it may have changed while the
                   // dialog was open; without a usable one the dialog just closes.
                   if (!self.hasUsableCurrentPreset())
                   {
                       shown->setVisible(false);
                       return;
                   }
                   const Pyravin::ProgramBank* bank = &self.banks().getDefaultProgramBank();
                   // May run much later, after the overwrite question is answered, so the window
                   // is tested again. The bank travels as a pointer for the store to look up, not
                   // as an index that could shift.
                   auto write = [window, shown, bank, name, restart]
                   {
                       if (window != nullptr)
                           window->conclude(window->bankStore.addPreset(bank, name), name, shown, restart,
                                            true);
                   };
                   // A free name is written at once; a taken one is written only after a Yes, and
                   // a No leads back to the name dialog through restart.
                   self.evaluateProgramOverwrite(
                       toJuceString(name), self.banks().getDefaultProgramBankIndex(), true, write, restart);
               });
}

void KavaroAudioApplicationEditor::renamePreset()
{
    if (!hasUsableCurrentPreset())
        return;
    const Pyravin::ProgramBank* bank = &banks().getDefaultProgramBank();
    const Pyravin::Program* preset = &bank->getDefaultProgram();
    if (preset->isReadOnly())
        return;

    Window window(this);
    auto restart = [window]
    {
        if (window != nullptr)
            window->renamePreset();
    };
    auto rename = [window, bank, preset, restart](const Pyravin::String& name, Dialog shown)
    {
        if (window != nullptr)
            window->conclude(window->bankStore.renamePreset(bank, preset, name), name, shown, restart, true);
    };
    askForName(WindowDialogs::makeNameDialog("Edit preset name", "Enter the new preset name:", "PresetName",
                                             toJuceString(preset->getName())),
               "PresetName", "Preset name cannot be empty.", restart,
               [window, bank, preset, restart, rename](const Pyravin::String& name, Dialog shown)
               {
                   auto& self = *window;
                   const int bankIndex = self.bankStore.indexOf(bank);
                   // The order matters: bank and preset are first looked up by address, and only
                   // once both are found is the preset's name read. The name comparison ignores
                   // case, so changing "Lead" to "lead" counts as no change and closes the dialog.
                   if (bankIndex < 0 || BankStore::indexOf(*bank, preset) < 0 ||
                       name.equalsIgnoreCase(preset->getName()))
                   {
                       shown->setVisible(false);
                       return;
                   }
                   self.evaluateProgramOverwrite(
                       toJuceString(name), bankIndex, true, [rename, name, shown] { rename(name, shown); },
                       restart);
               });
}

void KavaroAudioApplicationEditor::removePreset()
{
    if (!hasUsableCurrentPreset())
        return;
    const Pyravin::ProgramBank* bank = &banks().getDefaultProgramBank();
    const Pyravin::Program* preset = &bank->getDefaultProgram();
    // A bank keeps at least one preset: with a size of 1 the command ends here, the same condition
    // that disables the Delete item in the menu.
    if (preset->isReadOnly() || bank->size() < 2)
        return;
    const int start = bank->getDefaultProgramIndex();

    Window window(this);
    auto dialog = WindowDialogs::makeQuestion(
        "Remove preset", "Are you sure to delete '" + toJuceString(preset->getName()) + "'?", "OK", "Cancel");
    Dialog shown(dialog.get());
    showDialog(std::move(dialog),
               [window, shown, bank, preset, start](int result)
               {
                   // Hidden for either answer before the store is called, which is why conclude()
                   // gets no dialog to close. After a failed removal, closing the error asks the
                   // question anew.
                   shown->setVisible(false);
                   if (result == 1)
                       window->conclude(
                           window->bankStore.removePreset(bank, preset, start), {}, nullptr,
                           [window] { window->removePreset(); }, false);
               });
}
