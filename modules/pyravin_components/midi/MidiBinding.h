#pragma once

#include "pyravin_components/midi/MidiMessageType.h"
#include "pyravin_core/text/String.h"
#include "pyravin_core/variant/Variant.h"

#include <cstdint>

namespace Pyravin
{

/** Ties one MIDI message number to one target: a parameter (by its index in the application's parameter list)
    or a special action. A CC maps the controller value onto [min, max]; a PC toggles between the two ends; a
   tap binding forwards the arrival time of the message. Two bindings are equal when their targets are. */
class MidiBinding
{
public:
    struct Type
    {
        enum Value : int32_t
        {
            Preset = 0,
            Global = 1
        };
    };

    /** Targets that are actions of the application rather than parameters. */
    struct SpecialParameterId
    {
        enum Value : int32_t
        {
            PresetNext = 0x10000,
            PresetPrevious = 0x10001,
            PresetUserSelected = 0x10002,
            TunerShowHide = 0x10003,
            MetronomeOnOff = 0x10004,
            TapTempo = 0x10005
        };

        static constexpr int32_t first = PresetNext;
        static constexpr int32_t last = TapTempo;

        static bool isSpecial(int32_t parameterId) noexcept
        {
            return parameterId >= first && parameterId <= last;
        }
        /** "Preset - Next" and the others; an empty String for an id that is not a special action. */
        static String getName(int32_t parameterId);
        /** The id of an exact special-action name, or -1. */
        static int32_t getIndex(const String& name);
    };

    MidiBinding(Type::Value type, int32_t parameterId, int32_t messageType, int32_t data, float min,
                float max, const Variant& extraValue, bool tap)
        : type(type), parameterId(parameterId), messageType(messageType), data(data), min(min), max(max),
          extraValue(extraValue), tap(tap)
    {
    }

    /** What lookups return when nothing was found: preset type, target -1, not learned, range 0..1. */
    static MidiBinding none()
    {
        return {Type::Preset, -1, MidiMessageType::None, -1, 0.0f, 1.0f, Variant(), false};
    }

    bool operator==(const MidiBinding& other) const noexcept { return parameterId == other.parameterId; }
    bool operator!=(const MidiBinding& other) const noexcept { return parameterId != other.parameterId; }

    bool isSpecial() const noexcept { return SpecialParameterId::isSpecial(parameterId); }

    Type::Value type;
    int32_t parameterId;
    int32_t messageType;
    int32_t data;
    float min;
    float max;
    Variant extraValue;
    bool tap;
};

} // namespace Pyravin
