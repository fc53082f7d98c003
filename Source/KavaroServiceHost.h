#pragma once

#include "integrations/quenlo/QuenloAccountProvider.h"
#include "pyravin_components/banks/ProgramBankAggregator.h"
#include "pyravin_components/programs/Program.h"
#include "pyravin_components/programs/ProgramBackwardCompatibilityHandler.h"
#include "pyravin_core/files/File.h"

#include <string>

/** What the service layer's application side uses of the running application: the account provider,
    the sample rate and the amplifier slot's model for the usage reports, and the banks for the preset
    exchange. The application implements it. */
class KavaroServiceHost
{
public:
    virtual ~KavaroServiceHost() = default;

    virtual QuenloAccountProvider& getAccountProvider() = 0;

    /** The current sample rate in Hz, 0 before the host has set one; safe on the audio thread. */
    virtual double getSampleRate() const noexcept = 0;
    /** The display name of the model in the amplifier slot (slot 4), empty when the slot is empty; safe on
        the audio thread. */
    virtual void copyAmplifierModelName(std::string& name) const = 0;

    virtual Pyravin::ProgramBankAggregator& getProgramBanks() = 0;
    /** Copies the program's settings into the current program and reloads it. */
    virtual void loadProgramSettings(const Pyravin::Program& program) = 0;
    virtual Pyravin::ProgramBackwardCompatibilityHandler& getCompatibilityHandler() = 0;
    virtual Pyravin::File getProgramBanksFolder() const = 0;
};
