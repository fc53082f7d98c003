/*
 * Runs the Runnable on a std::thread while the running and shouldExit flags carry the state
 * between threads. startThread and stopThread take startStopLock, so only one of them touches the
 * handle at a time. The handle stays joinable after run returns, until a later start or stop joins
 * it.
 */
#include "pyravin_core/threads/Thread.h"

#include <chrono>
#include <pthread.h>
#include <system_error>

namespace Pyravin
{

Thread::Thread(const String& name, Runnable& runnableToUse) : threadName(name), runnable(runnableToUse) {}

Thread::~Thread()
{
    stopThread(-1);
}

void Thread::run()
{
    runnable.run();
}

std::uintptr_t Thread::getCurrentThreadId() noexcept
{
    return static_cast<std::uintptr_t>(pthread_self());
}

void Thread::joinIfFinished()
{
    if (handle.joinable() && !isThreadRunning())
        handle.join();
}

bool Thread::startThread()
{
    const std::lock_guard<std::mutex> hold(startStopLock);
    // A finished but unjoined thread must be joined first: assigning over a joinable std::thread
    // terminates the program.
    joinIfFinished();
    if (handle.joinable())
        return false;
    shouldExit.store(false, std::memory_order_release);
    // Set before the thread exists, so that a stop or wait straight after the start cannot mistake
    // it for finished.
    running.store(true, std::memory_order_release);
    try
    {
        handle = std::thread(
            [this]
            {
                threadId.store(static_cast<int64_t>(getCurrentThreadId()), std::memory_order_release);
                // Linux limits a thread name to 15 bytes plus the terminator and rejects longer
                // ones.
                if (!threadName.isNullOrEmpty())
                    pthread_setname_np(pthread_self(), threadName.toStdString().substr(0, 15).c_str());
                run();
                threadId.store(0, std::memory_order_release);
                running.store(false, std::memory_order_release);
            });
    }
    catch (const std::system_error&)
    {
        running.store(false, std::memory_order_release);
        return false;
    }
    return true;
}

bool Thread::stopThread(int timeoutMs)
{
    const std::lock_guard<std::mutex> hold(startStopLock);
    if (!handle.joinable())
        return true;
    shouldExit.store(true, std::memory_order_release);
    if (timeoutMs != 0)
        waitForThreadToExit(timeoutMs);
    // After a timeout the handle is kept, so a later stop can still join it.
    if (isThreadRunning())
        return false;
    handle.join();
    return true;
}

bool Thread::waitForThreadToExit(int64_t timeoutMs) const
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    while (isThreadRunning())
    {
        if (timeoutMs >= 0 && Clock::now() - start > std::chrono::milliseconds(timeoutMs))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace Pyravin
