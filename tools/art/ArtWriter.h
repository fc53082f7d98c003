#pragma once

#include "ArtCatalogue.h"

#include <juce_core/juce_core.h>

namespace KavaroArt
{

/** Paints the catalogue, writes one resource archive per archive name ("<name>.rsc": a zip of PNG entries at
    its top level) into the folder and a contact sheet of every image into its own file. Returns false on a
    write error. */
bool writeAll(const juce::File& folder, const juce::File& contactSheetFile, juce::String& error);

/** Writes the program's icon (paintApplicationIcon) as a PNG of the given side, creating its folder. Returns
    false on a write error. */
bool writeApplicationIcon(const juce::File& file, int size, juce::String& error);

} // namespace KavaroArt
