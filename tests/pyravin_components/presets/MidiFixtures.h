#pragma once

#include "pyravin_components/midi/MidiLearnHandler.h"

#include <initializer_list>

namespace MidiFixtures
{

using Special = Pyravin::MidiBinding::SpecialParameterId;
constexpr int32_t cc = Pyravin::MidiMessageType::ControlChange;
constexpr int32_t pc = Pyravin::MidiMessageType::ProgramChange;

/** The application parameters the MIDI-learn handlers of the tests are built with. */
inline Pyravin::Array<Pyravin::String> applicationParameterNames()
{
    Pyravin::Array<Pyravin::String> names;
    for (const char* name : {"Input Level", "AMP P12", "AMP P13", "Output Level"})
        names.add(Pyravin::String(name));
    return names;
}

} // namespace MidiFixtures
