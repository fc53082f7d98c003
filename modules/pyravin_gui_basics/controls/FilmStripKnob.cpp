#include "pyravin_gui_basics/controls/FilmStripKnob.h"

FilmStripKnob::FilmStripKnob(const juce::Image& strip, int frames, bool invert, const juce::String& name)
    : SliderMidiAware(juce::Slider::RotaryVerticalDrag, name), filmStrip(strip),
      numFrames(juce::jmax(1, frames)), frameWidth(strip.getWidth()),
      frameHeight(strip.getHeight() / juce::jmax(1, frames)), invertFrames(invert),
      frameArea(0, 0, frameWidth, frameHeight)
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
    if (i >= numFrames)
        i = numFrames - 1;
    i = juce::jmax(0, i);
    return invertFrames ? numFrames - 1 - i : i;
}

void FilmStripKnob::paint(juce::Graphics& g)
{
    if (!filmStrip.isValid() || frameWidth <= 0 || frameHeight <= 0)
        return;
    frameArea.setY(getFrameIndex() * frameHeight);
    const auto frame = filmStrip.getClippedImage(frameArea);
    const int width = static_cast<int>((1.0f / imageScaleX) * static_cast<float>(getWidth()));
    const int height = static_cast<int>((1.0f / imageScaleY) * static_cast<float>(getHeight()));
    if (width <= 0 || height <= 0)
        return;
    const auto scaled = frame.rescaled(width, height, juce::Graphics::mediumResamplingQuality);
    g.drawImage(
        scaled, getLocalBounds().toFloat(),
        juce::RectanglePlacement(juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize),
        false);
}
