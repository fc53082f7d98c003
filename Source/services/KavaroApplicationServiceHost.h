#pragma once

#include "engine/application/KavaroAudioApplication.h"
#include "services/KavaroServiceHost.h"

/** The running application as the service layer sees it: its sample rate and amplifier slot for the usage
    reports, its banks for the preset exchange, and the process's account provider. Holds no state of its
    own. */
class KavaroApplicationServiceHost : public KavaroServiceHost
{
public:
    explicit KavaroApplicationServiceHost(KavaroAudioApplication& application) : mApplication(application) {}

    /** The one account provider of the process. Linux has no account service: no account is ever signed
        in, so usage is only aggregated locally. It lives until exit, beyond every session manager. */
    static QuenloAccountProvider& getProcessAccountProvider();

    QuenloAccountProvider& getAccountProvider() override { return getProcessAccountProvider(); }
    double getSampleRate() const noexcept override { return mApplication.getSampleRate(); }
    void copyAmplifierModelName(std::string& name) const override
    {
        mApplication.copyAmplifierModelName(name);
    }
    Pyravin::ProgramBankAggregator& getProgramBanks() override { return mApplication.getProgramBanks(); }
    void loadProgramSettings(const Pyravin::Program& program) override
    {
        mApplication.loadProgramSettings(program);
    }
    Pyravin::ProgramBackwardCompatibilityHandler& getCompatibilityHandler() override
    {
        return mApplication.getCompatibilityHandler();
    }
    Pyravin::File getProgramBanksFolder() const override;

private:
    KavaroAudioApplication& mApplication;
};
