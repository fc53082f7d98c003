#pragma once

#include "ArtCatalogue.h"

#include <juce_core/juce_core.h>

namespace KavaroArt
{

/** Paints the catalogue, writes one resource archive per archive name ("<name>.rsc": a zip of PNG entries at
    its top level) into the folder and a contact sheet of every image into its own file. Returns false on a
    write error. */
bool writeAll(const juce::File& folder, const juce::File& contactSheetFile, juce::String& error);

} // namespace KavaroArt
