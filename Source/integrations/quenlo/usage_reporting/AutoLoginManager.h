#pragma once

#include "JobThread.h"
#include "UsageReportService.h"
#include "integrations/quenlo/QuenloPluginInterface.h"
#include "integrations/quenlo/api/QuenloClient.h"
#include "integrations/quenlo/manager_extensions/QueryManagers.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class SyncConfigManager;

/** The session manager: keeps the process logged in to the service as the account the application's
    provider reports, caching the session in the session file; owns the service client of all background
    work and the job thread of the query managers, which it also is. One instance per process,
    shared, created by the first getInstance and destroyed with its last holder. */
class AutoLoginManager : public QuenloAccountProvider::Listener,
                         public juce::ActionBroadcaster,
                         public AnnouncementManager,
                         public PopularPacksManager,
                         public DownloadableContentManager,
                         public ProductDataBroadcastManager,
                         public UsageReportService
{
public:
    static std::shared_ptr<AutoLoginManager> getInstance(QuenloPluginInterface& pluginInterface);

    ~AutoLoginManager() override;

    /** Logs in again when the account or the product version changed, the user name is missing or (unless
        skipped) the session expires within 3 minutes; clears the session when no account is signed in.
        Holds mSessionMutex throughout, so logins are strictly sequential. */
    void updateSessionIfNeeded(bool skipExpiryCheck);

    static std::string getUserId();
    static std::string getUserEmail();

    /** Created on the first call; valid for the session manager's lifetime. */
    SyncConfigManager* getSyncConfigManager();

    void onAccountMessage(const QuenloAccountProvider* provider,
                          QuenloAccountProvider::MessageType type) override;

    // The report handler's side.
    std::string getDatabasePath() const override;
    std::string getDatabaseKey() const override;
    std::string getSessionEmail() const override { return getUserEmail(); }
    void renewSessionIfNeeded() override { updateSessionIfNeeded(false); }
    bool uploadUsageReports(const std::vector<UploadItem>& batch) override;
    /** Cancels the client's requests in flight and fails later ones: the process is ending. */
    void cancelRequests() override { mClient.cancelPendingRequests(); }

    static constexpr const char* userIdChangedMessage = "USER_ID_CHANGED";

    QuenloClient mClient;
    std::mutex mSessionMutex;
    QuenloAccountProvider* mAccountProvider = nullptr;
    std::vector<std::string> mLocalConfigNamespaces;
    std::vector<std::string> mSyncConfigNamespaces;
    JobThread mJobThread;

protected:
    explicit AutoLoginManager(QuenloPluginInterface& pluginInterface);

private:
    void loadQOFile();
    void updateOrDeleteQOFile();

    std::shared_ptr<SyncConfigManager> mSyncConfigManager;
    std::atomic<SyncConfigManager*> mSyncConfigManagerPointer{nullptr};
    std::mutex mSyncConfigManagerMutex;
    std::string mDatabaseKey;

    static std::weak_ptr<AutoLoginManager> mInstance;
    static std::mutex mInstanceCreationMutex;
};
