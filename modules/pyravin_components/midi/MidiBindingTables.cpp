/*
 * Picks one of four maps by scope and message type, and flattens them into inForce, whose entries
 * point at sets inside those maps. The pointers go stale when a map changes, so index() has to run
 * again before the next look-up.
 */
#include "pyravin_components/midi/MidiBindingTables.h"

namespace Pyravin
{

MidiBindingTables::MidiBindingTables(const MidiBindingTables& other)
    : presetCC(other.presetCC), presetPC(other.presetPC), globalCC(other.globalCC), globalPC(other.globalPC)
{
    // Copied pointers would lead into other's maps, so the look-up is built from this object's
    // own.
    index();
}

MidiBindingTables::BindingMap& MidiBindingTables::mapOf(bool global, int32_t messageType) noexcept
{
    const bool cc = messageType == MidiMessageType::ControlChange;
    return global ? (cc ? globalCC : globalPC) : (cc ? presetCC : presetPC);
}

const MidiBindingTables::BindingMap& MidiBindingTables::mapOf(bool global, int32_t messageType) const noexcept
{
    const bool cc = messageType == MidiMessageType::ControlChange;
    return global ? (cc ? globalCC : globalPC) : (cc ? presetCC : presetPC);
}

void MidiBindingTables::index() noexcept
{
    const BindingMap* const preset[2] = {&presetCC, &presetPC};
    const BindingMap* const global[2] = {&globalCC, &globalPC};
    for (int type = 0; type < 2; ++type)
        for (int number = 0; number < 128; ++number)
        {
            const auto key = static_cast<uint8_t>(number);
            const BindingSet* set = preset[type]->find(key);
            // An empty preset set counts as none, so the number falls back to its global set.
            if (set == nullptr || set->size() == 0)
                set = global[type]->find(key);
            inForce[static_cast<size_t>(type)][static_cast<size_t>(number)] =
                set != nullptr && set->size() > 0 ? set : nullptr;
        }
}

} // namespace Pyravin
