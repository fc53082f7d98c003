#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The frames of a film strip, each an image of its own (a view into the strip, no copy), and their copies
    rescaled to the size a control draws them at. A frame is rescaled the first time it is needed at a size
    and kept until the size, the strip or its frame geometry changes: a control rescales the frame it shows
    when it is resized, so repainting it allocates nothing, and turning it rescales each frame once. (All
    frames at every resize would cost seconds when the main window is built.) */
class FilmStripFrames
{
public:
    /** Cuts numFrames frames of frameWidth x frameHeight from row 0 down, unless these are the strip and the
        geometry of the last cut. */
    void cut(const juce::Image& strip, int numFrames, int frameWidth, int frameHeight);

    /** Cuts the strip and sets the size its frames are drawn at, width x height divided by the scales (a new
        size drops the frames rescaled for the former one); false when the strip is invalid or a frame would
        be empty. */
    bool prepare(const juce::Image& strip, int numFrames, int frameWidth, int frameHeight, int width,
                 int height, float scaleX, float scaleY);

    /** Rescales the frame to the drawn size with medium resampling quality (a frame already of that size
        stays itself), unless it already is: the one step here that allocates. */
    void rescaleFrame(int index);

    /** Draws the frame at the drawn size, centred in area, rescaling it first if it is not yet. */
    void drawCentred(juce::Graphics& g, int index, juce::Rectangle<float> area);

    int getNumFrames() const noexcept { return static_cast<int>(frames.size()); }

    /** The frame as cut, or an invalid image for an index out of range. */
    const juce::Image& getFrame(int index) const noexcept;

    /** The frame at the drawn size, or an invalid image for an index out of range or a frame not rescaled. */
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
