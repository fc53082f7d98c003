#pragma once

#include "pyravin_core/text/String.h"
#include "pyravin_core/variant/Variant.h"

#include <string>

namespace Pyravin
{

/** Writes a Variant tree as one line of the framework's JSON dialect: "{ " and " }" around objects, "[ " and
    " ]" around arrays, ", " between entries and " : " between a name and its value.

    Integers are written with "%i". A double zero is written as 0 and any other double with "%f" (six
    decimals) when that text reads back as the same double; otherwise with the shortest text that does (for
    example 1e-07 or 0.1234567). Non-finite doubles, a string value holding a null String and the null kind
    are written as null. Strings and member names are escaped as JSONUtils describes, so every text written
    here is standard JSON that reads back to the same values. A member whose name is null or empty, which the
    reader would refuse, is left out. */
class JSONSerializer
{
public:
    static String serialize(const Variant& value);
    static String serializeJSONObject(const Variant& object);
    static String serializeJSONArray(const Variant& array);

    /** Appends the text of value to out (the core of the three above). */
    static void appendValue(std::string& out, const Variant& value);

    /** The text of bytes appended with appendValue, as serialize gives it. */
    static String toText(const std::string& bytes);

private:
    /** Appends the text of a double as described above. */
    static void appendDouble(std::string& out, double value);
};

} // namespace Pyravin
