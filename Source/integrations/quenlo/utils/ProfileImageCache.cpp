/*
 * Keeps running downloads by address and drops each one after it ends. The end of a download is
 * reported through finished, which announces a success and posts the removal to the message
 * thread. The posted call reaches the cache through a shared Alive record, whose pointer the
 * destructor clears first, so it may run after the cache is gone.
 */
#include "ProfileImageCache.h"

ProfileImageCache::ProfileImageCache() : mAlive(std::make_shared<Alive>())
{
    mAlive->mCache = this;
}

ProfileImageCache::~ProfileImageCache()
{
    {
        // A clean-up posted before this point finds no cache any more.
        std::lock_guard<std::mutex> lock(mAlive->mMutex);
        mAlive->mCache = nullptr;
    }
    // The tasks are moved out so that they are destroyed without the mutex, which a task's last
    // call to finished needs.
    std::unordered_map<std::string, std::unique_ptr<juce::URL::DownloadTask>> tasks;
    {
        std::lock_guard<std::mutex> lock(mDownloadTasksMutex);
        tasks.swap(mDownloadTasks);
    }
    // Deleting a task stops it; a task that is ending meanwhile may still call finished, which then finds
    // nothing registered.
    tasks.clear();
    mImages.clear();
}

void ProfileImageCache::addDownloadTask(const std::string& address,
                                        std::unique_ptr<juce::URL::DownloadTask> task)
{
    std::lock_guard<std::mutex> lock(mDownloadTasksMutex);
    mDownloadTasks[address] = std::move(task);
}

bool ProfileImageCache::hasDownloadTask(const std::string& address)
{
    std::lock_guard<std::mutex> lock(mDownloadTasksMutex);
    return mDownloadTasks.count(address) != 0;
}

void ProfileImageCache::finished(juce::URL::DownloadTask* task, bool success)
{
    std::lock_guard<std::mutex> lock(mDownloadTasksMutex);
    for (const auto& [address, registered] : mDownloadTasks)
    {
        if (registered.get() != task)
            continue;
        if (success)
            sendActionMessage(juce::String::fromUTF8(address.c_str()));
        // Removal is posted because erasing the entry here would destroy the task inside its own
        // callback. The address is copied, as the map's key goes with the entry.
        juce::MessageManager::callAsync(
            [alive = mAlive, address = address]
            {
                std::lock_guard<std::mutex> aliveLock(alive->mMutex);
                if (alive->mCache != nullptr)
                    alive->mCache->removeDownloadTask(address);
            });
        return;
    }
}

void ProfileImageCache::removeDownloadTask(const std::string& address)
{
    // Declared outside the locked block, so the task is destroyed only after the mutex is
    // released.
    std::unique_ptr<juce::URL::DownloadTask> task;
    {
        std::lock_guard<std::mutex> lock(mDownloadTasksMutex);
        const auto entry = mDownloadTasks.find(address);
        if (entry == mDownloadTasks.end())
            return;
        task = std::move(entry->second);
        mDownloadTasks.erase(entry);
    }
}
