#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws one frame of a film strip, the source rectangle frame of strip, stretched over target: the form of
    Graphics::drawImage that takes a source rectangle, with a target that may start between pixels. The frame
    is a view into the strip's pixels (no copy) and its edges are its own, so resampling never reaches into the
    neighbouring frames. */
inline void drawFilmStripFrame(juce::Graphics& g, const juce::Image& strip, juce::Rectangle<int> frame,
                               juce::Rectangle<float> target)
{
    if (frame.isEmpty() || target.isEmpty())
        return;
    g.drawImageTransformed(strip.getClippedImage(frame),
                           juce::AffineTransform::scale(target.getWidth() / static_cast<float>(frame.getWidth()),
                                                        target.getHeight() / static_cast<float>(frame.getHeight()))
                               .translated(target.getX(), target.getY()),
                           false);
}

/** The area of a frame drawn at 1 / scaleX by 1 / scaleY of the bounds, whole pixels, centred in them. */
inline juce::Rectangle<float> centredFrameArea(juce::Rectangle<int> bounds, float scaleX, float scaleY)
{
    const int width = static_cast<int>((1.0f / scaleX) * static_cast<float>(bounds.getWidth()));
    const int height = static_cast<int>((1.0f / scaleY) * static_cast<float>(bounds.getHeight()));
    if (width <= 0 || height <= 0)
        return {};
    return juce::Rectangle<float>(static_cast<float>(width), static_cast<float>(height))
        .withCentre(bounds.toFloat().getCentre());
}
