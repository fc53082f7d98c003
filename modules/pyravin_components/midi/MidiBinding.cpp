/*
 * Translates special-action ids to names and back through one table that follows the order of the
 * ids.
 */
#include "pyravin_components/midi/MidiBinding.h"

namespace Pyravin
{

namespace
{
// An id's name stands at id - first: TapTempo, 0x10005, is entry 5. A new id needs its name at the
// matching place.
constexpr const char* specialActionNames[] = {"Preset - Next",          "Preset - Previous",
                                              "Preset - User selected", "Tuner - Show/Hide",
                                              "Metronome - On/Off",     "Tap Tempo"};
} // namespace

String MidiBinding::SpecialParameterId::getName(int32_t parameterId)
{
    if (!isSpecial(parameterId))
        return String::empty;
    return String(specialActionNames[parameterId - first]);
}

int32_t MidiBinding::SpecialParameterId::getIndex(const String& name)
{
    for (int32_t id = first; id <= last; ++id)
        if (name.equals(String(specialActionNames[id - first])))
            return id;
    return -1;
}

} // namespace Pyravin
