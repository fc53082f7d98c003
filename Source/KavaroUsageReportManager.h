#pragma once

#include "KavaroServiceHost.h"
#include "integrations/quenlo/QuenloManager.h"
#include "integrations/quenlo/usage_reporting/PluginProcReport.h"

#include <memory>

/** Holds the shared usage-report handler and the instance id of one processor. */
class PluginProcessorReporter
{
public:
    explicit PluginProcessorReporter(std::shared_ptr<IPluginProcReportHandler> handler)
        : mHandler(std::move(handler)), mPluginInstanceId(mHandler->getAnotherPluginInstanceId())
    {
    }
    virtual ~PluginProcessorReporter() = default;

    std::shared_ptr<IPluginProcReportHandler> mHandler;
    uint32_t mPluginInstanceId;
};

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

private:
    KavaroServiceHost* mApplication;
    QuenloManager mQuenloManager;
    PluginProcessorReporter mReporter;
    PluginProcReport mReport;
};
