#pragma once

#include "pyravin_core/text/String.h"

#include <cstdint>

namespace Kavaro
{

/** The catalogue of the nine device models a slot of the chain can hold: one immutable descriptor per model,
    built on first request from the model's record (ModelRecords) and kept until exit. Stored presets name a
    model by its display name. */
class Model
{
public:
    enum Value : int32_t
    {
        BossGE7 = 0,
        AirisEffectsLiverkick = 1,
        MaxonApex = 2,
        VudaveDuzeder = 3,
        DidurarivOvizudAvurazoro = 4,
        MarshallJCM800HotModV2 = 5,
        MarrowindGEQ10 = 6,
        DigitalDelay = 7,
        DigitalReverb = 8
    };

    static constexpr int numModels = DigitalReverb + 1;

    /** Slot kinds a model fits; each model carries exactly one. */
    struct Kind
    {
        static constexpr uint64_t Stompbox = 1;
        static constexpr uint64_t Amplifier = 2;
        static constexpr uint64_t Cabinet = 4;
        static constexpr uint64_t Effect = 16;
    };

    class Descriptor
    {
    public:
        Descriptor(const Pyravin::String& name, const Pyravin::String& description,
                   const Pyravin::String& tags, uint64_t kinds, bool oversampled, bool enabled);

        /** Whether the tags contain the query, trimmed, as a substring ignoring case; an empty query matches.
         */
        bool hasTag(const Pyravin::String& query) const;

        /** Whether the model fits a slot of the given kind (the masks share a bit). */
        bool fits(uint64_t slotKind) const noexcept { return (kinds & slotKind) != 0; }

        const Pyravin::String name;
        const Pyravin::String description;
        const Pyravin::String tags;
        const uint64_t kinds;
        const bool oversampled;
        const bool enabled;
    };

    /** The descriptor of id, or null outside 0 to numModels - 1; the same id always gives the same object. */
    static const Descriptor* getDescriptor(Value id);

    /** The first model whose display name equals text exactly; 0 when none does. */
    static Value fromName(const Pyravin::String& text);

    /** Like fromName, but tells whether a model matched. */
    static bool find(const Pyravin::String& text, Value& model);
};

} // namespace Kavaro
