#pragma once

#include "ArtCatalogue.h"

#include <juce_core/juce_core.h>

namespace KavaroArt
{

/** Paints the catalogue and writes one resource archive per archive name ("<name>.rsc": a zip of PNG entries
    at its top level) and a contact sheet of every image into the folder. Returns false on a write error. */
bool writeAll(const juce::File& folder, juce::String& error);

} // namespace KavaroArt
