#include "pyravin_components/programs/ProgramBackwardCompatibilityHandler.h"
#include "pyravin_components/banks/ProgramBank.h"

namespace Pyravin
{

Result ProgramBackwardCompatibilityHandler::updateProgramBankToLatestVersion(ProgramBank& bank)
{
    // Only older banks are upgraded: stamping a newer bank with our version would make the newer program
    // treat its own bank as an old one to be converted.
    if (bank.getVersion() >= latestVersion)
        return Result(true, "OK", 0);
    const bool wasReadOnly = bank.isReadOnly();
    bank.setReadOnly(false);
    // Programs still in their stored form are brought up to date when they are built.
    bank.updateProgramsToVersion(latestVersion, *this);
    bank.setReadOnly(wasReadOnly);
    return Result(true, "OK", 0);
}

} // namespace Pyravin
