/*
 * Keeps two sets of images for one strip: frames cut as views, and copies rescaled to the drawn
 * size. prepare calls cut, which resets both sets when the strip or geometry changes, and then
 * sizes the scaled slots; rescaleFrame fills one slot on demand. rescaleFrame and drawCentred need
 * a prepare that returned true first, because the slots they index exist only after it.
 */
#include "pyravin_gui_basics/controls/FilmStripFrames.h"

namespace
{
// Has static lifetime because the getters return it by reference.
const juce::Image noFrame;
} // namespace

void FilmStripFrames::cut(const juce::Image& newStrip, int numFrames, int newFrameWidth, int newFrameHeight)
{
    // Images compare equal when they share pixel data, so pixels edited in place do not cause a
    // new cut.
    if (newStrip == strip && numFrames == getNumFrames() && newFrameWidth == frameWidth &&
        newFrameHeight == frameHeight)
        return;
    strip = newStrip;
    frameWidth = newFrameWidth;
    frameHeight = newFrameHeight;
    frames.clear();
    scaledFrames.clear();
    // No accepted size equals -1, so the next prepare must set up the slots again.
    scaledWidth = scaledHeight = -1;
    frames.reserve(static_cast<size_t>(juce::jmax(0, numFrames)));
    for (int k = 0; k < numFrames; ++k)
        frames.push_back(strip.getClippedImage({0, k * frameHeight, frameWidth, frameHeight}));
}

void FilmStripFrames::rescaleFrame(int index)
{
    // A valid slot already holds the current size, since prepare empties the slots whenever that
    // changes.
    if (index < 0 || index >= getNumFrames() || scaledFrames[static_cast<size_t>(index)].isValid())
        return;
    scaledFrames[static_cast<size_t>(index)] = frames[static_cast<size_t>(index)].rescaled(
        scaledWidth, scaledHeight, juce::Graphics::mediumResamplingQuality);
}

const juce::Image& FilmStripFrames::getFrame(int index) const noexcept
{
    return index >= 0 && index < getNumFrames() ? frames[static_cast<size_t>(index)] : noFrame;
}

const juce::Image& FilmStripFrames::getScaledFrame(int index) const noexcept
{
    return index >= 0 && index < static_cast<int>(scaledFrames.size())
               ? scaledFrames[static_cast<size_t>(index)]
               : noFrame;
}
bool FilmStripFrames::prepare(const juce::Image& newStrip, int numFrames, int newFrameWidth,
                              int newFrameHeight, int width, int height, float scaleX, float scaleY)
{
    if (!newStrip.isValid() || newFrameWidth <= 0 || newFrameHeight <= 0)
        return false;
    cut(newStrip, numFrames, newFrameWidth, newFrameHeight);
    // Truncated to whole pixels: a width of 101 at scaleX 2 gives 50.
    const int scaledW = static_cast<int>((1.0f / scaleX) * static_cast<float>(width));
    const int scaledH = static_cast<int>((1.0f / scaleY) * static_cast<float>(height));
    if (scaledW <= 0 || scaledH <= 0)
        return false;
    if (scaledW != scaledWidth || scaledH != scaledHeight || scaledFrames.size() != frames.size())
    {
        scaledWidth = scaledW;
        scaledHeight = scaledH;
        scaledFrames.assign(frames.size(), juce::Image());
    }
    return true;
}

void FilmStripFrames::drawCentred(juce::Graphics& g, int index, juce::Rectangle<float> area)
{
    rescaleFrame(index);
    // The copy already has its final size, so it is only centred, not resampled again.
    g.drawImage(
        getScaledFrame(index), area,
        juce::RectanglePlacement(juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize),
        false);
}

void fillFilmStripBackground(juce::Graphics& g, const juce::Component& control, juce::Colour colour,
                             float cornerSize)
{
    if (colour.isTransparent())
        return;
    g.setColour(colour);
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(control.getWidth()),
                           static_cast<float>(control.getHeight()), cornerSize);
}
