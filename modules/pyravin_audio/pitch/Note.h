#pragma once

#include "pyravin_core/text/String.h"

#include <cstdint>

namespace Pyravin
{

/** The 88 keys of a piano, "A0" to "C8", and their pitch classes. */
struct Note
{
    /** Key index, 0 ("A0") to 87 ("C8"). */
    enum Value : int32_t
    {
        first = 0,
        last = 87,
        count = 88
    };

    /** The 88 names in key order, the sharp after the octave digit ("A0", "A0#", "B0", "C1", ... "C8"); built
        once, on first use. */
    static const String* getNames();

    struct Class
    {
        /** Pitch class, 0 C to 11 B. */
        enum Value : int32_t
        {
            C,
            CSharp,
            D,
            DSharp,
            E,
            F,
            FSharp,
            G,
            GSharp,
            A,
            ASharp,
            B
        };

        /** (key + 9) mod 12; C for a key outside 0 .. 87. */
        static Value fromNote(Note::Value note) noexcept
        {
            return note >= 0 && note < count ? static_cast<Value>((note + 9) % 12) : C;
        }

        /** "C" to "B", or "Error" for a value outside 0 .. 11. */
        static String toString(Value value);
    };
};

} // namespace Pyravin
