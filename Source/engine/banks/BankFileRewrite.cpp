#include "engine/banks/BankFileRewrite.h"

#include "pyravin_components/banks/BankFiles.h"
#include "pyravin_components/banks/ProgramBankPersistenceManager.h"
#include "pyravin_core/files/RegularFileReader.h"
#include "pyravin_core/json/JSONParser.h"
#include "pyravin_core/logging/ConsoleLogger.h"

#include <utility>

BankFileRewrite::BankFileRewrite(Pyravin::AudioApplication& application, Pyravin::ProgramBank& live,
                                 const Pyravin::File& banksFolder)
    : fileCopy(live), workCopy(live), liveBank(&live)
{
    usable = fileOf(banksFolder, live, file);
    Pyravin::String text;
    if (usable && file.exists())
    {
        const Pyravin::Result read = readText(file, text);
        if (!read.success)
        {
            Pyravin::ConsoleLogger::getInstance().print(Pyravin::WARN, read.message);
            usable = false;
        }
    }
    else if (usable)
    {
        application.getCompatibilityHandler().updateProgramBankToLatestVersion(live);
        fileCopy = live;
        file.getParentDirectory().createDirectory();
        if (writeBank(file, live))
            live.setFile(file);
    }

    fillFromText(text, fileCopy);
    workCopy = fileCopy;
    workCopy.setDefaultProgramIndex(0);
    application.getCompatibilityHandler().updateProgramBankToLatestVersion(workCopy);
}

bool BankFileRewrite::write()
{
    if (!usable || !writeBank(file, workCopy))
        return false;
    liveBank->setFile(file);
    return true;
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
    Pyravin::Variant json;
    if (!text.isNullOrEmpty() && Pyravin::JSONParser::parse(text, json).success)
        bank.fromJSON(std::move(json), nullptr);
}

bool BankFileRewrite::writeBank(const Pyravin::File& target, const Pyravin::ProgramBank& bank)
{
    Pyravin::JSONProgramBankPersistenceManager persistence;
    return persistence.saveToFile(target, bank).success;
}
