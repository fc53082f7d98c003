#pragma once

#include "pyravin_components/midi/MidiBinding.h"

#include <cstdint>

namespace Pyravin
{

class MidiBindingChangeBroadcaster;

/** What happened to a binding. */
struct MidiBindingChangeType
{
    enum Value : int32_t
    {
        Learned = 0,
        MinChanged = 1,
        MaxChanged = 2,
        Removed = 4
    };
};

/** Told about every change of a preset binding (type 0) or a global binding (type 1). */
class MidiBindingChangeListener
{
public:
    virtual ~MidiBindingChangeListener() = default;

    virtual void onPresetMidiBindingChanged(MidiBindingChangeBroadcaster& source, const MidiBinding& binding,
                                            MidiBindingChangeType::Value change) = 0;
    virtual void onGlobalMidiBindingChanged(MidiBindingChangeBroadcaster& source, const MidiBinding& binding,
                                            MidiBindingChangeType::Value change) = 0;
};

} // namespace Pyravin
