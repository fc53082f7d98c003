// The bank commands of the preset menu (New Bank, Rename, Delete) and Save into Bank. A new bank name must
// name one file directly inside the banks folder; a bank read from a file keeps working on that file whatever
// name it holds. Files are written whole beside the old ones and renamed over them, and the live banks change
// only after the files did. The list stays ordered by name.

#include "graphics/KavaroAudioApplicationEditor.h"
#include "graphics/window/BankFileRewrite.h"
#include "graphics/window/WindowDialogs.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_components/banks/BankFiles.h"
#include "pyravin_core/files/RegularFileReader.h"
#include "pyravin_core/json/JSONParser.h"

namespace
{
using Pyravin::juce_ext::toJuceString;
using WindowDialogs::findBank;

const juce::String bankSaveError =
    "Error while saving the bank.\nPlease check your user permissions for the bank "
    "folder:\n\n";
const juce::String bankDeleteError =
    "Error while deleting the bank.\nPlease check your user permissions for the "
    "bank folder:\n\n";
const juce::String presetSaveError =
    "Error while saving the preset.\nPlease check your user permissions for the "
    "bank folder:\n\n";

juce::String existsError(const Pyravin::String& name)
{
    return "A Bank named '" + toJuceString(name) +
           "' already exists, please remove it and try again or choose another name.";
}
} // namespace

bool KavaroAudioApplicationEditor::checkNewBankName(const Pyravin::String& name, Pyravin::File& file,
                                                    std::function<void()> restart)
{
    const Pyravin::Result valid = Pyravin::BankFiles::checkName(name);
    if (!valid.success || !BankFileRewrite::fileOf(name, file))
    {
        showError(toJuceString(valid.message), std::move(restart));
        return false;
    }
    // A file of that name in the banks folder is another bank too, loaded or not: never overwritten.
    if (banks().containsProgramBank(name) || file.exists())
    {
        showError(existsError(name), std::move(restart));
        return false;
    }
    return true;
}

void KavaroAudioApplicationEditor::addBank()
{
    broadcastWindowMessage(Message::BankCreation);
    if (!hasUsableCurrentPreset())
        return;
    const Pyravin::ProgramBank* captured = &banks().getDefaultProgramBank();

    juce::Component::SafePointer<KavaroAudioApplicationEditor> window(this);
    auto dialog =
        WindowDialogs::makeNameDialog("Create new Bank", "Enter the new Bank name:", "BankName", "My Bank");
    juce::Component::SafePointer<juce::AlertWindow> shown(dialog.get());
    showDialog(std::move(dialog),
               [window, shown, captured](int result)
               {
                   auto& self = *window;
                   auto restart = [window] { window->addBank(); };
                   const auto entered = self.takeEnteredName(result, *shown, "BankName",
                                                             "Bank name cannot be empty.", restart);
                   if (!entered)
                       return;
                   const Pyravin::String name = *entered;
                   Pyravin::File file;
                   if (!self.checkNewBankName(name, file, restart))
                       return;
                   const int capturedIndex = findBank(self.banks(), captured);
                   if (capturedIndex < 0 || captured->size() == 0 || captured->getDefaultProgramIndex() < 0 ||
                       captured->getDefaultProgramIndex() >= captured->size())
                   {
                       shown->setVisible(false);
                       return;
                   }
                   Pyravin::ProgramBank& source = self.banks().getProgramBank(capturedIndex);
                   const Pyravin::Program& current = source.getDefaultProgram();
                   Pyravin::ProgramBank created(
                       name, Pyravin::Program::buildFromPrototype(current.getName(), current),
                       source.getApplicationDescriptor());
                   created.setFile(file);
                   file.getParentDirectory().createDirectory();
                   if (!BankFileRewrite::writeBank(file, created))
                   {
                       self.showError(bankSaveError + self.banksFolderPath(), restart);
                       return;
                   }
                   // A temporary preset moves into the new bank, and leaves its old one only now that it is
                   // stored.
                   if (source.getDefaultProgram().isTemporary())
                       source.removeDefaultProgram();
                   self.banks().addProgramBank(created, true);
                   self.banks().sortProgramBanksByName();
                   self.application.getUndoRedoHandler().resetHistory();
                   shown->setVisible(false);
               });
}

void KavaroAudioApplicationEditor::renameBank()
{
    if (!hasUsableCurrentPreset())
        return;
    const Pyravin::ProgramBank* captured = &banks().getDefaultProgramBank();

    juce::Component::SafePointer<KavaroAudioApplicationEditor> window(this);
    auto dialog = WindowDialogs::makeNameDialog("Edit bank name", "Enter the new bank name:", "BankName",
                                                toJuceString(captured->getName()));
    juce::Component::SafePointer<juce::AlertWindow> shown(dialog.get());
    showDialog(std::move(dialog),
               [window, shown, captured](int result)
               {
                   auto& self = *window;
                   auto restart = [window] { window->renameBank(); };
                   const auto entered = self.takeEnteredName(result, *shown, "BankName",
                                                             "Bank name cannot be empty.", restart);
                   if (!entered)
                       return;
                   const Pyravin::String name = *entered;
                   const int index = findBank(self.banks(), captured);
                   if (index < 0 || captured->isReadOnly() || name.equalsIgnoreCase(captured->getName()))
                   {
                       shown->setVisible(false);
                       return;
                   }
                   Pyravin::File newFile;
                   if (!self.checkNewBankName(name, newFile, restart))
                       return;

                   Pyravin::ProgramBank& live = self.banks().getProgramBank(index);
                   // The bank's own file; a bank never stored has none to read or remove.
                   const Pyravin::File oldFile = live.getFile();
                   const bool oldFileUsable = !oldFile.isNull();
                   Pyravin::String text;
                   if (oldFileUsable && oldFile.exists())
                   {
                       const Pyravin::Result read = Pyravin::RegularFileReader::readText(
                           oldFile, Pyravin::BankFiles::maximumFileBytes, text);
                       if (!read.success)
                       {
                           self.showError(toJuceString(read.message), restart);
                           return;
                       }
                   }
                   else
                       self.application.getCompatibilityHandler().updateProgramBankToLatestVersion(live);

                   // The bank as its file holds it (with what other instances stored there), under the new
                   // name.
                   Pyravin::ProgramBank reloaded(live);
                   Pyravin::Variant json;
                   if (!text.isNullOrEmpty() && Pyravin::JSONParser::parse(text, json).success)
                       reloaded.fromJSON(json, nullptr);
                   const bool hasPreset =
                       live.getDefaultProgramIndex() >= 0 && live.getDefaultProgramIndex() < live.size();
                   const Pyravin::Program presetCopy =
                       hasPreset ? live.getDefaultProgram() : reloaded.getPrototypeProgram();
                   const bool presetWasModified = hasPreset && live.getDefaultProgram().isModified();

                   Pyravin::ProgramBank work(reloaded);
                   work.setName(name);
                   self.application.getCompatibilityHandler().updateProgramBankToLatestVersion(work);
                   work.setDefaultProgramIndex(0);
                   if (!BankFileRewrite::writeBank(newFile, work))
                   {
                       newFile.remove();
                       self.showError(bankSaveError + self.banksFolderPath(), restart);
                       return;
                   }
                   if (oldFileUsable && oldFile.exists() && !oldFile.remove().success)
                   {
                       newFile.remove();
                       self.showError(bankSaveError + self.banksFolderPath(), restart);
                       return;
                   }

                   live = reloaded;
                   live.setName(name);
                   live.setFile(newFile);
                   if (hasPreset)
                   {
                       const int position = live.getProgramIndex(presetCopy.getName());
                       if (position < 0)
                       {
                           live.addProgram(presetCopy, true);
                           if (presetWasModified)
                               live.getDefaultProgram().markAsModified();
                       }
                       else
                       {
                           live.getProgram(position).copySettingsFrom(presetCopy);
                           live.setDefaultProgramIndex(position);
                       }
                   }
                   self.banks().sortProgramBanksByName();
                   self.refreshPresetSelector(true);
                   shown->setVisible(false);
               });
}

void KavaroAudioApplicationEditor::removeBank()
{
    if (!hasUsableCurrentPreset())
        return;
    const Pyravin::ProgramBank* captured = &banks().getDefaultProgramBank();
    // The list always keeps a bank to be current.
    if (captured->isReadOnly() || banks().size() < 2)
        return;

    juce::Component::SafePointer<KavaroAudioApplicationEditor> window(this);
    auto dialog = WindowDialogs::makeQuestion("Remove bank",
                                              "Are you sure to delete '" + toJuceString(captured->getName()) +
                                                  "'?\nCurrent settings will be discarded.",
                                              "Yes", "No");
    juce::Component::SafePointer<juce::AlertWindow> shown(dialog.get());
    showDialog(std::move(dialog),
               [window, shown, captured](int result)
               {
                   auto& self = *window;
                   shown->setVisible(false);
                   if (result != 1)
                       return;
                   const int index = findBank(self.banks(), captured);
                   if (index < 0 || self.banks().size() < 2)
                       return;
                   // Only the bank's own file: a bank never stored has none, and the file its name would
                   // give may hold another bank.
                   const Pyravin::File file = captured->getFile();
                   if (!file.isNull() && !file.remove().success)
                   {
                       self.showError(bankDeleteError + self.banksFolderPath(),
                                      [window] { window->removeBank(); });
                       return;
                   }
                   if (index == self.banks().getDefaultProgramBankIndex())
                       self.application.setCurrentBank(index > 0 ? index - 1 : 1);
                   self.banks().removeProgramBank(index);
               });
}

void KavaroAudioApplicationEditor::savePresetIntoBank(int bankIndex)
{
    broadcastWindowMessage(Message::PresetCreation);
    if (!hasUsableCurrentPreset() || bankIndex < 0 || bankIndex >= banks().size())
        return;
    const Pyravin::ProgramBank* target = &banks().getProgramBank(bankIndex);

    juce::Component::SafePointer<KavaroAudioApplicationEditor> window(this);
    auto dialog = WindowDialogs::makeNameDialog(
        "Set preset name", "Enter the preset name:", "PresetName",
        toJuceString(banks().getDefaultProgramBank().getDefaultProgram().getName()));
    juce::Component::SafePointer<juce::AlertWindow> shown(dialog.get());
    showDialog(
        std::move(dialog),
        [window, shown, target, bankIndex](int result)
        {
            auto& self = *window;
            auto restart = [window, bankIndex]
            {
                if (window != nullptr)
                    window->savePresetIntoBank(bankIndex);
            };
            const auto entered =
                self.takeEnteredName(result, *shown, "PresetName", "Preset name cannot be empty.", restart);
            if (!entered)
                return;
            const Pyravin::String name = *entered;
            const int index = findBank(self.banks(), target);
            if (index < 0 || target->isReadOnly())
            {
                shown->setVisible(false);
                return;
            }
            auto store = [window, shown, target, name, restart]
            {
                if (window == nullptr)
                    return;
                auto& self = *window;
                const int index = findBank(self.banks(), target);
                if (index < 0 || !self.hasUsableCurrentPreset())
                {
                    if (shown != nullptr)
                        shown->setVisible(false);
                    return;
                }
                Pyravin::ProgramBank& live = self.banks().getProgramBank(index);
                const auto added = BankFileRewrite::addPreset(
                    self.application, live, name, self.banks().getDefaultProgramBank().getDefaultProgram());
                if (added.outcome == BankFileRewrite::PresetAddition::nameUsedInFile)
                {
                    self.showAlertErrorPresetNameAlreadyUsed(toJuceString(name));
                    if (shown != nullptr)
                        shown->setVisible(false);
                    return;
                }
                if (added.outcome == BankFileRewrite::PresetAddition::writeFailed)
                {
                    self.showError(presetSaveError + self.banksFolderPath(), restart);
                    return;
                }
                live.addProgram(*added.created, true);
                self.banks().getDefaultProgramBank().getDefaultProgram().resetParametersToDefaultValue(true);
                self.application.setCurrentBank(index);
                self.application.setCurrentProgram(live.getDefaultProgramIndex(), true);
                self.application.getUndoRedoHandler().resetHistory();
                if (shown != nullptr)
                    shown->setVisible(false);
            };
            self.evaluateProgramOverwrite(toJuceString(name), index, false, store, restart);
        });
}
