/*
 * Declares the service queries that the session manager inherits, all built on one pattern:
 * request, one job at a time, announcement. Two of them hold their results in memory behind a
 * mutex and repeat by timer; the other two put theirs into the local configuration namespace and
 * run on request. The running flags are atomic because requests set them and the job thread clears
 * them.
 */
#pragma once

#include "BaseManagerExtension.h"
#include "integrations/quenlo/api/QuenloClient.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

/** The user's announcements, queried when requested and every 8 hours after, with the count of unseen
    ones. */
class AnnouncementManager : public BaseManagerExtension, private juce::Timer
{
public:
    explicit AnnouncementManager(AutoLoginManager& manager) : BaseManagerExtension(manager) {}
    /* Stops the timer while the members still exist, so no callback can start a request on a
       half-destroyed object. */
    ~AnnouncementManager() override { stopTimer(); }

    void requestNotificationCheck(bool forceQuery);
    void rerunQueryIfNeeded();

    /* Is 0 before the first query and also after a failed one. */
    int getNumUnseenNotifications() const { return mNumUnseenNotifications.load(); }
    /* Tells that a query has finished, not that it succeeded. */
    bool hasResults() const { return mHasResults.load(); }
    std::vector<UserAnnouncement> getAnnouncements() const;

    /* 8 x 60 x 60 x 1000 ms. */
    static constexpr int periodMs = 28800000;

private:
    /* Forced, because an unforced request would only announce the results already held. */
    void timerCallback() override { requestNotificationCheck(true); }
    void runQuery();

    std::atomic<int32_t> mNumUnseenNotifications{0};
    std::atomic<bool> mHasResults{false};
    /* Set from the queueing of a job until that job has ended, not just while it runs. */
    std::atomic<bool> mQueryRunning{false};
    /* Guards mAnnouncements; mutable so that the const getter can lock it. */
    mutable std::mutex mResultsMutex;
    std::vector<UserAnnouncement> mAnnouncements;
};

/** The popular packs, stored whole in the local namespace under "qo_popular_packs". */
class PopularPacksManager : public BaseManagerExtension
{
public:
    explicit PopularPacksManager(AutoLoginManager& manager) : BaseManagerExtension(manager) {}

    void requestPopularPacksCheck(bool forceQuery);
    void rerunQueryIfNeeded();

private:
    void runQuery();
    std::atomic<bool> mQueryRunning{false};
};

/** The downloadable packs, queried when requested and every 24 hours after. */
class DownloadableContentManager : public BaseManagerExtension, private juce::Timer
{
public:
    explicit DownloadableContentManager(AutoLoginManager& manager) : BaseManagerExtension(manager) {}
    ~DownloadableContentManager() override { stopTimer(); }

    void requestDownloadableContentCheck(bool forceQuery);
    void rerunQueryIfNeeded();

    bool hasResults() const { return mHasResults.load(); }
    std::vector<QuenloClient::DownloadablePacksResponse::DownloadablePack> getDownloadablePacks() const;

    /* 24 x 60 x 60 x 1000 ms, which still fits a 32-bit int. */
    static constexpr int periodMs = 86400000;

private:
    void timerCallback() override { requestDownloadableContentCheck(true); }
    void runQuery();

    mutable std::mutex mResultsMutex;
    std::vector<QuenloClient::DownloadablePacksResponse::DownloadablePack> mDownloadablePacks;
    std::atomic<bool> mHasResults{false};
    std::atomic<bool> mQueryRunning{false};
};

/** The product-data broadcast of the namespace "assistant", stored in the local namespace under
    "qo_assistant_broadcast_data" (JSON null after a failure). */
class ProductDataBroadcastManager : public BaseManagerExtension
{
public:
    explicit ProductDataBroadcastManager(AutoLoginManager& manager) : BaseManagerExtension(manager) {}

    void requestAssistantBroadcastDataCheck(bool forceQuery);
    void rerunQueryIfNeeded();

    /* Holds nothing before the first finished query and after a successful one. */
    std::optional<std::string> getLastError() const;

private:
    void runQuery();

    std::atomic<bool> mQueryRunning{false};
    mutable std::mutex mResultsMutex;
    std::optional<std::string> mLastError;
};
