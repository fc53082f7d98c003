/*
 * Carries one change of a bank file from read to write under the folder lock. The constructor
 * settles the path, loads the file and prepares workCopy; the caller edits workCopy and then calls
 * write. A refusal met during construction is kept in unusable, and write returns it without
 * touching the file.
 */
#include "engine/banks/BankFileRewrite.h"

#include "engine/application/PlayerFiles.h"
#include "pyravin_components/banks/BankFiles.h"
#include "pyravin_core/logging/ConsoleLogger.h"

#include <utility>

BankFileRewrite::BankFileRewrite(Pyravin::AudioApplication& application, Pyravin::ProgramBank& live,
                                 const Pyravin::File& banksFolder)
    : fileCopy(live), workCopy(live), folderLock(Pyravin::BankFiles::lockFolder(banksFolder)), liveBank(&live)
{
    if (!folderLock.isHeld())
    {
        unusable = Pyravin::Result(false, Pyravin::BankFiles::lockRefusal(folderLock), 0);
        Pyravin::ConsoleLogger::getInstance().print(Pyravin::WARN, unusable.message);
    }
    else if (live.getFile().isNull())
        unusable = Pyravin::BankFiles::getFile(banksFolder, live.getName(), file);
    else
        file = live.getFile();
    if (unusable.success && file.exists())
    {
        const Pyravin::Result read = bankFiles().loadOrKeepAside(file, fileCopy, notice);
        if (!read.success)
        {
            Pyravin::ConsoleLogger::getInstance().print(Pyravin::WARN, read.message);
            unusable = read;
        }
    }
    // Asked again instead of using else, because the load above may have moved an unreadable file
    // aside; the bank is then written anew from memory.
    if (unusable.success && !file.exists())
    {
        application.getCompatibilityHandler().updateProgramBankToLatestVersion(live);
        fileCopy = live;
        file.getParentDirectory().createDirectory();
        // A failed save is not kept in unusable: the copies are still prepared, and write tries
        // again and reports its own result.
        if (bankFiles().saveToFile(file, live).success)
            live.setFile(file);
    }

    workCopy = fileCopy;
    application.getCompatibilityHandler().updateProgramBankToLatestVersion(workCopy);
}

Pyravin::Result BankFileRewrite::write()
{
    if (!unusable.success)
        return unusable;
    const Pyravin::Result written = bankFiles().saveToFile(file, workCopy);
    // Only the file is set here; the caller applies its change to the live bank's presets after
    // seeing success.
    if (written.success)
        liveBank->setFile(file);
    return written;
}

bool BankFileRewrite::fileOf(const Pyravin::File& banksFolder, const Pyravin::String& bankName,
                             Pyravin::File& bankFile)
{
    return Pyravin::BankFiles::getFile(banksFolder, bankName, bankFile).success;
}

bool BankFileRewrite::fileOf(const Pyravin::File& banksFolder, const Pyravin::ProgramBank& bank,
                             Pyravin::File& bankFile)
{
    if (!bank.getFile().isNull())
    {
        bankFile = bank.getFile();
        return true;
    }
    return fileOf(banksFolder, bank.getName(), bankFile);
}

Pyravin::JSONProgramBankPersistenceManager& BankFileRewrite::bankFiles()
{
    // Built on the first call, then shared by every later caller.
    static Pyravin::JSONProgramBankPersistenceManager files(PlayerFiles::storeOf<PlayerFiles::banks>());
    return files;
}
