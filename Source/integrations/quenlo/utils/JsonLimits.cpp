/*
 * Measures a JSON text in one scan without parsing it. A stack of element counters stands for the
 * open containers, and a flag tells whether the current element has been counted; the first bound
 * exceeded ends the scan with its reason.
 */
#include "JsonLimits.h"

#include <vector>

std::optional<std::string> JsonLimits::check(std::string_view text) const
{
    // One counter of elements per open container; its size is the depth.
    std::vector<size_t> open;
    size_t values = 0;
    bool inString = false;
    bool escaped = false;
    // Set once the current element is counted, so that 12 counts once and a member's name and
    // value count together: {"a":[1,2]} gives four values, one for the object, one for the member
    // and two for the numbers.
    bool valueStarted = false;
    for (const char c : text)
    {
        // Brackets and commas inside a string are text and must not change the depth or the
        // counts.
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c)
        {
        case '"':
            inString = true;
            [[fallthrough]];
        default:
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ':')
                break;
            if (!valueStarted)
            {
                valueStarted = true;
                if (++values > mMaxValues)
                    return "holds more than " + std::to_string(mMaxValues) + " values";
                if (!open.empty() && ++open.back() > mMaxMembers)
                    return "has a container of more than " + std::to_string(mMaxMembers) + " elements";
            }
            break;
        case '[':
        case '{':
            if (!valueStarted)
            {
                if (++values > mMaxValues)
                    return "holds more than " + std::to_string(mMaxValues) + " values";
                if (!open.empty() && ++open.back() > mMaxMembers)
                    return "has a container of more than " + std::to_string(mMaxMembers) + " elements";
            }
            if (open.size() >= static_cast<size_t>(mMaxDepth))
                return "is nested deeper than " + std::to_string(mMaxDepth) + " levels";
            open.push_back(0);
            valueStarted = false;
            break;
        case ']':
        case '}':
            if (!open.empty())
                open.pop_back();
            // The closed container belongs to an element already counted, so nothing more is
            // counted before the next comma.
            valueStarted = true;
            break;
        case ',':
            valueStarted = false;
            break;
        }
    }
    return std::nullopt;
}
