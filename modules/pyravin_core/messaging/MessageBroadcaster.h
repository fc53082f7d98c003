#pragma once

#include "pyravin_core/containers/Set.h"
#include "pyravin_core/messaging/Message.h"
#include "pyravin_core/messaging/MessageListener.h"

namespace Pyravin
{

/** Tells its attached listeners, in attachment order, about messages of the deriving class. Listeners are not
    owned; attaching, detaching and sending all happen on one thread (the message thread). */
class MessageBroadcaster
{
public:
    virtual ~MessageBroadcaster() = default;

    /** Appends the listener unless it is attached already. */
    virtual void attachListener(MessageListener* listener) { listeners.insertLast(listener); }

    /** Removes the listener; an absent one changes nothing. */
    virtual void detachListener(MessageListener* listener)
    {
        for (int i = 0; i < listeners.size(); ++i)
            if (listeners[i] == listener)
            {
                listeners.remove(i);
                return;
            }
    }

    int getNumListeners() const noexcept { return listeners.size(); }

protected:
    /** Calls onMessage of every listener in order, with this broadcaster as the sender. */
    void broadcast(const Message& message)
    {
        for (int i = 0; i < listeners.size(); ++i)
            listeners[i]->onMessage(this, message);
    }

    void broadcast(int32_t type, const char* category, void* payload = nullptr)
    {
        broadcast(Message{type, category, payload});
    }

private:
    Set<MessageListener*> listeners;
};

} // namespace Pyravin
