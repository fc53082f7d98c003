// The preset commands of the preset menu: New Preset, Rename and Delete, each behind its dialog, each
// changing the bank file first (read anew, changed as a copy, replaced whole) and the live bank only after
// that worked. Callbacks look the bank and preset they were opened for up again by identity and do nothing
// when either is gone.

#include "graphics/KavaroAudioApplicationEditor.h"
#include "graphics/window/BankFileRewrite.h"
#include "graphics/window/WindowDialogs.h"
#include "juce_ext/AudioApplication.h"

namespace
{
using Pyravin::juce_ext::toJuceString;
using WindowDialogs::findBank;
using WindowDialogs::findPreset;

const juce::String saveError =
    "Error while saving the preset.\nPlease check your user permissions for the bank "
    "folder:\n\n";
const juce::String removeError =
    "Error while removing the preset.\nPlease check your user permissions for the "
    "bank folder:\n\n";
} // namespace

void KavaroAudioApplicationEditor::addPreset()
{
    broadcastWindowMessage(Message::PresetCreation);
    juce::Component::SafePointer<KavaroAudioApplicationEditor> window(this);
    auto dialog = WindowDialogs::makeNameDialog("Create preset", "Enter the new preset name:", "PresetName",
                                                "New Preset");
    juce::Component::SafePointer<juce::AlertWindow> shown(dialog.get());
    showDialog(std::move(dialog),
               [window, shown](int result)
               {
                   auto& self = *window;
                   const auto entered =
                       self.takeEnteredName(result, *shown, "PresetName", "Preset name cannot be empty.",
                                            [window] { window->addPreset(); });
                   if (!entered)
                       return;
                   const Pyravin::String name = *entered;
                   if (!self.hasUsableCurrentPreset())
                   {
                       shown->setVisible(false);
                       return;
                   }
                   const Pyravin::ProgramBank* bank = &self.banks().getDefaultProgramBank();
                   auto write = [window, shown, bank, name]
                   {
                       if (window == nullptr)
                           return;
                       auto& self = *window;
                       // The command adds to the bank that was current when it was asked; gone, or no longer
                       // current, nothing changes.
                       if (!self.hasUsableCurrentPreset() || &self.banks().getDefaultProgramBank() != bank)
                       {
                           if (shown != nullptr)
                               shown->setVisible(false);
                           return;
                       }
                       Pyravin::ProgramBank& live = self.banks().getDefaultProgramBank();
                       const auto added =
                           BankFileRewrite::addPreset(self.application, live, name, live.getDefaultProgram());
                       if (added.outcome == BankFileRewrite::PresetAddition::nameUsedInFile)
                       {
                           self.showAlertErrorPresetNameAlreadyUsed(toJuceString(name));
                           if (shown != nullptr)
                               shown->setVisible(false);
                           return;
                       }
                       if (added.outcome == BankFileRewrite::PresetAddition::writeFailed)
                       {
                           self.showError(saveError + self.banksFolderPath(),
                                          [window] { window->addPreset(); });
                           return;
                       }
                       live.getDefaultProgram().resetParametersToDefaultValue(true);
                       live.addProgram(*added.created, true);
                       self.application.getUndoRedoHandler().resetHistory();
                       self.refreshPresetSelector(true);
                       if (shown != nullptr)
                           shown->setVisible(false);
                   };
                   self.evaluateProgramOverwrite(toJuceString(name),
                                                 self.banks().getDefaultProgramBankIndex(), true, write,
                                                 [window]
                                                 {
                                                     if (window != nullptr)
                                                         window->addPreset();
                                                 });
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

    juce::Component::SafePointer<KavaroAudioApplicationEditor> window(this);
    auto dialog = WindowDialogs::makeNameDialog(
        "Edit preset name", "Enter the new preset name:", "PresetName", toJuceString(preset->getName()));
    juce::Component::SafePointer<juce::AlertWindow> shown(dialog.get());
    showDialog(
        std::move(dialog),
        [window, shown, bank, preset](int result)
        {
            auto& self = *window;
            const auto entered =
                self.takeEnteredName(result, *shown, "PresetName", "Preset name cannot be empty.",
                                     [window] { window->renamePreset(); });
            if (!entered)
                return;
            const Pyravin::String name = *entered;
            const int bankIndex = findBank(self.banks(), bank);
            if (bankIndex < 0 || findPreset(*bank, preset) < 0 || name.equalsIgnoreCase(preset->getName()))
            {
                shown->setVisible(false);
                return;
            }
            auto write = [window, shown, bank, preset, name]
            {
                if (window == nullptr)
                    return;
                auto& self = *window;
                const int liveBankIndex = findBank(self.banks(), bank);
                if (liveBankIndex < 0 || findPreset(*bank, preset) < 0)
                {
                    if (shown != nullptr)
                        shown->setVisible(false);
                    return;
                }
                Pyravin::ProgramBank& live = self.banks().getProgramBank(liveBankIndex);
                const bool taken = live.containsProgram(name);
                const Pyravin::Program copy = *preset;
                BankFileRewrite rewrite(self.application, live);
                Pyravin::ProgramBank& work = rewrite.workCopy;
                // A name another instance has stored in the file since this one loaded the bank is refused,
                // whether or not the file holds the renamed preset.
                if (!taken && work.containsProgram(name))
                {
                    self.showAlertErrorPresetNameAlreadyUsed(toJuceString(name));
                    if (shown != nullptr)
                        shown->setVisible(false);
                    return;
                }
                int position = work.getProgramIndex(copy.getName());
                if (taken)
                {
                    // The preset that bears the new name goes, in the file and (after the write) in memory.
                    const int replaced = work.getProgramIndex(name);
                    if (replaced >= 0 && replaced != position)
                    {
                        work.removeProgram(replaced);
                        if (position > replaced)
                            --position;
                    }
                    work.setDefaultProgramIndex(0);
                }
                if (position < 0)
                    work.addProgram(Pyravin::Program::buildFromPrototype(name, copy), false);
                else
                    work.getProgram(position).setName(name);
                if (!rewrite.write())
                {
                    self.showError(saveError + self.banksFolderPath(), [window] { window->renamePreset(); });
                    return;
                }
                if (taken)
                    for (int i = 0; i < live.size(); ++i)
                        if (&live.getProgram(i) != preset &&
                            live.getProgram(i).getName().equalsIgnoreCase(name))
                        {
                            live.removeProgram(i);
                            break;
                        }
                live.getProgram(findPreset(live, preset)).setName(name);
                self.refreshPresetSelector(true);
                if (shown != nullptr)
                    shown->setVisible(false);
            };
            self.evaluateProgramOverwrite(toJuceString(name), bankIndex, true, write,
                                          [window]
                                          {
                                              if (window != nullptr)
                                                  window->renamePreset();
                                          });
        });
}

void KavaroAudioApplicationEditor::removePreset()
{
    if (!hasUsableCurrentPreset())
        return;
    const Pyravin::ProgramBank* bank = &banks().getDefaultProgramBank();
    const Pyravin::Program* preset = &bank->getDefaultProgram();
    if (preset->isReadOnly() || bank->size() < 2)
        return;
    const int start = bank->getDefaultProgramIndex();

    juce::Component::SafePointer<KavaroAudioApplicationEditor> window(this);
    auto dialog = WindowDialogs::makeQuestion(
        "Remove preset", "Are you sure to delete '" + toJuceString(preset->getName()) + "'?", "OK", "Cancel");
    juce::Component::SafePointer<juce::AlertWindow> shown(dialog.get());
    showDialog(std::move(dialog),
               [window, shown, bank, preset, start](int result)
               {
                   auto& self = *window;
                   shown->setVisible(false);
                   if (result != 1)
                       return;
                   // The preset must still sit where it was asked about, in the bank that is current.
                   if (!self.hasUsableCurrentPreset() || &self.banks().getDefaultProgramBank() != bank ||
                       findPreset(*bank, preset) != start || bank->size() < 2)
                       return;
                   Pyravin::ProgramBank& live = self.banks().getDefaultProgramBank();
                   const int next = start > 0 ? start - 1 : 1;
                   BankFileRewrite rewrite(self.application, live);
                   const int position = rewrite.fileCopy.getProgramIndex(preset->getName());
                   if (position >= 0)
                   {
                       rewrite.workCopy.setDefaultProgramIndex(position > 0 ? position - 1 : 1);
                       rewrite.workCopy.removeProgram(position);
                       if (!rewrite.write())
                       {
                           self.showError(removeError + self.banksFolderPath(),
                                          [window] { window->removePreset(); });
                           return;
                       }
                   }
                   self.application.setCurrentProgram(next, false);
                   live.removeProgram(start);
               });
}
