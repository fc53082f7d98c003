#pragma once

#include <functional>
#include <string>

class AutoLoginManager;

/** Base of the four query managers that the session manager derives from: each fetches one kind of
    service data on the session manager's job thread once requested, and announces a finished fetch with an
    action message through the session manager's broadcaster. */
class BaseManagerExtension
{
public:
    struct ActionMessage
    {
        static const std::string NUM_NOTIFICATIONS_UPDATED;
        static const std::string DOWNLOADABLE_CONTENT_UPDATED;
        static const std::string POPULAR_PACKS_UPDATED;
        static const std::string ASSISTANT_BROADCAST_DATA_UPDATED;
    };

    explicit BaseManagerExtension(AutoLoginManager& manager) : mAutoLoginManager(manager) {}
    virtual ~BaseManagerExtension() = default;

protected:
    /** Runs the job on the owner's job thread; errors never escape it. */
    void addJob(std::function<void()> job);
    void announce(const std::string& message);

    AutoLoginManager& mAutoLoginManager;
    bool mQueryRequested = false;
};
