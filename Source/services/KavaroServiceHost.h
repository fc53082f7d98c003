#pragma once

#include "integrations/quenlo/QuenloAccountProvider.h"
#include "integrations/quenlo/usage_reporting/PluginProcessorReporter.h"
#include "pyravin_components/banks/ProgramBankAggregator.h"
#include "pyravin_components/programs/Program.h"
#include "pyravin_components/programs/ProgramBackwardCompatibilityHandler.h"
#include "pyravin_core/files/File.h"

#include <string>

/** What the service layer's application side uses of the running application: the account provider,
    the sample rate and the amplifier slot's model for the usage reports, and the banks for the preset
    exchange. The application implements it. */
class KavaroServiceHost : public UsageReportSource
{
public:
    virtual QuenloAccountProvider& getAccountProvider() = 0;
    /** The provider's e-mail address, copied into the given storage. */
    void copyAccountEmail(std::string& email) override
    {
        const juce::String text = getAccountProvider().getEmail();
        email.assign(text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    virtual Pyravin::ProgramBankAggregator& getProgramBanks() = 0;
    /** Copies the program's settings into the current program and reloads it. */
    virtual void loadProgramSettings(const Pyravin::Program& program) = 0;
    virtual Pyravin::ProgramBackwardCompatibilityHandler& getCompatibilityHandler() = 0;
    virtual Pyravin::File getProgramBanksFolder() const = 0;
};
