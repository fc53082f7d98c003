#pragma once

#include "pyravin_core/text/String.h"
#include "pyravin_core/threads/Runnable.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Pyravin
{

/** A named thread that runs a Runnable (or an override of run) and stops cooperatively: stopThread raises a
    flag that the running code polls through threadShouldExit, waits for the run to return and joins the
    thread. A thread that does not return within the wait is never killed; it keeps running and a later stop
    or the destructor waits for it. */
class Thread
{
public:
    Thread(const String& name, Runnable& runnable);
    /** Stops the thread, waiting without limit. */
    virtual ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    /** Calls the Runnable's run. */
    virtual void run();

    /** Starts a thread that runs run(); false when one is running already or the system refuses. */
    bool startThread();

    /** Raises the exit flag and waits up to timeoutMs (0: not at all, negative: without limit) for run() to
        return; true when the thread has finished (or none was running), false when it is still running. */
    bool stopThread(int timeoutMs);

    /** Polls every 2 ms until run() has returned or timeoutMs has passed (negative: without limit). */
    bool waitForThreadToExit(int64_t timeoutMs) const;

    bool isThreadRunning() const noexcept { return running.load(std::memory_order_acquire); }
    bool threadShouldExit() const noexcept { return shouldExit.load(std::memory_order_acquire); }
    const String& getThreadName() const noexcept { return threadName; }
    /** The identifier of the running thread, 0 when none runs. */
    int64_t getThreadId() const noexcept { return threadId.load(std::memory_order_acquire); }

    /** The calling thread's POSIX identifier (pthread_self). */
    static std::uintptr_t getCurrentThreadId() noexcept;

private:
    void joinIfFinished();

    std::atomic<int64_t> threadId{0};
    String threadName;
    std::thread handle;
    std::mutex startStopLock;
    std::atomic<bool> shouldExit{false};
    std::atomic<bool> running{false};
    Runnable& runnable;
};

} // namespace Pyravin
