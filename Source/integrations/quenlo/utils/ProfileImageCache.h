#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

/** The process-wide store of service users' profile images by web address, with the downloads still
    running. A finished download is removed on the message thread; a successful one is announced with an
    action message carrying its address. Shared through juce::SharedResourcePointer. */
class ProfileImageCache : public juce::ActionBroadcaster, public juce::URL::DownloadTaskListener
{
public:
    ProfileImageCache();
    ~ProfileImageCache() override;

    void finished(juce::URL::DownloadTask* task, bool success) override;

    /** Registers a download under its address (the cache must be the task's listener). */
    void addDownloadTask(const std::string& address, std::unique_ptr<juce::URL::DownloadTask> task);
    bool hasDownloadTask(const std::string& address);

    std::unordered_map<std::string, juce::Image> mImages;

private:
    struct Alive
    {
        std::mutex mMutex;
        ProfileImageCache* mCache;
    };

    void removeDownloadTask(const std::string& address);

    std::unordered_map<std::string, std::unique_ptr<juce::URL::DownloadTask>> mDownloadTasks;
    std::mutex mDownloadTasksMutex;
    std::shared_ptr<Alive> mAlive;
};
