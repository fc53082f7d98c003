#include "engine/banks/BankStore.h"

#include "engine/application/PluginProperties.h"
#include "engine/banks/BankFileRewrite.h"
#include "pyravin_components/banks/BankFiles.h"

using Pyravin::File;
using Pyravin::Program;
using Pyravin::ProgramBank;
using Pyravin::String;

namespace
{
constexpr const char* presetSaveError = "Error while saving the preset.";
constexpr const char* presetRemoveError = "Error while removing the preset.";
constexpr const char* bankSaveError = "Error while saving the bank.";
constexpr const char* bankDeleteError = "Error while deleting the bank.";

BankStore::Result outcome(BankStore::Result::Outcome value, const String& message = String())
{
    return BankStore::Result{value, message};
}

/** A command that was done, with what the player is to know besides (an unreadable bank file kept aside on
    the way): then what was done comes first. */
BankStore::Result doneWith(const char* what, const String& notice)
{
    return outcome(BankStore::Result::done, notice.isEmpty() ? String() : String(what) + "\n\n" + notice);
}

/** The system's reason why the file removal just made failed (the removal gives no text of its own). */
Pyravin::Result removalFailure()
{
    return Pyravin::Result::getResultForErrno();
}

/** The reason a command that needs the banks folder to itself did not get it. */
Pyravin::Result folderNotLocked(const Pyravin::FileLock& lock)
{
    return Pyravin::Result(false, Pyravin::BankFiles::lockRefusal(lock), 0);
}

/** The bank's current preset, when it has one: what a rename of the bank keeps current. */
struct CurrentPreset
{
    explicit CurrentPreset(const ProgramBank& bank, const ProgramBank& fallback)
        : present(bank.getDefaultProgramIndex() >= 0 && bank.getDefaultProgramIndex() < bank.size()),
          copy(present ? bank.getDefaultProgram() : fallback.getPrototypeProgram()),
          modified(present && bank.getDefaultProgram().isModified())
    {
    }

    /** Makes the preset current in the bank again: in its place when the bank holds its name, else added. */
    void restoreInto(ProgramBank& bank) const
    {
        if (!present)
            return;
        const int position = bank.getProgramIndex(copy.getName());
        if (position < 0)
        {
            bank.addProgram(copy, true);
            if (modified)
                bank.getDefaultProgram().markAsModified();
        }
        else
        {
            bank.getProgram(position).copySettingsFrom(copy);
            bank.setDefaultProgramIndex(position);
        }
    }

    bool present;
    Program copy;
    bool modified;
};
} // namespace

BankStore::BankStore(Pyravin::AudioApplication& app, const File& folder)
    : application(app), banksFolder(folder)
{
}

bool BankStore::hasUsableCurrentPreset() const
{
    const auto& list = banks();
    const int bank = list.getDefaultProgramBankIndex();
    if (bank < 0 || bank >= list.size())
        return false;
    const auto& current = list.getProgramBank(bank);
    const int preset = current.getDefaultProgramIndex();
    return preset >= 0 && preset < current.size();
}

int BankStore::indexOf(const ProgramBank* bank) const
{
    for (int i = 0; i < banks().size(); ++i)
        if (&banks().getProgramBank(i) == bank)
            return i;
    return -1;
}

int BankStore::indexOf(const ProgramBank& bank, const Program* preset)
{
    return bank.indexOfProgram(preset);
}

String BankStore::presetNameStoredElsewhere(const String& name)
{
    return String("A preset named '") + name +
           "' has already been stored by another instance, please choose another name.";
}

bool BankStore::isPermissionRefusal(const String& reason)
{
    return Pyravin::Result::isPermissionRefusal(reason);
}

BankStore::Result BankStore::failure(const char* what, const Pyravin::Result& reason) const
{
    // The permissions are one cause among others (a full disk, a bad file name, a file in the folder's
    // place): the system's reason comes first, and the permissions are asked about only when they are it.
    const char* folderLine = isPermissionRefusal(reason.message)
                                 ? "\nPlease check your user permissions for the bank folder:\n\n"
                                 : "\nThe bank folder:\n\n";
    return outcome(Result::failed, reason.message + "\n\n" + what + folderLine + banksFolder.getFullPath());
}

//======================================================================================================================
// Presets.

BankStore::Result BankStore::savePreset()
{
    if (!hasUsableCurrentPreset())
        return outcome(Result::nothingToDo);
    ProgramBank& live = banks().getDefaultProgramBank();
    const Program copy = live.getDefaultProgram();
    if (copy.isReadOnly())
        return outcome(Result::nothingToDo);

    BankFileRewrite rewrite(application, live, banksFolder);
    const int position = rewrite.workCopy.getProgramIndex(copy.getName());
    if (position < 0)
        rewrite.workCopy.addProgram(copy, false);
    else
        rewrite.workCopy.getProgram(position).copySettingsFrom(copy);
    if (const Pyravin::Result written = rewrite.write(); !written.success)
        return failure(presetSaveError, written);

    Program& current = banks().getDefaultProgramBank().getDefaultProgram();
    current.setCurrentParametersAsDefaultValue();
    // Stored in its bank's file now, the preset is no longer one that leaving would discard.
    current.setTemporary(false);
    return doneWith("The preset was saved.", rewrite.notice);
}

std::optional<Program> BankStore::addToFile(ProgramBank& live, const String& name, const Program& source,
                                            Result& refusal, String& notice)
{
    // Taken before the rewrite, which may bring the live bank to the current version.
    const bool taken = live.containsProgram(name);
    const Program copy = source;
    BankFileRewrite rewrite(application, live, banksFolder);
    Program created = Program::buildFromPrototype(name, copy);
    if (!taken && rewrite.workCopy.containsProgram(name))
    {
        refusal = outcome(Result::nameStoredElsewhere, presetNameStoredElsewhere(name));
        return std::nullopt;
    }
    rewrite.workCopy.addProgram(created, false);
    if (const Pyravin::Result written = rewrite.write(); !written.success)
    {
        refusal = failure(presetSaveError, written);
        return std::nullopt;
    }
    notice = rewrite.notice;
    return created;
}

BankStore::Result BankStore::addPreset(const ProgramBank* bank, const String& name)
{
    // The command adds to the bank that was current when it was asked; gone, or no longer current, nothing
    // changes.
    if (!hasUsableCurrentPreset() || &banks().getDefaultProgramBank() != bank)
        return outcome(Result::nothingToDo);
    ProgramBank& live = banks().getDefaultProgramBank();
    Result refusal = outcome(Result::nothingToDo);
    String notice;
    const auto created = addToFile(live, name, live.getDefaultProgram(), refusal, notice);
    if (!created)
        return refusal;
    live.getDefaultProgram().resetParametersToDefaultValue(true);
    live.addProgram(*created, true);
    application.getUndoRedoHandler().resetHistory();
    return doneWith("The preset was created.", notice);
}

BankStore::Result BankStore::renamePreset(const ProgramBank* bank, const Program* preset, const String& name)
{
    const int bankIndex = indexOf(bank);
    if (bankIndex < 0 || indexOf(*bank, preset) < 0)
        return outcome(Result::nothingToDo);
    ProgramBank& live = banks().getProgramBank(bankIndex);
    const bool taken = live.containsProgram(name);
    const Program copy = *preset;
    BankFileRewrite rewrite(application, live, banksFolder);
    ProgramBank& work = rewrite.workCopy;
    // A name another instance has stored in the file since this one loaded the bank is refused, whether or
    // not the file holds the renamed preset.
    if (!taken && work.containsProgram(name))
        return outcome(Result::nameStoredElsewhere, presetNameStoredElsewhere(name));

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
    }
    if (position < 0)
        work.addProgram(Program::buildFromPrototype(name, copy), false);
    else
        work.getProgram(position).setName(name);
    if (const Pyravin::Result written = rewrite.write(); !written.success)
        return failure(presetSaveError, written);

    if (taken)
        for (int i = 0; i < live.size(); ++i)
            if (live.getProgramName(i).equalsIgnoreCase(name) && &live.getProgram(i) != preset)
            {
                live.removeProgram(i);
                break;
            }
    live.getProgram(indexOf(live, preset)).setName(name);
    return doneWith("The preset was renamed.", rewrite.notice);
}

BankStore::Result BankStore::removePreset(const ProgramBank* bank, const Program* preset, int start)
{
    // The preset must still sit where it was asked about, in the bank that is current.
    if (!hasUsableCurrentPreset() || &banks().getDefaultProgramBank() != bank ||
        indexOf(*bank, preset) != start || bank->size() < 2)
        return outcome(Result::nothingToDo);
    ProgramBank& live = banks().getDefaultProgramBank();
    const int next = start > 0 ? start - 1 : 1;
    BankFileRewrite rewrite(application, live, banksFolder);
    const int position = rewrite.fileCopy.getProgramIndex(preset->getName());
    if (position >= 0)
    {
        rewrite.workCopy.removeProgram(position);
        if (const Pyravin::Result written = rewrite.write(); !written.success)
            return failure(presetRemoveError, written);
    }
    application.setCurrentProgram(next, false);
    live.removeProgram(start);
    return doneWith("The preset was removed.", rewrite.notice);
}

BankStore::Result BankStore::savePresetIntoBank(const ProgramBank* target, const String& name)
{
    const int index = indexOf(target);
    if (index < 0 || !hasUsableCurrentPreset())
        return outcome(Result::nothingToDo);
    ProgramBank& live = banks().getProgramBank(index);
    Result refusal = outcome(Result::nothingToDo);
    String notice;
    const auto created =
        addToFile(live, name, banks().getDefaultProgramBank().getDefaultProgram(), refusal, notice);
    if (!created)
        return refusal;
    live.addProgram(*created, true);
    banks().getDefaultProgramBank().getDefaultProgram().resetParametersToDefaultValue(true);
    application.setCurrentBank(index);
    application.setCurrentProgram(live.getDefaultProgramIndex(), true);
    application.getUndoRedoHandler().resetHistory();
    return doneWith("The preset was saved.", notice);
}

//======================================================================================================================
// Banks.

BankStore::Result BankStore::checkNewBankName(const Pyravin::FileLock& folderLock, const String& name,
                                              File& file) const
{
    if (!folderLock.isHeld())
        return failure(bankSaveError, folderNotLocked(folderLock));
    const Pyravin::Result valid = Pyravin::BankFiles::checkName(name);
    if (!valid.success || !BankFileRewrite::fileOf(banksFolder, name, file))
        return outcome(Result::failed, valid.message);
    // A file of that name in the banks folder is another bank too, loaded or not: never overwritten.
    if (banks().containsProgramBank(name) || file.exists())
        return outcome(Result::failed,
                       String("A Bank named '") + name +
                           "' already exists, please remove it and try again or choose another "
                           "name.");
    return outcome(Result::done);
}

BankStore::Result BankStore::addBank(const ProgramBank* source, const String& name)
{
    // Held from the check that the name is free to the write, so that two instances never take one name.
    const Pyravin::FileLock folderLock = Pyravin::BankFiles::lockFolder(banksFolder);
    File file;
    if (const Result check = checkNewBankName(folderLock, name, file); !check.succeeded())
        return check;
    const int sourceIndex = indexOf(source);
    if (sourceIndex < 0 || source->size() == 0 || source->getDefaultProgramIndex() < 0 ||
        source->getDefaultProgramIndex() >= source->size())
        return outcome(Result::nothingToDo);
    ProgramBank& sourceBank = banks().getProgramBank(sourceIndex);
    const Program& current = sourceBank.getDefaultProgram();
    ProgramBank created(name, Program::buildFromPrototype(current.getName(), current),
                        sourceBank.getApplicationDescriptor());
    created.setFile(file);
    file.getParentDirectory().createDirectory();
    if (const Pyravin::Result written = BankFileRewrite::bankFiles().saveToFile(file, created);
        !written.success)
        return failure(bankSaveError, written);
    // A temporary preset moves into the new bank, and leaves its old one only now that it is stored.
    if (sourceBank.getDefaultProgram().isTemporary())
        sourceBank.removeDefaultProgram();
    banks().addProgramBank(created, true);
    banks().sortProgramBanksByName();
    application.getUndoRedoHandler().resetHistory();
    return outcome(Result::done);
}

BankStore::Result BankStore::renameBank(const ProgramBank* bank, const String& name)
{
    const int index = indexOf(bank);
    if (index < 0 || bank->isReadOnly() || name.equalsIgnoreCase(bank->getName()))
        return outcome(Result::nothingToDo);
    const Pyravin::FileLock folderLock = Pyravin::BankFiles::lockFolder(banksFolder);
    File newFile;
    if (const Result check = checkNewBankName(folderLock, name, newFile); !check.succeeded())
        return check;

    ProgramBank& live = banks().getProgramBank(index);
    // The bank's own file; a bank never stored has none to read or remove.
    const File oldFile = live.getFile();
    const bool oldFileUsable = !oldFile.isNull();
    // The bank as its file holds it (with what other instances stored there), under the new name; a file
    // that is not this program's bank is kept aside, and the bank in memory goes to the new file.
    ProgramBank reloaded(live);
    String notice;
    if (oldFileUsable && oldFile.exists())
    {
        const Pyravin::Result read = BankFileRewrite::bankFiles().loadOrKeepAside(oldFile, reloaded, notice);
        if (!read.success)
            return outcome(Result::failed, read.message);
    }
    if (!oldFileUsable || !oldFile.exists())
    {
        application.getCompatibilityHandler().updateProgramBankToLatestVersion(live);
        reloaded = live;
    }
    const CurrentPreset current(live, reloaded);

    ProgramBank work(reloaded);
    work.setName(name);
    application.getCompatibilityHandler().updateProgramBankToLatestVersion(work);
    Pyravin::Result written = BankFileRewrite::bankFiles().saveToFile(newFile, work);
    if (written.success && oldFileUsable && oldFile.exists() && !oldFile.remove().success)
        written = removalFailure();
    if (!written.success)
    {
        newFile.remove();
        return failure(bankSaveError, written);
    }

    live = reloaded;
    live.setName(name);
    live.setFile(newFile);
    current.restoreInto(live);
    banks().sortProgramBanksByName();
    return doneWith("The bank was renamed.", notice);
}

BankStore::Result BankStore::removeBank(const ProgramBank* bank)
{
    const int index = indexOf(bank);
    if (index < 0 || banks().size() < 2)
        return outcome(Result::nothingToDo);
    // Only the bank's own file: a bank never stored has none, and the file its name would give may hold
    // another bank.
    const File file = bank->getFile();
    const Pyravin::FileLock folderLock = Pyravin::BankFiles::lockFolder(banksFolder);
    if (!file.isNull() && !folderLock.isHeld())
        return failure(bankDeleteError, folderNotLocked(folderLock));
    // A file that is not this program's bank (any more) is kept aside instead of removed.
    String notice;
    if (!file.isNull() && file.exists())
    {
        ProgramBank stored(*bank);
        bool unreadable = false;
        if (const Pyravin::Result read =
                BankFileRewrite::bankFiles().loadOrKeepAside(file, stored, notice, &unreadable);
            read.failed() && unreadable)
            return failure(bankDeleteError, read);
    }
    if (!file.isNull() && file.exists() && notice.isEmpty() && !file.remove().success)
        return failure(bankDeleteError, removalFailure());
    if (index == banks().getDefaultProgramBankIndex())
        application.setCurrentBank(index > 0 ? index - 1 : 1);
    banks().removeProgramBank(index);
    return doneWith("The bank was deleted.", notice);
}

BankStore::Result BankStore::storeNewBank(const ProgramBank* bank)
{
    const int index = indexOf(bank);
    if (index < 0 || !bank->getFile().isNull())
        return outcome(Result::nothingToDo);
    // Held from the look at the name's file to the write, as a new bank's name is held.
    const Pyravin::FileLock folderLock = Pyravin::BankFiles::lockFolder(banksFolder);
    if (!folderLock.isHeld())
        return failure(bankSaveError, folderNotLocked(folderLock));
    File file;
    if (const Pyravin::Result named = Pyravin::BankFiles::getFile(banksFolder, bank->getName(), file);
        named.failed())
        return outcome(Result::failed, named.message);
    if (file.exists())
        return outcome(Result::nothingToDo);
    ProgramBank& live = banks().getProgramBank(index);
    application.getCompatibilityHandler().updateProgramBankToLatestVersion(live);
    if (const Pyravin::Result written = BankFileRewrite::bankFiles().saveToFile(file, live); !written.success)
        return failure(bankSaveError, written);
    live.setFile(file);
    return outcome(Result::done);
}

BankStore::Result BankStore::storeDownloadedPreset(Pyravin::ProgramBankAggregator& banks,
                                                   Pyravin::ProgramBackwardCompatibilityHandler& handler,
                                                   const File& banksFolder, const String& bankName,
                                                   const Program& preset)
{
    const auto failedFor = [](const Pyravin::Result& reason)
    { return outcome(Result::failed, reason.message); };
    // Held from reading the bank file to renaming its replacement, as the preset menu's commands hold it.
    const Pyravin::FileLock folderLock = Pyravin::BankFiles::lockFolder(banksFolder);
    if (!folderLock.isHeld())
        return failedFor(folderNotLocked(folderLock));
    Pyravin::JSONProgramBankPersistenceManager& persistence = BankFileRewrite::bankFiles();
    const int index = banks.getProgramBankIndex(bankName);

    if (index >= 0)
    {
        ProgramBank copy(banks.getProgramBank(index));
        // The file the bank was read from; a bank never stored goes to its name's file, when the name stays
        // one file inside the banks folder.
        File file = copy.getFile();
        if (file.isNull())
            if (const auto named = Pyravin::BankFiles::getFile(banksFolder, copy.getName(), file);
                named.failed())
                return failedFor(named);
        String notice;
        if (file.exists())
            if (const auto read = BankFileRewrite::bankFiles().loadOrKeepAside(file, copy, notice);
                read.failed())
                return failedFor(read);
        handler.updateProgramBankToLatestVersion(copy);
        if (copy.containsProgram(preset.getName()))
            return outcome(Result::nameStoredElsewhere);
        copy.addProgram(preset, false);
        if (const auto saved = persistence.saveToFile(file, copy); saved.failed())
            return failedFor(saved);
        banks.getProgramBank(index).addProgram(preset, true);
        banks.getProgramBank(index).setFile(file);
        return outcome(Result::done);
    }

    File file;
    if (const auto named = Pyravin::BankFiles::getFile(banksFolder, bankName, file); named.failed())
        return failedFor(named);
    if (banks.size() > 0)
    {
        auto& current = banks.getDefaultProgramBank();
        if (current.size() > 0 && current.getDefaultProgram().isTemporary())
            current.removeDefaultProgram();
    }
    const Pyravin::ApplicationDescriptor* descriptor =
        banks.size() > 0 ? banks.getDefaultProgramBank().getApplicationDescriptor()
                         : &PluginProperties::getInstance();
    ProgramBank bank(bankName, preset, descriptor);
    if (const auto saved = persistence.saveToFile(file, bank); saved.failed())
        return failedFor(saved);
    bank.setFile(file);
    banks.addProgramBank(bank, false);
    banks.sortProgramBanksByName();
    return outcome(Result::done);
}
