#pragma once

#include "pyravin_core/messaging/Message.h"

#include <cstdint>

/** What the application tells its listeners (the slot controller among them): one static category text, told
    apart by pointer, the message types and the payload of type 6, valid only during the broadcast. */
struct KavaroApplicationMessage
{
    enum Type : int32_t
    {
        ProgramReloaded = 0,
        CurrentStateRequested = 1,
        SampleRateChanged = 2,
        BlockSizeChanged = 3,
        TempoChanged = 4,
        MemoryReset = 5,
        /** A host parameter of a slot's block is changing (a panel, MIDI, automation, undo), before the host
            parameter and the preset keep the value; also on the audio thread. */
        SlotParameterChanged = 6,
        TunerShowHide = 7
    };

    /** Defined in one translation unit: receivers tell the category by its pointer, and an inline definition
        could hand each of them its own copy of the text. */
    static const char* getCategory() noexcept;

    /** Payload of type 6: the change, and the slot's answer that the host parameter and the preset follow. */
    struct SlotParameterChange
    {
        int index;
        float value;
        /** Cleared by the slot controller when the slot's processors refused the value. */
        bool taken = true;
    };

    /** The payload of a message 6 of this category, or null for any other message. */
    static SlotParameterChange* slotParameterChangeOf(const Pyravin::Message& message) noexcept
    {
        return message.category == getCategory() && message.type == SlotParameterChanged
                   ? static_cast<SlotParameterChange*>(message.payload)
                   : nullptr;
    }
};
