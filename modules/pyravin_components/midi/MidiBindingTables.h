#pragma once

#include "pyravin_components/midi/MidiBinding.h"
#include "pyravin_core/containers/HashMap.h"
#include "pyravin_core/containers/Set.h"

#include <array>
#include <cstdint>

namespace Pyravin
{

/** One state of all MIDI bindings: the preset and the global scope, each a map from message number to the set
    of bindings of that number, for control changes (CC) and program changes (PC). Within one set a target
    occurs at most once.

    The message thread builds a state as a copy of the published one, changes the copy's maps and calls
   index() before it publishes it; from then on the state is never changed again, so the audio thread can read
   it while the message thread builds the next one. getBindingsInForce is the audio thread's look-up: one
   array access, no hashing, no allocation. */
class MidiBindingTables
{
public:
    using BindingSet = Set<MidiBinding>;
    using BindingMap = HashMap<uint8_t, BindingSet>;

    MidiBindingTables() { index(); }
    /** A copy of other's maps, indexed. */
    MidiBindingTables(const MidiBindingTables& other);
    MidiBindingTables& operator=(const MidiBindingTables&) = delete;

    BindingMap& mapOf(bool global, int32_t messageType) noexcept;
    const BindingMap& mapOf(bool global, int32_t messageType) const noexcept;

    /** The bindings a message drives: the preset set of its type and number when that set is not empty (a
        number with any preset binding ignores the global bindings of that type), else the global set; null
        when the number has no binding of either scope. Any message type other than CC reads the PC tables. */
    const BindingSet* getBindingsInForce(int32_t messageType, uint8_t number) const noexcept
    {
        return inForce[messageType == MidiMessageType::ControlChange ? 0 : 1][number & 0x7f];
    }

    /** Rebuilds the look-up of getBindingsInForce from the maps; call after changing them. */
    void index() noexcept;

private:
    BindingMap presetCC{16, 0.75f};
    BindingMap presetPC{16, 0.75f};
    BindingMap globalCC{16, 0.75f};
    BindingMap globalPC{16, 0.75f};
    std::array<std::array<const BindingSet*, 128>, 2> inForce{};
};

} // namespace Pyravin
