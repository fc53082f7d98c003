#include "standalone/MidiInputQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace
{
juce::MidiMessage controlChange(int channel, int controller, int value)
{
    juce::MidiMessage message = juce::MidiMessage::controllerEvent(channel, controller, value);
    message.setTimeStamp(juce::Time::getMillisecondCounterHiRes() * 0.001);
    return message;
}

/** Channel and controller of a control change, or channel and -1 for a program change. */
using Target = std::pair<int, int>;

/** What blocks of 256 samples pass on until the queue is empty: per block the count, and per target the
   values in the order they arrived. */
struct Delivery
{
    std::vector<int> perBlock;
    std::map<Target, std::vector<int>> values;
};

/** Whether the values of part appear in whole in the same order (what arrived is what was pushed, with some
    values left out at most). */
bool isInOrderWithin(const std::vector<int>& part, const std::vector<int>& whole)
{
    auto next = whole.begin();
    for (const int value : part)
    {
        next = std::find(next, whole.end(), value);
        if (next == whole.end())
            return false;
        ++next;
    }
    return true;
}

Delivery takeAll(MidiInputQueue& queue)
{
    Delivery delivery;
    juce::MidiBuffer block;
    MidiInputQueue::reserveBlock(block);
    for (int round = 0; round < 1000; ++round)
    {
        block.clear();
        queue.takeBlock(block, 256);
        if (block.isEmpty())
            break;
        delivery.perBlock.push_back(block.getNumEvents());
        int lastPosition = 0;
        for (const auto metadata : block)
        {
            EXPECT_GE(metadata.samplePosition, lastPosition);
            EXPECT_LT(metadata.samplePosition, 256);
            lastPosition = metadata.samplePosition;
            const juce::MidiMessage message = metadata.getMessage();
            if (message.isController())
                delivery.values[{message.getChannel(), message.getControllerNumber()}].push_back(
                    message.getControllerValue());
            else if (message.isProgramChange())
                delivery.values[{message.getChannel(), -1}].push_back(message.getProgramChangeNumber());
        }
    }
    return delivery;
}
} // namespace

// Bursts pushed between two blocks: one within a block's share arrives whole in the next block; one past it
// waits for the following blocks, in order; one past the queue's capacity drops what does not fit but keeps
// the newest value of each controller and program, and no controller ever steps back to an older value.
TEST(MidiInputQueue, BurstsPastABlockWaitAndAFullQueueKeepsEachControllersNewestValue)
{
    struct Case
    {
        int messages;
        bool everyMessageArrives;
    };
    for (const Case c : {Case{400, true}, Case{2000, true}, Case{10000, true}, Case{40000, false}})
    {
        SCOPED_TRACE(c.messages);
        MidiInputQueue queue;
        queue.reset(48000.0);
        // Ten controllers on two channels, the values counting up (modulo 128), then each one's last value
        // and a program change.
        std::map<Target, std::vector<int>> pushed;
        for (int i = 0; i < c.messages; ++i)
        {
            const int channel = 1 + i % 2, controller = 10 + i % 10, value = (i / 10) % 128;
            queue.push(controlChange(channel, controller, value));
            pushed[{channel, controller}].push_back(value);
        }
        queue.push(controlChange(1, 10, 99));
        pushed[{1, 10}].push_back(99);
        queue.push(juce::MidiMessage::programChange(2, 7));
        pushed[{2, -1}].push_back(7);

        const Delivery delivery = takeAll(queue);
        int total = 0;
        for (const int count : delivery.perBlock)
        {
            EXPECT_LE(count, MidiInputQueue::maxMessagesPerBlock);
            total += count;
        }
        if (c.everyMessageArrives)
        {
            EXPECT_EQ(total, c.messages + 2);
            const int share = MidiInputQueue::maxMessagesPerBlock;
            EXPECT_EQ(static_cast<int>(delivery.perBlock.size()), (c.messages + 2 + share - 1) / share);
        }
        else
            EXPECT_LT(total, c.messages);
        for (const auto& [target, values] : pushed)
        {
            SCOPED_TRACE(testing::Message()
                         << "channel " << target.first << ", controller " << target.second);
            const auto found = delivery.values.find(target);
            ASSERT_NE(found, delivery.values.end());
            EXPECT_EQ(found->second.back(), values.back());
            EXPECT_TRUE(isInOrderWithin(found->second, values));
        }
    }
}
