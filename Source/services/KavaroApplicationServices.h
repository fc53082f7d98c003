#pragma once

#include "engine/application/KavaroAudioApplication.h"
#include "integrations/quenlo/QuenloManager.h"
#include "services/KavaroApplicationServiceHost.h"
#include "services/KavaroUsageReportManager.h"

#include <memory>

/** The service layer of the application in a program with JUCE: the adapter over the application, the usage
    reporter (whose facade starts the session manager and the report handler with its local encrypted
    database) and the application's own service facade, which shares them. Members go in reverse order: the
    application's facade, then the usage reporter, whose facade lets go of the report handler (its threads
    work off the queue, close the open rows and end) and with it of the session manager. */
class KavaroApplicationServices : public KavaroAudioApplication::ServiceLayer,
                                  public QuenloPluginInterface::PluginProcessorInterface
{
public:
    explicit KavaroApplicationServices(KavaroAudioApplication& application);
    ~KavaroApplicationServices() override;

    /** The application's factory: the layer, or null when it cannot start (the reason goes to standard
        output and the application runs without usage reports). */
    static std::unique_ptr<KavaroAudioApplication::ServiceLayer> create(KavaroAudioApplication& application);

    void enqueueAudioProcessingReport(int numSamples) override
    {
        mUsageReportManager.enqueueAudioProcessingReport(numSamples);
    }

    KavaroServiceHost& getHost() noexcept { return mHost; }
    KavaroUsageReportManager& getUsageReportManager() noexcept { return mUsageReportManager; }
    QuenloManager& getServiceManager() noexcept { return mServiceManager; }

private:
    KavaroApplicationServiceHost mHost;
    KavaroUsageReportManager mUsageReportManager;
    QuenloManager mServiceManager;
};
