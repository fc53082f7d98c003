#pragma once

#include "pyravin_core/messaging/Message.h"

namespace Pyravin
{

class MessageBroadcaster;

/** Receives the messages of the broadcasters it is attached to, synchronously on the sending thread. */
class MessageListener
{
public:
    virtual ~MessageListener() = default;
    virtual void onMessage(MessageBroadcaster* sender, const Message& message) = 0;
};

} // namespace Pyravin
