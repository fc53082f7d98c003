#pragma once

#include <juce_graphics/juce_graphics.h>

/**
 * What a component paints from pictures over its whole area, kept at the size it was last painted at. The
 * pictures are rescaled by JUCE's drawImage once for each size, physical pixel scale and key (the picture's
 * name, or what else chooses the pictures), and a paint then copies the kept pixels: rescaling a window-sized
 * picture on every paint was most of a repaint's work. The kept picture is what the paint drew directly,
 * pixel for pixel, since it is drawn the same way and copied at a whole-pixel offset.
 *
 * An opaque picture (one that covers every pixel of the area) is kept without alpha. Message thread only.
 */
class RescaledPicture
{
public:
    /** Draws over area what paintPictures(g, bounds) paints over bounds (the area at the origin), painting it
        again only when the area's size, the physical pixel scale or the key changed. */
    template <typename PaintPictures>
    void draw(juce::Graphics& g, juce::Rectangle<int> area, const juce::String& key, bool opaque,
              PaintPictures&& paintPictures)
    {
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        if (needsPainting(area, scale, key, opaque))
        {
            juce::Graphics picture(prepare(area, scale, key, opaque));
            picture.addTransform(juce::AffineTransform::scale(scale));
            paintPictures(picture, area.withZeroOrigin().toFloat());
        }
        drawKept(g, area);
    }

    /** Lets go of the kept picture. */
    void clear();

    const juce::Image& getKept() const noexcept { return kept; }

private:
    bool needsPainting(juce::Rectangle<int> area, float scale, const juce::String& key, bool opaque) const;
    juce::Image& prepare(juce::Rectangle<int> area, float scale, const juce::String& key, bool opaque);
    void drawKept(juce::Graphics& g, juce::Rectangle<int> area) const;

    juce::Image kept;
    juce::Rectangle<int> keptArea;
    float keptScale = 0.0f;
    juce::String keptKey;
    bool keptOpaque = false;
};
