#pragma once

#include "pyravin_core/services/Result.h"
#include "pyravin_core/text/String.h"
#include "pyravin_core/variant/Variant.h"

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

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

    /** One element of the array read aside by parseSettingElementsAside: its bytes are [begin, end) of the
        text. It is canonical when those bytes are exactly what JSONSerializer writes for the value read from
        them. Either way value holds only the element's outline (objects with their members down to two
        levels, deeper objects and every array empty): the whole element is in its bytes. */
    struct ElementText
    {
        size_t begin = 0;
        size_t end = 0;
        bool canonical = false;
        Variant value;
        /** What the known-texts function gave for the bytes (then canonical, and value null), else -1. */
        int known = -1;
    };

    /** Tells whether bytes are those of a value known to be canonical (read as such before): an index of
        the caller's choosing, or -1. */
    using KnownTexts = std::function<int(std::string_view bytes)>;

    /** As parse, except that when the root is an object, the elements of its member of that name (when an
        array) are not kept in output, where that member is an empty array: they are appended to elements in
        their order, the way ElementText describes. A text this reads is read by parse to the same values, and
        a text it refuses is refused by parse with the same message. */
    static Result parseSettingElementsAside(const String& text, const String& member, Variant& output,
                                            std::vector<ElementText>& elements);
    /** As above; an object element whose bytes known recognises is taken as it is, without being read. */
    static Result parseSettingElementsAside(const String& text, const String& member, Variant& output,
                                            std::vector<ElementText>& elements, const KnownTexts& known);

    /** Cuts an element's outline further, to what the caller looks at: a large list's outlines are all held
        until the text is read. */
    using OutlineCut = std::function<void(Variant& outline)>;
    /** As above; each outline read goes through cut before it is kept. */
    static Result parseSettingElementsAside(const String& text, const String& member, Variant& output,
                                            std::vector<ElementText>& elements, const KnownTexts& known,
                                            const OutlineCut& cut);

    /** Reads one value standing alone in [begin, end) (blanks around it are allowed). */
    static Result parseValue(const char* begin, const char* end, Variant& output);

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
