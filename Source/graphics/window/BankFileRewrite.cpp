/*
 * Changes a bank's file through copies, so that an edit reaches the disk without first altering
 * the live bank's programs. The constructor loads the file into fileCopy and makes workCopy from
 * it, updated to the latest version; callers edit workCopy and then call write. The live bank is
 * then only told its file, except when no file exists yet: the constructor then updates the live
 * bank itself and saves it.
 */
#include "graphics/window/BankFileRewrite.h"

#include "engine/application/PluginProperties.h"
#include "pyravin_components/banks/BankFiles.h"
#include "pyravin_components/banks/ProgramBankPersistenceManager.h"
#include "pyravin_core/files/RegularFileReader.h"
#include "pyravin_core/json/JSONParser.h"
#include "pyravin_core/logging/ConsoleLogger.h"

BankFileRewrite::BankFileRewrite(Pyravin::AudioApplication& application, Pyravin::ProgramBank& live)
    : fileCopy(live), workCopy(live), liveBank(&live)
{
    usable = fileOf(live, file);
    Pyravin::String text;
    if (usable && file.exists())
    {
        // A file that cannot be read, or exceeds the size limit, makes the rewrite unusable; write
        // then refuses, so the file is not replaced.
        const Pyravin::Result read =
            Pyravin::RegularFileReader::readText(file, Pyravin::BankFiles::maximumFileBytes, text);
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
        // The live bank learns its file only once the save has succeeded.
        if (writeBank(file, live))
            live.setFile(file);
    }

    Pyravin::Variant json;
    if (!text.isNullOrEmpty() && Pyravin::JSONParser::parse(text, json).success)
        fileCopy.fromJSON(json, nullptr);

    // Only workCopy is updated; fileCopy keeps the state as loaded.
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

bool BankFileRewrite::fileOf(const Pyravin::String& bankName, Pyravin::File& bankFile)
{
    return Pyravin::BankFiles::getFile(PluginProperties::getInstance().getProgramBanksFolder(), bankName,
                                       bankFile)
        .success;
}

// A file the bank already has takes precedence; only a bank without one gets a path derived from
// its name.
bool BankFileRewrite::fileOf(const Pyravin::ProgramBank& bank, Pyravin::File& bankFile)
{
    if (!bank.getFile().isNull())
    {
        bankFile = bank.getFile();
        return true;
    }
    return fileOf(bank.getName(), bankFile);
}

bool BankFileRewrite::writeBank(const Pyravin::File& target, const Pyravin::ProgramBank& bank)
{
    Pyravin::JSONProgramBankPersistenceManager persistence;
    return persistence.saveToFile(target, bank).success;
}

BankFileRewrite::PresetAddition BankFileRewrite::addPreset(Pyravin::AudioApplication& application,
                                                           Pyravin::ProgramBank& live,
                                                           const Pyravin::String& name,
                                                           const Pyravin::Program& source)
{
    // Taken before the rewrite, which may bring the live bank to the current version.
    const bool taken = live.containsProgram(name);
    // Copied first, because source may belong to the live bank, which the constructor below can
    // update.
    const Pyravin::Program copy = source;
    BankFileRewrite rewrite(application, live);
    PresetAddition addition{PresetAddition::written, Pyravin::Program::buildFromPrototype(name, copy)};
    // A name found only in the file is reported and nothing is added. A name the live bank already
    // had goes on to addProgram.
    if (!taken && rewrite.workCopy.containsProgram(name))
        addition.outcome = PresetAddition::nameUsedInFile;
    else
    {
        rewrite.workCopy.addProgram(*addition.created, false);
        if (!rewrite.write())
            addition.outcome = PresetAddition::writeFailed;
    }
    return addition;
}
