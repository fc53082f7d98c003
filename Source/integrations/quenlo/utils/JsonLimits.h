#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/** Bounds on a JSON text from outside the program (service answers, session, settings and stored texts),
    checked in one pass without building anything, before any parser sees the text. The parsers behind it
    recurse once per nesting level, and JUCE's object adds each member with a search through the members
    before it, so depth, total values and members of one object are all bounded. */
struct JsonLimits
{
    int mMaxDepth = 512;
    /** Values of all kinds in the whole text (containers and scalars). */
    size_t mMaxValues = 200000;
    /** Elements of one array or members of one object. */
    size_t mMaxMembers = 20000;

    /** Why the text exceeds a bound ("nested deeper than 512 levels", ...), or nothing when it keeps to
        all of them. Says nothing of whether the text is valid JSON: the parser decides that. */
    std::optional<std::string> check(std::string_view text) const;
};
