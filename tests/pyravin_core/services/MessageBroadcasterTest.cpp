/*
 * Checks that a broadcast reaches the attached listeners in the order they were attached, with
 * sender, category and payload passed through unchanged. A test-only sender exposes the broadcast
 * call, and recorders append to one shared log, so the log shows both who was called and in which
 * order. Attaching twice or detaching a stranger must leave the listener list as it was.
 */
#include "pyravin_core/messaging/MessageBroadcaster.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Pyravin;

namespace
{
class Sender : public MessageBroadcaster
{
public:
    struct Message
    {
        static const char* getCategory()
        {
            static const char category[] = "Sender";
            return category;
        }
    };

    void send(int type, void* payload) { broadcast(type, Message::getCategory(), payload); }
};

class Recorder : public MessageListener
{
public:
    Recorder(std::vector<int>& log, int id) : log(log), id(id) {}
    void onMessage(MessageBroadcaster* s, const Pyravin::Message& message) override
    {
        sender = s;
        category = message.category;
        payload = message.payload;
        // Packs listener and type into one number: listener 2 receiving type 7 logs 2 * 100 + 7 =
        // 207. Types must stay below 100 to remain readable.
        log.push_back(id * 100 + message.type);
    }

    std::vector<int>& log;
    int id;
    MessageBroadcaster* sender = nullptr;
    const char* category = nullptr;
    void* payload = nullptr;
};
} // namespace

TEST(MessageBroadcaster, SendsToListenersInAttachmentOrder)
{
    std::vector<int> log;
    Sender sender;
    Recorder first(log, 1), second(log, 2);
    sender.attachListener(&first);
    sender.attachListener(&second);
    sender.attachListener(&first); // attached already
    EXPECT_EQ(sender.getNumListeners(), 2);

    int data = 5;
    sender.send(7, &data);
    EXPECT_EQ(log, (std::vector<int>{107, 207}));
    EXPECT_EQ(first.sender, &sender);
    // Compares addresses, not text, as both sides are const char*.
    EXPECT_EQ(first.category, Sender::Message::getCategory());
    EXPECT_EQ(first.payload, &data);

    sender.detachListener(&first);
    Recorder stranger(log, 3);
    sender.detachListener(&stranger); // not attached: nothing changes
    sender.send(8, nullptr);
    EXPECT_EQ(log, (std::vector<int>{107, 207, 208}));
    EXPECT_EQ(sender.getNumListeners(), 1);
}
