#pragma once

#include "SyncConfigNamespace.h"
#include "integrations/quenlo/usage_reporting/DbStorage.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

class AutoLoginManager;

/** Keeps the configuration namespaces of the signed-in service user, stores set values at once in the
    local database and uploads changed cloud namespaces from its own thread, at most every 120 s, merging
    the service's answer back. Follows user changes through "USER_ID_CHANGED". */
class SyncConfigManager : public juce::ActionListener
{
public:
    ~SyncConfigManager() override;

    void setUserIdAndAllowedNamespaces(const std::string& userId, const std::vector<std::string>& cloudNames,
                                       const std::vector<std::string>& localNames);
    /** Stamps the value with the wall clock and stores it; a namespace not held is ignored. */
    void setValue(const std::string& namespaceName, const std::string& key, const nlohmann::json& value);
    void actionListenerCallback(const juce::String& message) override;

    std::vector<SyncConfigNamespace> getDirtyCloudNamespacesCopy();
    std::vector<SyncConfigNamespace>
    uploadAndGetServerResponse(const std::vector<SyncConfigNamespace>& dirty);
    /** A copy of a held namespace, for readers; nothing when it is not held. */
    std::optional<SyncConfigNamespace> getNamespaceCopy(const std::string& name);

    static constexpr const char* localNamespace = "local_def";
    static constexpr auto uploadPeriod = std::chrono::seconds(120);

protected:
    explicit SyncConfigManager(AutoLoginManager& manager);

private:
    void threadFuncSyncWithServer();
    void rebuildFromSession();

    std::unordered_map<std::string, SyncConfigNamespace> mNamespaces;
    AutoLoginManager& mManager;
    std::shared_ptr<DbStorage> mDbStorage;
    std::recursive_mutex mMutex;
    std::atomic<bool> mShouldStop{false};
    std::thread mThread;
    std::chrono::steady_clock::time_point mLastSyncTime;
    std::string mArtistPackFavouritesNamespace;
    std::string mArtistPresetFavouritesNamespace;

    friend class AutoLoginManager;
};
