#pragma once

#include <cstdint>

namespace Pyravin
{

/** The MIDI messages a binding reacts to. */
struct MidiMessageType
{
    enum Value : int32_t
    {
        ControlChange = 0,
        ProgramChange = 1,
        None = 3
    };
};

/** Which message an existing binding listens to: its type and number (controller or program number). */
struct MidiMessageReference
{
    int32_t messageType = MidiMessageType::None;
    uint8_t number = 0;
};

/** The message that completes a learning: its type (CC or PC) and number. */
struct MidiLearnMessage
{
    int32_t messageType = MidiMessageType::None;
    uint8_t number = 0;
};

} // namespace Pyravin
