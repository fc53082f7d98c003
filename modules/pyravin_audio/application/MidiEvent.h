/*
 * Packs controller and program-change messages into raw MIDI bytes and recognises them again by
 * their length and the upper four bits of the first byte.
 */
#pragma once

#include <cstdint>

namespace Pyravin
{

/** One short MIDI message of an audio block: up to three bytes and its sample position in the block. */
struct MidiEvent
{
    uint8_t data[3] = {0, 0, 0};
    int32_t size = 0;
    int32_t samplePosition = 0;

    static MidiEvent controller(int channel, int number, int value, int position = 0) noexcept
    {
        // Channels count from 1: channel 1 gives 0xB0 and channel 16 gives 0xBF. The masks wrap
        // out-of-range arguments instead of clamping them, so a value of 128 becomes 0.
        return {{static_cast<uint8_t>(0xB0 | ((channel - 1) & 0x0F)), static_cast<uint8_t>(number & 0x7F),
                 static_cast<uint8_t>(value & 0x7F)},
                3,
                position};
    }
    static MidiEvent programChange(int channel, int program, int position = 0) noexcept
    {
        return {
            {static_cast<uint8_t>(0xC0 | ((channel - 1) & 0x0F)), static_cast<uint8_t>(program & 0x7F), 0},
            2,
            position};
    }

    bool isController() const noexcept { return size >= 3 && (data[0] & 0xF0) == 0xB0; }
    bool isProgramChange() const noexcept { return size >= 2 && (data[0] & 0xF0) == 0xC0; }
    // Meaningful only once isController() holds, as the byte is returned unchecked.
    int getControllerNumber() const noexcept { return data[1]; }
    int getControllerValue() const noexcept { return data[2]; }
    int getProgramChangeNumber() const noexcept { return data[1]; }
};

} // namespace Pyravin
