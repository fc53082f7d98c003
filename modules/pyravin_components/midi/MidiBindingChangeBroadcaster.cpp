/*
 * Adds, removes and calls listeners under one lock. The lock is held for the whole round of calls,
 * so detaching on another thread waits until a running round has ended.
 */
#include "pyravin_components/midi/MidiBindingChangeBroadcaster.h"

#include <mutex>

namespace Pyravin
{

void MidiBindingChangeBroadcaster::attachListener(MidiBindingChangeListener* listener)
{
    const std::lock_guard<CriticalSection> guard(listenersLock);
    listeners.add(listener);
}

void MidiBindingChangeBroadcaster::detachListener(MidiBindingChangeListener* listener)
{
    const std::lock_guard<CriticalSection> guard(listenersLock);
    listeners.removeFirstOccurence(listener);
}

void MidiBindingChangeBroadcaster::notifyListeners(const MidiBinding& binding,
                                                   MidiBindingChangeType::Value change)
{
    const std::lock_guard<CriticalSection> guard(listenersLock);
    // The binding's own scope picks the hook; a type other than Preset goes to the global one.
    for (MidiBindingChangeListener* listener : listeners)
        if (binding.type == MidiBinding::Type::Preset)
            listener->onPresetMidiBindingChanged(*this, binding, change);
        else
            listener->onGlobalMidiBindingChanged(*this, binding, change);
}

} // namespace Pyravin
