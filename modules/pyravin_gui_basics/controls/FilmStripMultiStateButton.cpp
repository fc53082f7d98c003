/*
 * Steps a film-strip switch on release, deriving the next position from the slider's current value
 * rather than from a stored index, so a value set from elsewhere is picked up by the next release.
 */
#include "pyravin_gui_basics/controls/FilmStripMultiStateButton.h"

FilmStripMultiStateButton::FilmStripMultiStateButton(const juce::Image& strip, int numPositions, bool invert,
                                                     const juce::String& name)
    : FilmStripKnob(strip, numPositions, invert, name)
{
    // Replaces the shared defaults that the SliderMidiAware constructor copied in.
    mouseWheelSensitivity = 5.0f;
    sensitiveMouseWheelSensitivity = 2.5f;
}

FilmStripMultiStateButton::~FilmStripMultiStateButton() = default;

void FilmStripMultiStateButton::mouseUp(const juce::MouseEvent& e)
{
    if (shouldShowConfigurationPopup(e.mods))
    {
        showConfigurationPopup();
        return;
    }
    if (!isEnabled())
        return;
    const int n = numFrames;
    int current = static_cast<int>(n * getValue());
    // A value of 1.0 gives n itself, which counts as the last position.
    if (current >= n)
        current -= 1;
    const int next = current >= n - 1 ? 0 : current + 1;
    const float step = 1.0f / static_cast<float>(n);
    // With n = 4, position 2 becomes 0.25 * 2 + 0.125 = 0.625, mid-band, so float rounding cannot
    // reach a neighbouring frame.
    const float value = step * static_cast<float>(next) + step * 0.5f;
    setValue(static_cast<double>(value), juce::sendNotificationSync);
    // The press went to juce::Slider, which opened a drag gesture: its release handling closes it, so
    // listeners see the step inside one begin/end pair.
    juce::Slider::mouseUp(e);
}

void FilmStripMultiStateButton::paint(juce::Graphics& g)
{
    fillFilmStripBackground(g, *this, isMouseOver(false) ? mouseOverBackgroundColour : backgroundColour,
                            cornerSize);
    g.setColour(juce::Colour(0xffffffff));
    FilmStripKnob::paint(g);
}
