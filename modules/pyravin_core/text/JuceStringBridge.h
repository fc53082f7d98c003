#pragma once

// Conversions between Pyravin::String and juce::String, for code that links JUCE.

#include "pyravin_core/text/String.h"

#include <juce_core/juce_core.h>

namespace Pyravin
{

inline String::String(const juce::String& text) : String(text.toRawUTF8()) {}

inline juce::String String::toJuceString() const
{
    return isNull() ? juce::String()
                    : juce::String::fromUTF8(getCharPointer(), static_cast<int>(getSizeInBytes(false)));
}

} // namespace Pyravin
