/*
 * Clears the result first, so a refused text leaves it void, then measures the UTF-8 bytes against
 * the limits before parsing.
 */
#include "OutsideJson.h"

juce::Result parseOutsideJson(const juce::String& text, juce::var& result, const JsonLimits& limits)
{
    result = juce::var();
    const juce::CharPointer_UTF8 utf8 = text.toUTF8();
    if (const auto excess = limits.check(std::string_view(utf8.getAddress(), text.getNumBytesAsUTF8())))
        return juce::Result::fail("Malformed JSON: the text " + juce::String(*excess));
    return juce::JSON::parse(text, result);
}
