#pragma once

#include "integrations/quenlo/QuenloManager.h"
#include "integrations/quenlo/usage_reporting/PluginProcessorReporter.h"
#include "services/KavaroServiceHost.h"

/** The application's usage reporter: its own service facade, and one report per processed block, built on
    the audio thread and handed to the shared report handler without a lock. */
class KavaroUsageReportManager
{
public:
    explicit KavaroUsageReportManager(KavaroServiceHost& host);

    /** The first step of every processed block: one report with the time, the block's length, the sample
        rate, the account and the amplifier model. Takes no lock. */
    void enqueueAudioProcessingReport(int numSamples);

    QuenloManager& getQuenloManager() noexcept { return mQuenloManager; }
    uint32_t getPluginInstanceId() const noexcept { return mReporter.mPluginInstanceId; }

private:
    KavaroServiceHost* mApplication;
    QuenloManager mQuenloManager;
    PluginProcessorReporter mReporter;
};
