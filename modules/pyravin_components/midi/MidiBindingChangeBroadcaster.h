#pragma once

#include "pyravin_components/midi/MidiBindingChangeListener.h"
#include "pyravin_core/containers/Set.h"
#include "pyravin_core/threads/CriticalSection.h"

namespace Pyravin
{

/** Keeps the listeners of binding changes, in attachment order, and tells them about a change: the preset
    hook for a preset binding, the global hook for a global one. Attaching, detaching and telling may happen
   on different threads. */
class MidiBindingChangeBroadcaster
{
public:
    MidiBindingChangeBroadcaster() : listeners(16) {}
    MidiBindingChangeBroadcaster(const MidiBindingChangeBroadcaster&) = delete;
    MidiBindingChangeBroadcaster& operator=(const MidiBindingChangeBroadcaster&) = delete;
    virtual ~MidiBindingChangeBroadcaster() = default;

    /** Does nothing when the listener is attached already. */
    virtual void attachListener(MidiBindingChangeListener* listener);
    virtual void detachListener(MidiBindingChangeListener* listener);

protected:
    void notifyListeners(const MidiBinding& binding, MidiBindingChangeType::Value change);

private:
    Set<MidiBindingChangeListener*> listeners;
    CriticalSection listenersLock;
};

} // namespace Pyravin
