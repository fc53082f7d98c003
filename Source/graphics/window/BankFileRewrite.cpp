#include "graphics/window/BankFileRewrite.h"

#include "engine/application/PluginProperties.h"
#include "pyravin_components/banks/BankFiles.h"
#include "pyravin_components/banks/ProgramBankPersistenceManager.h"
#include "pyravin_core/json/JSONParser.h"
#include "pyravin_core/streams/FileInputStream.h"

BankFileRewrite::BankFileRewrite(Pyravin::AudioApplication& application, Pyravin::ProgramBank& live)
    : fileCopy(live), workCopy(live)
{
    usable = fileOf(live.getName(), file);
    Pyravin::String text;
    if (usable && file.existsAsFile())
    {
        Pyravin::FileInputStream stream(file);
        text = stream.readEntireStreamAsString();
        stream.close();
    }
    else if (usable)
    {
        application.getCompatibilityHandler().updateProgramBankToLatestVersion(live);
        fileCopy = live;
        file.getParentDirectory().createDirectory();
        writeBank(file, live);
    }

    Pyravin::Variant json;
    if (!text.isNullOrEmpty() && Pyravin::JSONParser::parse(text, json).success)
        fileCopy.fromJSON(json, nullptr);

    workCopy = fileCopy;
    workCopy.setDefaultProgramIndex(0);
    application.getCompatibilityHandler().updateProgramBankToLatestVersion(workCopy);
}

bool BankFileRewrite::write()
{
    return usable && writeBank(file, workCopy);
}

bool BankFileRewrite::fileOf(const Pyravin::String& bankName, Pyravin::File& bankFile)
{
    return Pyravin::BankFiles::getFile(PluginProperties::getInstance().getProgramBanksFolder(), bankName,
                                       bankFile)
        .success;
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
    const Pyravin::Program copy = source;
    BankFileRewrite rewrite(application, live);
    PresetAddition addition{PresetAddition::written, Pyravin::Program::buildFromPrototype(name, copy)};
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
