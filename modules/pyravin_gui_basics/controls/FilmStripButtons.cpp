#include "pyravin_gui_basics/controls/FilmStripButtons.h"

namespace
{
int halfHeightOf(const juce::Image& image)
{
    return image.isValid() ? image.getHeight() / 2 : 0;
}

juce::Rectangle<float> iconArea(const juce::Component& c, float scale)
{
    const auto w = static_cast<float>(c.getWidth());
    const auto h = static_cast<float>(c.getHeight());
    return {(w - w * scale) * 0.5f, (h - h * scale) * 0.5f, w * scale, h * scale};
}
} // namespace

FilmStripKickButton::FilmStripKickButton(const juce::Image& strip, bool invert, const juce::String& name)
    : juce::Button(name), filmStrip(strip), frameWidth(strip.isValid() ? strip.getWidth() : 0),
      frameHeight(halfHeightOf(strip)), invertFrames(invert)
{
    setSize(frameWidth, frameHeight);
}

FilmStripKickButton::~FilmStripKickButton() = default;

void FilmStripKickButton::paintButton(juce::Graphics& g, bool, bool down)
{
    if (!filmStrip.isValid())
        return;
    const int row = down != invertFrames ? frameHeight : 0;
    g.drawImage(filmStrip, 0, 0, getWidth(), getHeight(), 0, row, frameWidth, frameHeight, false);
}

float FilmStripToggleButton::defaultMouseWheelSensitivity = 1.0f;

FilmStripToggleButton::FilmStripToggleButton(const juce::Image& strip, bool invert, const juce::String& name)
    : juce::ToggleButton(name), filmStrip(strip), frameWidth(strip.isValid() ? strip.getWidth() : 0),
      frameHeight(halfHeightOf(strip)), invertFrames(invert),
      mouseWheelSensitivity(defaultMouseWheelSensitivity)
{
    setSize(frameWidth, frameHeight);
}

FilmStripToggleButton::~FilmStripToggleButton() = default;

void FilmStripToggleButton::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const float dx = invertHorizontalWheel ? -wheel.deltaX : wheel.deltaX;
    const float dy = invertVerticalWheel ? -wheel.deltaY : wheel.deltaY;
    accumulatedWheelAmount += dy + dx;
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
    if (std::abs(accumulatedWheelAmount) >= mouseWheelSensitivity)
        accumulatedWheelAmount = 0.0f;
}

void FilmStripToggleButton::visibilityChanged()
{
    juce::Button::visibilityChanged();
    accumulatedWheelAmount = 0.0f;
}

void FilmStripToggleButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    g.setColour(highlighted ? mouseOverBackgroundColour : backgroundColour);
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()),
                           cornerSize);
    g.setColour(juce::Colour(0xffffffff));
    if (!filmStrip.isValid())
        return;
    const bool on = (showsDownState ? down : getToggleState()) != invertFrames;
    const auto frame = filmStrip.getClippedImage({0, on ? frameHeight : 0, frameWidth, frameHeight});
    const int width = static_cast<int>((1.0f / imageScaleX) * static_cast<float>(getWidth()));
    const int height = static_cast<int>((1.0f / imageScaleY) * static_cast<float>(getHeight()));
    if (width <= 0 || height <= 0)
        return;
    g.drawImage(
        frame.rescaled(width, height, juce::Graphics::mediumResamplingQuality), getLocalBounds().toFloat(),
        juce::RectanglePlacement(juce::RectanglePlacement::centred | juce::RectanglePlacement::doNotResize),
        false);
}

FilmStripIconButton::FilmStripIconButton(const juce::Image& strip, float scale, bool invert,
                                         const juce::String& name)
    : juce::TextButton(name), filmStrip(strip), iconScalingFactor(scale), invertFrames(invert)
{
    setClickingTogglesState(true);
    setSize(strip.getWidth(), strip.getHeight() / 2);
}

FilmStripIconButton::~FilmStripIconButton() = default;

void FilmStripIconButton::paint(juce::Graphics& g)
{
    juce::Button::paint(g);
    if (!filmStrip.isValid())
        return;
    const int half = filmStrip.getHeight() / 2;
    const int row = getToggleState() != invertFrames ? half : 0;
    const auto area = iconArea(*this, iconScalingFactor);
    if (area.isEmpty() || half <= 0)
        return;
    g.drawImage(filmStrip.getClippedImage({0, row, filmStrip.getWidth(), half}), area,
                juce::RectanglePlacement::centred, false);
}
