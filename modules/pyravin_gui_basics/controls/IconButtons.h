#pragma once

#include "pyravin_gui_basics/controls/ConfigurationMenuRouting.h"
#include "pyravin_gui_basics/controls/MidiConfigurableControl.h"

/** A text button that draws one icon, scaled by iconScalingFactor and centred over the look-and-feel's
    button look, at the opacity the look-and-feel's text colour leaves (half while disabled). */
class IconButton : public juce::TextButton, public MidiConfigurableControl
{
public:
    explicit IconButton(const juce::String& name);
    IconButton(const juce::Image& icon, float iconScalingFactor, const juce::String& name);
    ~IconButton() override;

    /** Always replaces the icon; a negative factor keeps the old one and does not repaint. */
    void setIcon(const juce::Image& newIcon, float newIconScalingFactor);
    /** Ignored when negative. */
    void setIconScalingFactor(float factor);
    float getIconScalingFactor() const noexcept { return iconScalingFactor; }
    const juce::Image& getIcon() const noexcept { return icon; }

    PYRAVIN_CONFIGURATION_MENU_MOUSE_HANDLERS(juce::Button)
    void paint(juce::Graphics& g) override;

private:
    juce::Image icon;
    float iconScalingFactor = 1.0f;
};

/** A text button holding an ordered list of icons, drawing the active one fully opaque over a rounded
    background. The first icon sizes the button and becomes active. */
class MultiIconButton : public juce::TextButton, public MidiConfigurableControl
{
public:
    MultiIconButton(float iconScalingFactor, const juce::String& name);
    ~MultiIconButton() override;

    void addIcon(const juce::Image& icon);
    /** Ignored when negative; takes effect at the next repaint. */
    void setIconScalingFactor(float factor);
    /** Ignored when out of range or unchanged. */
    void setActiveIcon(int index);
    int getActiveIcon() const noexcept { return activeIcon; }
    int getNumIcons() const noexcept { return icons.size(); }

    PYRAVIN_CONFIGURATION_MENU_MOUSE_HANDLERS(juce::Button)
    void paint(juce::Graphics& g) override;

    juce::Colour backgroundColour{0x00000000};
    juce::Colour mouseOverBackgroundColour{0x00000000};
    float cornerSize = 0.0f;

private:
    juce::Array<juce::Image> icons;
    int activeIcon = -1;
    float iconScalingFactor;
};
