/*
 * Carries out the four service queries of the session manager as jobs on its thread. A request
 * marks the query as wanted and queues a job unless one is already pending or running. The job
 * brings the session up to date, asks the service, keeps the outcome in members or in the local
 * configuration namespace, and announces it last, so listeners find the new state. After a sign-in
 * the rerun methods repeat just the queries that were requested before.
 */
#include "QueryManagers.h"

#include "integrations/quenlo/config_sync/SyncConfigManager.h"
#include "integrations/quenlo/usage_reporting/AutoLoginManager.h"

#include <iostream>

const std::string BaseManagerExtension::ActionMessage::NUM_NOTIFICATIONS_UPDATED =
    "NUM_NOTIFICATIONS_UPDATED";
const std::string BaseManagerExtension::ActionMessage::DOWNLOADABLE_CONTENT_UPDATED =
    "DOWNLOADABLE_CONTENT_UPDATED";
const std::string BaseManagerExtension::ActionMessage::POPULAR_PACKS_UPDATED = "POPULAR_PACKS_UPDATED";
const std::string BaseManagerExtension::ActionMessage::ASSISTANT_BROADCAST_DATA_UPDATED =
    "ASSISTANT_BROADCAST_DATA_UPDATED";

void BaseManagerExtension::addJob(std::function<void()> job)
{
    mAutoLoginManager.mJobThread.addJob(
        [job = std::move(job)]
        {
            // A query that throws is written to the standard output and ends without its
            // announcement, since that is its last step.
            try
            {
                job();
            }
            catch (const std::exception& error)
            {
                std::cout << "Service query: " << error.what() << std::endl;
            }
        });
}

void BaseManagerExtension::announce(const std::string& message)
{
    mAutoLoginManager.sendActionMessage(message);
}

namespace
{
/** Stores a value in the local namespace; a storage error is written and does not end the job. */
void storeLocally(AutoLoginManager& manager, const std::string& key, const nlohmann::json& value)
{
    // Caught here rather than in addJob, so the calling query still reaches its announcement when
    // storing fails.
    try
    {
        manager.getSyncConfigManager()->setValue(SyncConfigManager::localNamespace, key, value);
    }
    catch (const std::exception& error)
    {
        std::cout << "Storing " << key << ": " << error.what() << std::endl;
    }
}

/** Clears the running flag however the job ends. */
struct RunningFlagReset
{
    // A reference to the manager's own flag, so the manager must outlive the job that holds this
    // object.
    std::atomic<bool>& flag;
    ~RunningFlagReset() { flag.store(false); }
};
} // namespace

// Without forceQuery, results already held are only announced again. With it, or before the first
// finished query, a job is queued.
void AnnouncementManager::requestNotificationCheck(bool forceQuery)
{
    mQueryRequested = true;
    // Restarts the period, so the next automatic query comes 8 hours after the latest request, not
    // after the first.
    startTimer(periodMs);
    if (mHasResults.load() && !forceQuery)
    {
        announce(ActionMessage::NUM_NOTIFICATIONS_UPDATED);
        return;
    }
    // The exchange tests and sets in one step, so of two simultaneous requests only one queues a
    // job. The job uses this object, which relies on the session manager's destructor stopping the
    // job thread before its bases go.
    if (!mQueryRunning.exchange(true))
        addJob([this] { runQuery(); });
}

void AnnouncementManager::rerunQueryIfNeeded()
{
    if (mQueryRequested)
        requestNotificationCheck(true);
}

void AnnouncementManager::runQuery()
{
    // Declared first and therefore destroyed last: the flag stays set until the announcement has
    // been sent, and requests arriving before that queue nothing.
    RunningFlagReset reset{mQueryRunning};
    // Passing false includes the expiry check, so a token about to run out is replaced before the
    // request.
    mAutoLoginManager.updateSessionIfNeeded(false);
    QuenloClient::UserAnnouncementsResponse response;
    const auto result = mAutoLoginManager.mClient.sendGetUserAnnouncementsRequest(response);
    // A failure counts as an empty result: the unseen count becomes 0, the earlier list is
    // replaced and mHasResults is still set. Later unforced requests then just announce, until a
    // forced one or the timer queries again.
    if (result.failed())
        response.mAnnouncements.clear();
    const auto unseen = std::count_if(response.mAnnouncements.begin(), response.mAnnouncements.end(),
                                      [](const UserAnnouncement& a) { return !a.mSeen; });
    mNumUnseenNotifications.store(static_cast<int32_t>(unseen));
    {
        std::lock_guard<std::mutex> lock(mResultsMutex);
        mAnnouncements = response.mAnnouncements;
    }
    // Set before announcing, so a listener that asks at once sees that results are there.
    mHasResults.store(true);
    announce(ActionMessage::NUM_NOTIFICATIONS_UPDATED);
}

std::vector<UserAnnouncement> AnnouncementManager::getAnnouncements() const
{
    // The lock covers the making of the returned copy, which the caller can then use while a job
    // replaces the list.
    std::lock_guard<std::mutex> lock(mResultsMutex);
    return mAnnouncements;
}

// Follows the same rules as requestNotificationCheck, with its own flags and a period of 24 hours.
void DownloadableContentManager::requestDownloadableContentCheck(bool forceQuery)
{
    mQueryRequested = true;
    startTimer(periodMs);
    if (mHasResults.load() && !forceQuery)
    {
        announce(ActionMessage::DOWNLOADABLE_CONTENT_UPDATED);
        return;
    }
    if (!mQueryRunning.exchange(true))
        addJob([this] { runQuery(); });
}

void DownloadableContentManager::rerunQueryIfNeeded()
{
    if (mQueryRequested)
        requestDownloadableContentCheck(true);
}

void DownloadableContentManager::runQuery()
{
    RunningFlagReset reset{mQueryRunning};
    mAutoLoginManager.updateSessionIfNeeded(false);
    QuenloClient::DownloadablePacksResponse response;
    const auto result = mAutoLoginManager.mClient.sendGetDownloadablePacksRequest(response);
    {
        std::lock_guard<std::mutex> lock(mResultsMutex);
        // A failed query empties the list instead of keeping the earlier packs, and it also counts
        // as a result below.
        if (result.failed())
            mDownloadablePacks.clear();
        else
            mDownloadablePacks = std::move(response.mDownloadablePacks);
    }
    mHasResults.store(true);
    announce(ActionMessage::DOWNLOADABLE_CONTENT_UPDATED);
}

std::vector<QuenloClient::DownloadablePacksResponse::DownloadablePack>
DownloadableContentManager::getDownloadablePacks() const
{
    std::lock_guard<std::mutex> lock(mResultsMutex);
    return mDownloadablePacks;
}

// The force argument is ignored: there is no shortcut through held results, so a call queues a
// query unless one is pending or running.
void PopularPacksManager::requestPopularPacksCheck(bool)
{
    mQueryRequested = true;
    if (!mQueryRunning.exchange(true))
        addJob([this] { runQuery(); });
}

void PopularPacksManager::rerunQueryIfNeeded()
{
    if (mQueryRequested)
        requestPopularPacksCheck(true);
}

void PopularPacksManager::runQuery()
{
    RunningFlagReset reset{mQueryRunning};
    mAutoLoginManager.updateSessionIfNeeded(false);
    QuenloClient::PopularPacksResponse response;
    // On failure the value stored earlier stays, but the announcement is sent all the same, so the
    // message does not prove that the packs are new.
    if (mAutoLoginManager.mClient.sendGetPopularPacksRequest(response).wasOk())
        storeLocally(mAutoLoginManager, "qo_popular_packs", response.mPopularPacks);
    announce(ActionMessage::POPULAR_PACKS_UPDATED);
}

// Ignores the force argument, as requestPopularPacksCheck does.
void ProductDataBroadcastManager::requestAssistantBroadcastDataCheck(bool)
{
    mQueryRequested = true;
    if (!mQueryRunning.exchange(true))
        addJob([this] { runQuery(); });
}

void ProductDataBroadcastManager::rerunQueryIfNeeded()
{
    if (mQueryRequested)
        requestAssistantBroadcastDataCheck(true);
}

void ProductDataBroadcastManager::runQuery()
{
    RunningFlagReset reset{mQueryRunning};
    mAutoLoginManager.updateSessionIfNeeded(false);
    QuenloClient::ProductDataBroadcastResponse response;
    const auto result = mAutoLoginManager.mClient.sendAssistantProductDataBroadcastRequest(response);
    {
        std::lock_guard<std::mutex> lock(mResultsMutex);
        // Success clears the error of an earlier query, so the member describes just the latest
        // finished one.
        if (result.wasOk())
            mLastError.reset();
        else
            mLastError = result.getErrorMessage().toStdString();
    }
    // A failure overwrites the earlier broadcast with JSON null, unlike the popular packs, which
    // keep their last good value.
    storeLocally(mAutoLoginManager, "qo_assistant_broadcast_data",
                 result.wasOk() ? nlohmann::json(response.mBroadcast) : nlohmann::json());
    announce(ActionMessage::ASSISTANT_BROADCAST_DATA_UPDATED);
}

std::optional<std::string> ProductDataBroadcastManager::getLastError() const
{
    std::lock_guard<std::mutex> lock(mResultsMutex);
    return mLastError;
}
