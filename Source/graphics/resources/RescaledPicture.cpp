/*
 * Keeps one rendered picture together with the size, scale, key and opacity it was made for. On
 * each draw needsPainting compares these, prepare replaces the picture if one differs, and
 * drawKept copies it to the target.
 */
#include "graphics/resources/RescaledPicture.h"

namespace
{
// At scale 1.25 a size of 100 gives 125 pixels. The minimum of 1 keeps an empty area from asking
// for an image without pixels.
int physical(int size, float scale)
{
    return juce::jmax(1, juce::roundToInt(static_cast<float>(size) * scale));
}
} // namespace

void RescaledPicture::clear()
{
    kept = juce::Image();
    keptKey = juce::String();
}

bool RescaledPicture::needsPainting(juce::Rectangle<int> area, float scale, const juce::String& key,
                                    bool opaque) const
{
    // The position is left out on purpose of the comparison: a moved area of the same size reuses
    // the picture.
    return !kept.isValid() || area.getWidth() != keptArea.getWidth() ||
           area.getHeight() != keptArea.getHeight() || scale != keptScale || opaque != keptOpaque ||
           key != keptKey;
}

juce::Image& RescaledPicture::prepare(juce::Rectangle<int> area, float scale, const juce::String& key,
                                      bool opaque)
{
    // A software image, as the window's own: the copy in paint is a plain blit.
    kept = juce::Image(opaque ? juce::Image::RGB : juce::Image::ARGB, physical(area.getWidth(), scale),
                       physical(area.getHeight(), scale), true, juce::SoftwareImageType());
    keptArea = area;
    keptScale = scale;
    keptKey = key;
    keptOpaque = opaque;
    return kept;
}

void RescaledPicture::drawKept(juce::Graphics& g, juce::Rectangle<int> area) const
{
    if (area.isEmpty())
        return;
    // Scales by the real pixel count, not by the inverse of the display scale, because physical
    // rounds: 101 units at 1.25 become 126 pixels, and 101/126 fills the area exactly. The scaling
    // must precede the translation, or the position would be scaled too.
    g.drawImageTransformed(kept, juce::AffineTransform::scale(static_cast<float>(area.getWidth()) /
                                                                  static_cast<float>(kept.getWidth()),
                                                              static_cast<float>(area.getHeight()) /
                                                                  static_cast<float>(kept.getHeight()))
                                     .translated(static_cast<float>(area.getX()), static_cast<float>(area.getY())),
                           false);
}
