#pragma once

// Conversions between Pyravin::File and juce::File, for code that links JUCE.

#include "pyravin_core/files/File.h"
#include "pyravin_core/text/JuceStringBridge.h"

#include <juce_core/juce_core.h>

namespace Pyravin
{

inline File::File(const juce::File& file) : fullPath(file.getFullPathName()) {}

inline juce::File File::toJuceFile() const
{
    return juce::File(juce::String::fromUTF8(fullPath.isNull() ? "" : fullPath.getCharPointer()));
}

} // namespace Pyravin
