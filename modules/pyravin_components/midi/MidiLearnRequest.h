#pragma once

#include "pyravin_core/variant/Variant.h"

#include <cstdint>

namespace Pyravin
{

/** A request to bind the next incoming MIDI message to a target: a parameter index or one of the special
    actions 0x10000 to 0x10005. The scope says where the binding is kept: 0 with the current preset, 1 in the
    global bindings file; receivers ignore other scopes. */
struct MidiLearnRequest
{
    struct Data
    {
        int32_t parameterId = -1;
        /** Value the binding gives at the lowest and at the highest MIDI value (tap bindings: interval bounds
            in milliseconds). */
        float min = 0.0f;
        float max = 1.0f;
        Variant value;
        bool tap = false;
    };

    int32_t scope = 0;
    Data data;
};

/** Receives MIDI learn requests from controls: the application, which arms its learn loop, or a model
    editor, which passes them on. */
class MidiLearnListener
{
public:
    virtual ~MidiLearnListener() = default;
    virtual void onMidiLearn(const MidiLearnRequest&) {}
};

} // namespace Pyravin
