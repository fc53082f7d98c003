#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The frames of a film strip, each an image of its own (a view into the strip, no copy), and their copies
    rescaled to the size a control draws them at. Both are made again only when the strip, its frame
    geometry or that size changes; reading a frame allocates nothing, so a control that prepares its frames
    when it is resized paints without allocating. */
class FilmStripFrames
{
public:
    /** Cuts numFrames frames of frameWidth x frameHeight from row 0 down, unless these are the strip and the
        geometry of the last cut. */
    void cut(const juce::Image& strip, int numFrames, int frameWidth, int frameHeight);

    /** Rescales every frame to width x height with medium resampling quality (a frame already of that size
        stays itself), unless the frames of the last cut already are at that size. */
    void rescale(int width, int height);

    /** Cuts the strip and rescales its frames to width x height divided by the scales, as a control of that
        size draws them; false when the strip is invalid or a frame would be empty. */
    bool prepare(const juce::Image& strip, int numFrames, int frameWidth, int frameHeight, int width,
                 int height, float scaleX, float scaleY);

    /** Draws the rescaled frame at its own size, centred in area. */
    void drawCentred(juce::Graphics& g, int index, juce::Rectangle<float> area) const;

    int getNumFrames() const noexcept { return static_cast<int>(frames.size()); }

    /** The frame as cut, or an invalid image for an index out of range. */
    const juce::Image& getFrame(int index) const noexcept;

    /** The frame at the size of the last rescale, or an invalid image for an index out of range. */
    const juce::Image& getScaledFrame(int index) const noexcept;

private:
    juce::Image strip;
    int frameWidth = 0;
    int frameHeight = 0;
    std::vector<juce::Image> frames;
    std::vector<juce::Image> scaledFrames;
    int scaledWidth = -1;
    int scaledHeight = -1;
};

/** Fills the rounded background of a control drawn from a film strip. A transparent colour is left out:
   filling it would change no pixel, and a rounded fill builds a path. */
void fillFilmStripBackground(juce::Graphics& g, const juce::Component& control, juce::Colour colour,
                             float cornerSize);
