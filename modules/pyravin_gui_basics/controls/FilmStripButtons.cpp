/*
 * Paints three kinds of button from a strip of two stacked frames. The momentary and icon buttons
 * draw a cut frame and let JUCE scale it while painting; the toggle rescales both frames in
 * resized and paints those copies. Each constructor sizes its component to one frame. The toggle
 * also sums wheel movement and acts once the sum reaches the sensitivity.
 */
#include "pyravin_gui_basics/controls/FilmStripButtons.h"

namespace
{
int halfHeightOf(const juce::Image& image)
{
    // An odd height leaves the last row unused: 65 rows give two frames of 32.
    return image.isValid() ? image.getHeight() / 2 : 0;
}

juce::Rectangle<float> iconArea(const juce::Component& c, float scale)
{
    const auto w = static_cast<float>(c.getWidth());
    const auto h = static_cast<float>(c.getHeight());
    // Half of the space left over goes on each side: a 100 x 40 control at scale 0.5 gives a 50 x
    // 20 area at (25, 10).
    return {(w - w * scale) * 0.5f, (h - h * scale) * 0.5f, w * scale, h * scale};
}
} // namespace

FilmStripKickButton::FilmStripKickButton(const juce::Image& strip, bool invert, const juce::String& name)
    : juce::Button(name), filmStrip(strip), frameWidth(strip.isValid() ? strip.getWidth() : 0),
      frameHeight(halfHeightOf(strip)), invertFrames(invert)
{
    frames.cut(filmStrip, 2, frameWidth, frameHeight);
    setSize(frameWidth, frameHeight);
}

FilmStripKickButton::~FilmStripKickButton() = default;

void FilmStripKickButton::paintButton(juce::Graphics& g, bool, bool down)
{
    if (!filmStrip.isValid())
        return;
    // The whole of a cut frame as the source: JUCE draws it without cutting it again.
    frames.cut(filmStrip, 2, frameWidth, frameHeight);
    g.drawImage(frames.getFrame(down != invertFrames ? 1 : 0), 0, 0, getWidth(), getHeight(), 0, 0,
                frameWidth, frameHeight, false);
}

float FilmStripToggleButton::defaultMouseWheelSensitivity = 1.0f;

FilmStripToggleButton::FilmStripToggleButton(const juce::Image& strip, bool invert, const juce::String& name)
    : juce::ToggleButton(name), filmStrip(strip), frameWidth(strip.isValid() ? strip.getWidth() : 0),
      frameHeight(halfHeightOf(strip)), invertFrames(invert),
      mouseWheelSensitivity(defaultMouseWheelSensitivity)
{
    // Calls resized, which uses frames and the image scales, so it belongs in the body, after the
    // members are built.
    setSize(frameWidth, frameHeight);
}

bool FilmStripToggleButton::prepareFrames()
{
    return frames.prepare(filmStrip, 2, frameWidth, frameHeight, getWidth(), getHeight(), imageScaleX,
                          imageScaleY);
}

void FilmStripToggleButton::resized()
{
    juce::ToggleButton::resized();
    if (!prepareFrames())
        return;
    // Both states are rescaled now, so the first switch does not have to do it while painting.
    frames.rescaleFrame(0);
    frames.rescaleFrame(1);
}

FilmStripToggleButton::~FilmStripToggleButton() = default;

void FilmStripToggleButton::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const float dx = invertHorizontalWheel ? -wheel.deltaX : wheel.deltaX;
    const float dy = invertVerticalWheel ? -wheel.deltaY : wheel.deltaY;
    accumulatedWheelAmount += dy + dx;
    // A sensitivity of 0 turns wheel switching off. With 1, moves of 0.4 do nothing until the
    // third brings the sum to 1.2 and switches on; three of -0.4 switch off.
    if (mouseWheelSensitivity == 0.0f || mouseWheelSensitivity > std::abs(accumulatedWheelAmount))
        return;
    if (wheelTriggersClick)
    {
        if (accumulatedWheelAmount >= 1.0f)
            triggerClick();
    }
    else
    {
        setToggleState(accumulatedWheelAmount >= 1.0f, juce::sendNotification);
    }
    // The excess is dropped, not carried over: after 1.2 the next gesture starts from 0.
    if (std::abs(accumulatedWheelAmount) >= mouseWheelSensitivity)
        accumulatedWheelAmount = 0.0f;
}

void FilmStripToggleButton::visibilityChanged()
{
    juce::Button::visibilityChanged();
    // Movement left over from before a hide or show must not count towards the next switch.
    accumulatedWheelAmount = 0.0f;
}

void FilmStripToggleButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    fillFilmStripBackground(g, *this, highlighted ? mouseOverBackgroundColour : backgroundColour, cornerSize);
    // JUCE draws images with the opacity of the current colour, so a translucent background colour
    // would otherwise fade the frame.
    g.setColour(juce::Colour(0xffffffff));
    if (!prepareFrames())
        return;
    const bool on = (showsDownState ? down : getToggleState()) != invertFrames;
    frames.drawCentred(g, on ? 1 : 0, getLocalBounds().toFloat());
}

FilmStripIconButton::FilmStripIconButton(const juce::Image& strip, float scale, bool invert,
                                         const juce::String& name)
    : juce::TextButton(name), filmStrip(strip), iconScalingFactor(scale), invertFrames(invert)
{
    setClickingTogglesState(true);
    frames.cut(filmStrip, 2, filmStrip.getWidth(), filmStrip.getHeight() / 2);
    setSize(strip.getWidth(), strip.getHeight() / 2);
}

FilmStripIconButton::~FilmStripIconButton() = default;

void FilmStripIconButton::paint(juce::Graphics& g)
{
    // Draws the button look first, so that the icon lands on top of it.
    juce::Button::paint(g);
    if (!filmStrip.isValid())
        return;
    const int half = filmStrip.getHeight() / 2;
    const auto area = iconArea(*this, iconScalingFactor);
    if (area.isEmpty() || half <= 0)
        return;
    // Returns at once for an unchanged strip; a strip assigned to the public filmStrip since then
    // is cut here.
    frames.cut(filmStrip, 2, filmStrip.getWidth(), half);
    g.drawImage(frames.getFrame(getToggleState() != invertFrames ? 1 : 0), area,
                juce::RectanglePlacement::centred, false);
}
