#pragma once

#include "ArtCatalogue.h"

#include <juce_graphics/juce_graphics.h>

namespace KavaroArt
{

/** Paints one catalogue entry: a single image, or a film strip of entry.frames frames stacked vertically.
    Everything is drawn from deterministic formulas and hashed noise, so every run gives the same pixels. */
juce::Image paint(const Entry& entry);

/** The font of the panels' captions at a height in pixels. */
juce::Font captionFont(float height);

/** Where a caption's text lies when its panel's reference layout is drawn `scale` times larger: centred on
    its point, as tall as its font and as wide as its text, or its `width` when that is narrower. */
juce::Rectangle<float> captionBox(const Caption& caption, float scale);

/** The program's icon for desktop menus: a square image of the given side in pixels, a loudspeaker cone on
    the theme's background with the program's initial. Deterministic like the catalogue's images. */
juce::Image paintApplicationIcon(int size);

} // namespace KavaroArt
