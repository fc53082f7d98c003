#pragma once

#include "pyravin_core/services/Result.h"
#include "pyravin_core/text/String.h"
#include "pyravin_core/variant/Variant.h"

namespace Pyravin
{

/** Reads the framework's JSON dialect into a Variant tree.

    The root must be an object or an array (blanks before it are skipped, text after it is not examined); an
    empty or blank text reads as null. Leniencies kept from the dialect: trailing commas, anything between a
    member name and its colon is skipped, a repeated name keeps its first position and takes the last value,
    numbers may start with + or carry leading zeros, raw control characters may appear inside strings.
    Strings and member names take the escapes that JSONUtils describes.

    Every malformed input gives a failed Result with one of the fixed messages; the sub-reader that finds the
    fault sets its own output to null while enclosing containers keep what they had read. Nesting deeper
    than maxDepth containers fails with "Maximum nesting depth exceeded.", so no input can exhaust the stack.
    Integer tokens beyond the 32-bit range read as doubles instead of being clamped. */
class JSONParser
{
public:
    static constexpr int maxDepth = 256;

    /** Reading position inside the text: the sub-readers advance it past what they read. */
    struct Cursor
    {
        const char* position;
        const char* end;
        int depth = 0;
    };

    static Result parse(const String& text, Variant& output);

    /** Each reads one construct and leaves the cursor after it: parseObject and parseArray start after the
        opening bracket, parseString after the opening quote, parseValue and parseNumber at the first
        character. */
    static Result parseObject(Cursor& cursor, Variant& output);
    static Result parseArray(Cursor& cursor, Variant& output);
    static Result parseValue(Cursor& cursor, Variant& output);
    static Result parseString(Cursor& cursor, Variant& output);
    static Result parseNumber(Cursor& cursor, Variant& output);
};

} // namespace Pyravin
