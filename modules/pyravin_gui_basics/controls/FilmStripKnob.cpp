/*
 * Maps the slider value to a frame index and paints that frame. resized rescales just the frame
 * now showing; another one is rescaled when it is first painted.
 */
#include "pyravin_gui_basics/controls/FilmStripKnob.h"

FilmStripKnob::FilmStripKnob(const juce::Image& strip, int frameCount, bool invert, const juce::String& name)
    : SliderMidiAware(juce::Slider::RotaryVerticalDrag, name), filmStrip(strip),
      numFrames(juce::jmax(1, frameCount)), frameWidth(strip.getWidth()),
      frameHeight(strip.getHeight() / juce::jmax(1, frameCount)), invertFrames(invert)
{
    setSize(frameWidth, frameHeight);
}

FilmStripKnob::~FilmStripKnob() = default;

int FilmStripKnob::getFrameIndex() const
{
    double v = getValue();
    if (numSteps > 0)
    {
        const double s = 1.0 / numSteps;
        // Moves v to the middle of its step: with 4 steps, 0.3 becomes 0.375. The first and last
        // steps go to 0 and 1 instead, so both end frames can be reached.
        const double m = static_cast<double>(static_cast<long long>(v / s)) * s + 0.5 * s;
        if (m < s)
            v = 0.0;
        else if (m > s * (numSteps - 1))
            v = 1.0;
        else
            v = m;
    }
    const double p = (v - getMinimum()) / (getMaximum() - getMinimum());
    int i = static_cast<int>(numFrames * p);
    // The top of the range lands one past the end: with 64 frames, p = 1 gives 64, which becomes
    // 63.
    if (i >= numFrames)
        i = numFrames - 1;
    i = juce::jmax(0, i);
    return invertFrames ? numFrames - 1 - i : i;
}

bool FilmStripKnob::prepareFrames()
{
    return frames.prepare(filmStrip, numFrames, frameWidth, frameHeight, getWidth(), getHeight(), imageScaleX,
                          imageScaleY);
}

void FilmStripKnob::resized()
{
    if (prepareFrames())
        frames.rescaleFrame(getFrameIndex());
}

void FilmStripKnob::paint(juce::Graphics& g)
{
    if (prepareFrames())
        frames.drawCentred(g, getFrameIndex(), getLocalBounds().toFloat());
}
