/*
 * Draws image icons on top of juce::TextButton. Both paint methods let the look-and-feel draw the
 * button first, then place the icon in an area worked out from the current size, so a resize
 * leaves no stale geometry behind.
 */
#include "pyravin_gui_basics/controls/IconButtons.h"

namespace
{
// Scales the component's bounds about their centre: 100 x 40 at scale 0.5 gives a 50 x 20 area at
// (25, 10). A scale above 1 reaches past the edges.
juce::Rectangle<float> iconArea(const juce::Component& c, float scale)
{
    const auto w = static_cast<float>(c.getWidth());
    const auto h = static_cast<float>(c.getHeight());
    return {(w - w * scale) * 0.5f, (h - h * scale) * 0.5f, w * scale, h * scale};
}
} // namespace

IconButton::IconButton(const juce::String& name) : juce::TextButton(name) {}

IconButton::IconButton(const juce::Image& image, float scale, const juce::String& name)
    : juce::TextButton(name), icon(image), iconScalingFactor(scale)
{
    setSize(image.getWidth(), image.getHeight());
}

IconButton::~IconButton() = default;

void IconButton::setIcon(const juce::Image& newIcon, float newIconScalingFactor)
{
    icon = newIcon;
    if (newIconScalingFactor < 0.0f)
        return;
    iconScalingFactor = newIconScalingFactor;
    repaint();
}

void IconButton::setIconScalingFactor(float factor)
{
    if (factor < 0.0f)
        return;
    iconScalingFactor = factor;
    repaint();
}

void IconButton::paint(juce::Graphics& g)
{
    juce::Button::paint(g);
    const auto area = iconArea(*this, iconScalingFactor);
    // The centred placement keeps the image's proportions inside the area; a scale of 0 makes the
    // area empty and draws no icon.
    if (icon.isValid() && !area.isEmpty())
        g.drawImage(icon, area, juce::RectanglePlacement::centred, false);
}

MultiIconButton::MultiIconButton(float scale, const juce::String& name)
    : juce::TextButton(name), iconScalingFactor(scale)
{
}

MultiIconButton::~MultiIconButton() = default;

void MultiIconButton::addIcon(const juce::Image& icon)
{
    icons.add(icon);
    if (icons.size() == 1)
    {
        setSize(icon.getWidth(), icon.getHeight());
        activeIcon = 0;
    }
}

void MultiIconButton::setIconScalingFactor(float factor)
{
    if (factor >= 0.0f)
        iconScalingFactor = factor;
}

void MultiIconButton::setActiveIcon(int index)
{
    if (index < 0 || index == activeIcon || index >= icons.size())
        return;
    activeIcon = index;
    repaint();
}

void MultiIconButton::paint(juce::Graphics& g)
{
    juce::Button::paint(g);
    g.setColour(isMouseOver(false) ? mouseOverBackgroundColour : backgroundColour);
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()),
                           cornerSize);
    // drawImage takes its opacity from the current colour, so without this a transparent
    // background colour would hide the icon too.
    g.setColour(juce::Colour(0xffffffff));
    // Before the first addIcon the index is -1, for which juce::Array returns a default, invalid
    // image, and the check below skips it.
    const auto icon = icons[activeIcon];
    const auto area = iconArea(*this, iconScalingFactor);
    if (icon.isValid() && !area.isEmpty())
        g.drawImage(icon, area, juce::RectanglePlacement::centred, false);
}
