#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

/** One thread that runs the jobs given to it, one after the other. stop() (and destruction) drops the jobs not
    started yet and waits for the running one to end, however long it takes: the thread is never killed (a
    thread killed by force leaves its locks held and ends the process), so whoever stops it first makes the
    running job end soon, as the session manager does by cancelling its requests. */
class JobThread
{
public:
    JobThread() : mThread([this] { run(); }) {}
    ~JobThread() { stop(); }

    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    /** Queues the job; ignored once stopped. */
    void addJob(std::function<void()> job)
    {
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            if (mStopping)
                return;
            mJobs.push_back(std::move(job));
        }
        mCondition.notify_all();
    }

    /** The jobs waiting and running. */
    int getNumJobs() const
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return static_cast<int>(mJobs.size()) + (mRunning ? 1 : 0);
    }

    void stop()
    {
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            mStopping = true;
            mJobs.clear();
        }
        mCondition.notify_all();
        if (mThread.joinable())
            mThread.join();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        for (;;)
        {
            mCondition.wait(lock, [this] { return mStopping || !mJobs.empty(); });
            if (mStopping)
                return;
            auto job = std::move(mJobs.front());
            mJobs.pop_front();
            mRunning = true;
            lock.unlock();
            job();
            lock.lock();
            mRunning = false;
        }
    }

    mutable std::mutex mMutex;
    std::condition_variable mCondition;
    std::deque<std::function<void()>> mJobs;
    bool mRunning = false;
    bool mStopping = false;
    std::thread mThread; // last: it starts once the members it uses exist
};
