#pragma once

#include "ArtCatalogue.h"

#include <juce_graphics/juce_graphics.h>

namespace KavaroArt
{

/** Paints one catalogue entry: a single image, or a film strip of entry.frames frames stacked vertically.
    Everything is drawn from deterministic formulas and hashed noise, so every run gives the same pixels. */
juce::Image paint(const Entry& entry);

} // namespace KavaroArt
