#include "engine/banks/BankFileRewrite.h"

#include "engine/application/PlayerFiles.h"
#include "pyravin_components/banks/BankFiles.h"
#include "pyravin_components/banks/ProgramBankPersistenceManager.h"
#include "pyravin_core/json/JSONParser.h"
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
        const Pyravin::Result read = readOrKeepAside(file, fileCopy, notice);
        if (!read.success)
        {
            Pyravin::ConsoleLogger::getInstance().print(Pyravin::WARN, read.message);
            unusable = read;
        }
    }
    if (unusable.success && !file.exists())
    {
        application.getCompatibilityHandler().updateProgramBankToLatestVersion(live);
        fileCopy = live;
        file.getParentDirectory().createDirectory();
        if (writeBank(file, live).success)
            live.setFile(file);
    }

    workCopy = fileCopy;
    application.getCompatibilityHandler().updateProgramBankToLatestVersion(workCopy);
}

Pyravin::Result BankFileRewrite::write()
{
    if (!unusable.success)
        return unusable;
    const Pyravin::Result written = writeBank(file, workCopy);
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

Pyravin::Result BankFileRewrite::readText(const Pyravin::File& bankFile, Pyravin::String& text)
{
    return PlayerFiles::readWhole(PlayerFiles::banks, bankFile, text);
}

Pyravin::Result BankFileRewrite::readOrKeepAside(const Pyravin::File& bankFile, Pyravin::ProgramBank& bank,
                                                 Pyravin::String& notice, bool* unreadable)
{
    Pyravin::String text;
    if (const Pyravin::Result read = readText(bankFile, text); !read.success)
        return read;
    Pyravin::ProgramBank read(bank);
    const Pyravin::Result filled = read.fromJSONText(text, nullptr);
    if (filled.success)
    {
        bank = read;
        return filled;
    }
    const std::string path = bankFile.getFullPath().toStdString();
    const Pyravin::UnreadableFiles::KeptAside kept = PlayerFiles::keepAside(PlayerFiles::banks, path);
    if (!kept.done && unreadable != nullptr)
        *unreadable = true;
    if (!kept.done)
        return Pyravin::Result(
            false,
            Pyravin::String("The bank file ") + bankFile.getFullPath() + " cannot be read (" +
                filled.message +
                ") nor renamed aside, and is not written over: " + Pyravin::String(kept.reason.c_str()),
            0);
    notice = Pyravin::String("The bank file ") + bankFile.getFullPath() + " could not be read (" +
             filled.message + "); it was kept as " + Pyravin::String(kept.path.c_str()) + ".";
    Pyravin::ConsoleLogger::getInstance().print(Pyravin::WARN, notice);
    return Pyravin::Result(true, "OK", 0);
}

Pyravin::Result BankFileRewrite::writeBank(const Pyravin::File& target, const Pyravin::ProgramBank& bank)
{
    Pyravin::JSONProgramBankPersistenceManager persistence;
    return persistence.saveToFile(target, bank);
}
