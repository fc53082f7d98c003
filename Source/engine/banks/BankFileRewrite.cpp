#include "engine/banks/BankFileRewrite.h"

#include "pyravin_components/banks/BankFiles.h"
#include "pyravin_components/banks/ProgramBankPersistenceManager.h"
#include "pyravin_core/files/RegularFileReader.h"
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
    Pyravin::String text;
    if (unusable.success && file.exists())
    {
        const Pyravin::Result read = readText(file, text);
        if (!read.success)
        {
            Pyravin::ConsoleLogger::getInstance().print(Pyravin::WARN, read.message);
            unusable = read;
        }
    }
    else if (unusable.success)
    {
        application.getCompatibilityHandler().updateProgramBankToLatestVersion(live);
        fileCopy = live;
        file.getParentDirectory().createDirectory();
        if (writeBank(file, live).success)
            live.setFile(file);
    }

    fillFromText(text, fileCopy);
    workCopy = fileCopy;
    workCopy.setDefaultProgramIndex(0);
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
    return Pyravin::RegularFileReader::readText(bankFile, Pyravin::BankFiles::maximumFileBytes, text);
}

void BankFileRewrite::fillFromText(const Pyravin::String& text, Pyravin::ProgramBank& bank)
{
    if (!text.isNullOrEmpty())
        bank.fromJSONText(text, nullptr);
}

Pyravin::Result BankFileRewrite::writeBank(const Pyravin::File& target, const Pyravin::ProgramBank& bank)
{
    Pyravin::JSONProgramBankPersistenceManager persistence;
    return persistence.saveToFile(target, bank);
}
