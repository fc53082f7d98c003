/*
 * Checks how ConcurrentObject hands whole states from one writer to one reader. The writer fills
 * the copy from getSpare and calls publish, or passes a finished state to publish; the reader
 * calls acquire and works on the returned reference until its next acquire. The first tests run
 * both roles in one thread to pin down which copy is touched, and the last runs them against each
 * other.
 */
#include "pyravin_core/threads/ConcurrentObject.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

using namespace Pyravin;

namespace
{
/** A state whose parts must always agree: a torn or overwritten copy shows as unequal values. */
struct State
{
    // Many words wide, so that a read overlapping a write would show a mix of values.
    std::array<long, 32> values{};

    void fill(long v) { values.fill(v); }
    bool isConsistent() const
    {
        for (long v : values)
            if (v != values[0])
                return false;
        return true;
    }
};
} // namespace

TEST(ConcurrentObject, PublicationsNeverTouchTheReadersCopy)
{
    ConcurrentObject<State> object;
    object.getSpare().fill(1);
    object.publish();
    State& held = object.acquire();
    EXPECT_EQ(held.values[0], 1);

    // Two publications between two reads: the copy in use stays as it was.
    for (long v : {2L, 3L})
    {
        State next;
        next.fill(v);
        object.publish(next);
        EXPECT_EQ(held.values[0], 1);
        EXPECT_TRUE(held.isConsistent());
        // If the spare were the held copy, the writer's next fill would change the state under the
        // reader.
        EXPECT_NE(&object.getSpare(), &held);
    }
    EXPECT_TRUE(object.hasNewState());
    // The reader gets the newest state; publication 2 is skipped, not queued.
    EXPECT_EQ(object.acquire().values[0], 3);
    EXPECT_FALSE(object.hasNewState());
    EXPECT_EQ(object.acquire().values[0], 3);
}

TEST(ConcurrentObject, InitialStateIsSharedByAllCopies)
{
    State initial;
    initial.fill(7);
    ConcurrentObject<State> object(initial);
    EXPECT_EQ(object.getCurrent().values[5], 7);
    EXPECT_EQ(object.getSpare().values[5], 7);
    EXPECT_FALSE(object.hasNewState());
    EXPECT_EQ(object.acquire().values[5], 7);
}

TEST(ConcurrentObjectThreadSafety, ReaderSeesWholeStatesInPublicationOrder)
{
    ConcurrentObject<State> object;
    constexpr long publications = 20000;
    std::atomic<bool> done{false};

    std::thread writer(
        [&]
        {
            for (long v = 1; v <= publications; ++v)
            {
                object.getSpare().fill(v);
                object.publish();
            }
            done.store(true, std::memory_order_release);
        });

    // The reader may run before the first publication and then sees the zeros a State starts with,
    // so the order check has to begin at 0.
    long lastSeen = 0;
    bool consistent = true;
    bool ordered = true;
    for (;;)
    {
        // Read before acquire, not after: once the flag is seen, every publication is visible, so
        // the last round checks the final state. The other way round, the loop could end on an
        // older one.
        const bool finished = done.load(std::memory_order_acquire);
        State& s = object.acquire();
        consistent = consistent && s.isConsistent();
        // Equal values are allowed, since acquire returns the same state again when nothing new
        // was published.
        ordered = ordered && s.values[0] >= lastSeen;
        lastSeen = s.values[0];
        // The reader may write into its own copy without disturbing the writer.
        s.values[0] = lastSeen;
        if (finished)
            break;
    }
    writer.join();
    EXPECT_TRUE(consistent);
    EXPECT_TRUE(ordered);
    EXPECT_EQ(object.acquire().values[0], publications);
}
