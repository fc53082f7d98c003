/*
 * Checks the life of a Thread that runs a Runnable: starting, asking it to stop through an exit
 * flag, waiting with or without a bound, and destruction. Stopping is cooperative, so a run that
 * ignores the flag outlasts a bounded stop and the caller gets false. The work objects differ in
 * how they treat the flag, and they talk to the test through atomics. The last test covers the
 * lock by itself.
 */
#include "pyravin_core/threads/Thread.h"
#include "pyravin_core/threads/CriticalSection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace Pyravin;

namespace
{
/** Polls its thread's exit flag, as cooperative work does. */
class PollingThread : public Thread, private Runnable
{
public:
    PollingThread() : Thread(String("polling"), *this) {}
    // The run uses this class's members, which are gone by the time the base destructor runs, so
    // it must be stopped here, with no time limit.
    ~PollingThread() override { stopThread(-1); }

    std::atomic<int> loops{0};
    std::atomic<bool> started{false};

private:
    void run() override
    {
        started = true;
        while (!threadShouldExit())
        {
            ++loops;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
};

/** Ignores the exit flag until released. */
class StubbornWork : public Runnable
{
public:
    void run() override
    {
        while (!released.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::atomic<bool> released{false};
};

class NoWork : public Runnable
{
public:
    void run() override {}
};
} // namespace

TEST(Thread, NeverStartedThreadStopsAtOnce)
{
    NoWork work;
    const auto start = std::chrono::steady_clock::now();
    {
        Thread thread(String("idle"), work);
        EXPECT_FALSE(thread.isThreadRunning());
        EXPECT_TRUE(thread.stopThread(1000));
        EXPECT_TRUE(thread.waitForThreadToExit(-1));
        EXPECT_EQ(thread.getThreadId(), 0);
        EXPECT_EQ(thread.getThreadName().toStdString(), "idle");
    }
    // Far below the 1000 ms allowed to stopThread, so neither call can have waited out a timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST(ThreadThreadSafety, StartAndStopThroughTheExitFlag)
{
    PollingThread thread;
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE(thread.startThread());
        EXPECT_TRUE(thread.isThreadRunning());
        EXPECT_FALSE(thread.startThread()); // already running
        // Makes sure the run has begun, so that the stop meets a live thread.
        while (!thread.started.load())
            std::this_thread::yield();
        EXPECT_TRUE(thread.stopThread(5000));
        EXPECT_FALSE(thread.isThreadRunning());
        EXPECT_EQ(thread.getThreadId(), 0);
        // Reset for the next round, which would otherwise see the old value and not wait for its
        // own run.
        thread.started = false;
    }
    EXPECT_GT(thread.loops.load(), 0);
}

TEST(ThreadThreadSafety, BoundedWaitReportsAThreadThatKeepsRunning)
{
    // Declared before the thread so that it outlives it, as the run keeps using it.
    StubbornWork work;
    Thread thread(String("stubborn"), work);
    ASSERT_TRUE(thread.startThread());

    const auto start = std::chrono::steady_clock::now();
    // A limit of 0 only asks whether the thread has ended.
    EXPECT_FALSE(thread.waitForThreadToExit(0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));

    EXPECT_FALSE(thread.stopThread(20));
    EXPECT_TRUE(thread.isThreadRunning()); // never killed
    // The timed-out stop leaves its request standing.
    EXPECT_TRUE(thread.threadShouldExit());

    // Without this the unbounded wait below would never return.
    work.released = true;
    EXPECT_TRUE(thread.waitForThreadToExit(-1));
    EXPECT_TRUE(thread.stopThread(0));
    EXPECT_FALSE(thread.isThreadRunning());
}

TEST(ThreadThreadSafety, DestructorWaitsForTheRun)
{
    std::atomic<bool> finished{false};
    class Slow : public Runnable
    {
    public:
        explicit Slow(std::atomic<bool>& done) : done(done) {}
        void run() override
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            done = true;
        }
        std::atomic<bool>& done;
    } work(finished);
    {
        // Nothing stops or waits explicitly: leaving the block while the run still sleeps must
        // wait for it, or done would still be false.
        Thread thread(String("slow"), work);
        ASSERT_TRUE(thread.startThread());
    }
    EXPECT_TRUE(finished.load());
}

TEST(CriticalSectionThreadSafety, SerialisesIncrements)
{
    CriticalSection lock;
    long counter = 0;
    auto work = [&]
    {
        for (int i = 0; i < 10000; ++i)
        {
            const std::lock_guard<CriticalSection> hold(lock);
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    // Two threads add 10000 each. The counter is a plain long, so without the lock increments
    // could be lost.
    EXPECT_EQ(counter, 20000);
    EXPECT_TRUE(lock.tryLock());
    lock.unlock();
}
