#pragma once

#include "pyravin_core/text/String.h"
#include "pyravin_core/variant/Variant.h"

#include <cstdint>

/** What a model editor tells its listeners (the slot controller among them): one static category text,
    told apart by pointer, and the payloads of its message types, each valid only during the broadcast.
    Types 0 to 3 report a set value, a set metadata entry and the two MIDI-learn requests; a drag of a control
    is framed by a gesture begin and end on the same parameter (a click sends both around its value), and a
    reset asks once for both processors' defaults, which the slot controller sets. */
struct KavaroModuleEditorMessage
{
    enum Type : int32_t
    {
        ParameterValue = 0,
        MetadataValue = 1,
        MidiLearnPreset = 2,
        MidiLearnGlobal = 3,
        GestureBegin = 4,
        GestureEnd = 5,
        DefaultsRequested = 6
    };

    static const char* getCategory() noexcept;

    /** Types 0, 4 and 5 (the value only for type 0). */
    struct ParameterValuePayload
    {
        int32_t index;
        float value;
    };

    /** Type 1. */
    struct MetadataValuePayload
    {
        Pyravin::String key;
        Pyravin::Variant value;
    };
};
