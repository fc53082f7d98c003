#include "pyravin_core/threads/HandOverQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using Pyravin::HandOverQueue;

namespace
{
struct Record
{
    int sequence = 0;
    bool precious = false; // a record a full queue must not drop
};

bool mayDrop(const Record& oldest)
{
    return !oldest.precious;
}

std::vector<int> drain(HandOverQueue<Record, 8>& queue)
{
    std::vector<int> sequences;
    Record record;
    while (queue.pop(record))
        sequences.push_back(record.sequence);
    return sequences;
}
} // namespace

// Pushed past its bound, the queue keeps the newest records in order: each push into a full queue drops the
// oldest record and counts it; nothing waits.
TEST(HandOverQueue, AFullQueueDropsTheOldestAndCountsIt)
{
    HandOverQueue<Record, 8> queue;
    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE(queue.push({i, false}, mayDrop));
    EXPECT_EQ(queue.getNumDropped(), 3u);
    EXPECT_EQ(drain(queue), (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(drain(queue).empty());

    // The ring wraps: a second round behaves the same.
    for (int i = 0; i < 9; ++i)
        queue.push({i, false}, mayDrop);
    EXPECT_EQ(queue.getNumDropped(), 4u);
    EXPECT_EQ(drain(queue).front(), 1);
}

// An oldest record that must not be dropped stays: the new record is refused and counted instead.
TEST(HandOverQueue, APreciousOldestRecordRefusesTheNewOne)
{
    HandOverQueue<Record, 8> queue;
    EXPECT_TRUE(queue.push({0, true}, mayDrop));
    for (int i = 1; i < 8; ++i)
        EXPECT_TRUE(queue.push({i, false}, mayDrop));
    EXPECT_FALSE(queue.push({8, false}, mayDrop));
    EXPECT_EQ(queue.getNumDropped(), 1u);
    EXPECT_EQ(drain(queue), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// A producer pushes far more than the queue holds while a consumer pops: every record popped comes in
// increasing order, and popped plus dropped accounts for every record pushed (run under ThreadSanitizer).
TEST(HandOverQueueThreadSafety, ProducerOverrunsAWorkingConsumer)
{
    HandOverQueue<Record, 8> queue;
    constexpr int count = 200000;
    std::atomic<bool> done{false};
    std::thread producer(
        [&]
        {
            for (int i = 0; i < count; ++i)
                queue.push({i, false}, mayDrop);
            done = true;
        });
    int popped = 0, last = -1;
    bool ordered = true;
    Record record;
    for (;;)
    {
        const bool finished = done.load();
        while (queue.pop(record))
        {
            ordered = ordered && record.sequence > last;
            last = record.sequence;
            ++popped;
        }
        if (finished)
            break;
    }
    producer.join();
    while (queue.pop(record))
        ++popped;
    EXPECT_TRUE(ordered);
    EXPECT_EQ(static_cast<uint64_t>(popped) + queue.getNumDropped(), static_cast<uint64_t>(count));
}
