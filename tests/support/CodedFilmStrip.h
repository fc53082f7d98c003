#pragma once

// Film strips whose frames can be told apart by one pixel: frame k is filled with a colour that encodes k,
// so a probe of a painted control says which frame it drew.

#include <juce_graphics/juce_graphics.h>

namespace PyravinTest
{

inline juce::Colour frameColour(int frame)
{
    return juce::Colour(static_cast<juce::uint8>(frame & 0xff),
                        static_cast<juce::uint8>(40 + (frame >> 8) * 50), static_cast<juce::uint8>(90));
}

/** The frame a probed colour stands for, or -1 when it is no frame colour. */
inline int frameOf(juce::Colour colour)
{
    if (colour.getAlpha() != 255 || colour.getBlue() != 90 || (colour.getGreen() - 40) % 50 != 0)
        return -1;
    return colour.getRed() + ((colour.getGreen() - 40) / 50) * 256;
}

inline juce::Image codedFilmStrip(int frames, int width, int frameHeight, int extraRows = 0)
{
    juce::Image strip(juce::Image::ARGB, width, frames * frameHeight + extraRows, true);
    juce::Graphics g(strip);
    for (int k = 0; k < frames; ++k)
    {
        g.setColour(frameColour(k));
        g.fillRect(0, k * frameHeight, width, frameHeight);
    }
    if (extraRows > 0)
    {
        g.setColour(juce::Colours::magenta);
        g.fillRect(0, frames * frameHeight, width, extraRows);
    }
    return strip;
}

} // namespace PyravinTest
