/*
 * Keeps the current user's configuration namespaces in a map and uploads changed ones from a
 * background thread. The thread copies the dirty cloud namespaces, sends them and merges the
 * answer into the map, while setValue() and getNamespaceCopy() serve other callers. A user id
 * message from the login manager rebuilds the map. mMutex guards the map and is not held during
 * the network exchange.
 */
#include "SyncConfigManager.h"

#include "integrations/quenlo/usage_reporting/AutoLoginManager.h"

#include <iostream>

// The last sync is set 18000 seconds, or five hours, back, so an upload period shorter than that
// has already passed when the thread starts.
SyncConfigManager::SyncConfigManager(AutoLoginManager& manager)
    : mManager(manager),
      mDbStorage(DbStorage::getInstance(manager.getDatabasePath(), manager.getDatabaseKey())),
      mLastSyncTime(std::chrono::steady_clock::now() - std::chrono::seconds(18000)),
      mArtistPackFavouritesNamespace(manager.mClient.getConfig().mProductType.toStdString() +
                                     "_artist_pack_favourites"),
      mArtistPresetFavouritesNamespace(manager.mClient.getConfig().mProductType.toStdString() +
                                       "_artist_preset_favourites")
{
    setUserIdAndAllowedNamespaces(AutoLoginManager::getUserId(), mManager.mSyncConfigNamespaces,
                                  mManager.mLocalConfigNamespaces);
    mManager.addActionListener(this);
    // Started last, since the thread reads the map and the storage set up above.
    mThread = std::thread([this] { threadFuncSyncWithServer(); });
}

SyncConfigManager::~SyncConfigManager()
{
    mManager.removeActionListener(this);
    // The thread uses this object's members, so it must be joined before they go. It looks at the
    // flag only at the top of its loop, so join() can take as long as a sleep or a request in
    // progress.
    mShouldStop.store(true);
    if (mThread.joinable())
        mThread.join();
}

void SyncConfigManager::setUserIdAndAllowedNamespaces(const std::string& userId,
                                                      const std::vector<std::string>& cloudNames,
                                                      const std::vector<std::string>& localNames)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mNamespaces.clear();
    // Without a user the map stays empty, so setValue() drops values and getNamespaceCopy() finds
    // nothing.
    if (userId.empty())
        return;
    std::vector<std::pair<std::string, bool>> table = {{localNamespace, false},
                                                       {mArtistPackFavouritesNamespace, true},
                                                       {mArtistPresetFavouritesNamespace, true}};
    for (const auto& name : cloudNames)
        table.emplace_back(name, true);
    for (const auto& name : localNames)
        table.emplace_back(name, false);
    // The first entry for a name wins: a name in both lists is held as cloud, and localNamespace
    // stays local even if cloudNames holds it.
    for (const auto& [name, isCloud] : table)
        if (mNamespaces.count(name) == 0)
            mNamespaces.emplace(name, SyncConfigNamespace(name, userId, isCloud, *mDbStorage));
}

void SyncConfigManager::setValue(const std::string& namespaceName, const std::string& key,
                                 const nlohmann::json& value)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const auto ns = mNamespaces.find(namespaceName);
    if (ns == mNamespaces.end())
        return;
    ns->second.setValue(*mDbStorage, key, value, juce::Time::currentTimeMillis());
}

// Hands out a copy, as a pointer into the map would dangle after the next rebuild.
std::optional<SyncConfigNamespace> SyncConfigManager::getNamespaceCopy(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    const auto ns = mNamespaces.find(name);
    if (ns == mNamespaces.end())
        return std::nullopt;
    return ns->second;
}

void SyncConfigManager::rebuildFromSession()
{
    setUserIdAndAllowedNamespaces(AutoLoginManager::getUserId(), mManager.mSyncConfigNamespaces,
                                  mManager.mLocalConfigNamespaces);
}

void SyncConfigManager::actionListenerCallback(const juce::String& message)
{
    if (message != AutoLoginManager::userIdChangedMessage)
        return;
    try
    {
        rebuildFromSession();
    }
    catch (const std::exception& error)
    {
        std::cout << "Configuration namespaces: " << error.what() << std::endl;
    }
}

std::vector<SyncConfigNamespace> SyncConfigManager::getDirtyCloudNamespacesCopy()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    std::vector<SyncConfigNamespace> dirty;
    for (const auto& [name, ns] : mNamespaces)
        if (ns.mIsCloud && ns.mDirty)
            dirty.push_back(ns);
    return dirty;
}

std::vector<SyncConfigNamespace>
SyncConfigManager::uploadAndGetServerResponse(const std::vector<SyncConfigNamespace>& dirty)
{
    mManager.updateSessionIfNeeded(false);
    QuenloClient::PatchMultipleUserConfigSyncRequest request{dirty};
    QuenloClient::PatchMultipleUserConfigSyncResponse response;
    // A failed request gives an empty list, so nothing is merged and the held namespaces stay
    // dirty for a later try.
    if (mManager.mClient.sendPatchMultipleUserConfigSync(request, response).failed())
        return {};
    std::vector<SyncConfigNamespace> merged = std::move(response.mNamespaces);
    for (const auto& uploaded : dirty)
    {
        const bool answered =
            std::any_of(merged.begin(), merged.end(),
                        [&](const SyncConfigNamespace& ns) { return ns.mNamespace == uploaded.mNamespace; });
        // Uploading A and B and getting just A back yields the server's A and the uploaded B
        // marked clean. The thread then passes both to mergeFromServer().
        if (!answered)
        {
            SyncConfigNamespace clean = uploaded;
            clean.mDirty = false;
            merged.push_back(std::move(clean));
        }
    }
    return merged;
}

void SyncConfigManager::threadFuncSyncWithServer()
{
    while (!mShouldStop.load())
    {
        if (std::chrono::steady_clock::now() - mLastSyncTime < uploadPeriod)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            continue;
        }
        try
        {
            const auto dirty = getDirtyCloudNamespacesCopy();
            // mLastSyncTime is left alone here, so once the period has passed, a new change is
            // noticed within about half a second.
            if (dirty.empty())
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                continue;
            }
            const auto answer = uploadAndGetServerResponse(dirty);
            std::lock_guard<std::recursive_mutex> lock(mMutex);
            for (const auto& fromServer : answer)
            {
                // The map may have been rebuilt for another user during the request, so a name in
                // the answer may no longer be held.
                const auto held = mNamespaces.find(fromServer.mNamespace);
                if (held != mNamespaces.end())
                    held->second.mergeFromServer(*mDbStorage, fromServer);
            }
        }
        catch (const std::exception& error)
        {
            std::cout << "Configuration sync: " << error.what() << std::endl;
        }
        // Also reached after a failed request or an exception, so the next try waits a full upload
        // period.
        mLastSyncTime = std::chrono::steady_clock::now();
    }
}
