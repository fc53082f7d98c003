#pragma once

#include "pyravin_gui_basics/controls/ConfigurationMenuRouting.h"
#include "pyravin_gui_basics/controls/FilmStripFrames.h"
#include "pyravin_gui_basics/controls/MidiConfigurableControl.h"

/** Buttons drawn from a two-frame film strip: the upper frame from row 0, the lower from row frameHeight
    (half the image height). The lower frame shows exactly when the deciding state differs from
    invertFrames. Each cuts its frames once (and the toggle rescales them when it is resized), so painting
   only draws a prepared frame. */

/** Momentary button; its frame follows the pressed state and is stretched to the button's bounds. */
class FilmStripKickButton : public juce::Button, public MidiConfigurableControl
{
public:
    FilmStripKickButton(const juce::Image& filmStrip, bool invertFrames, const juce::String& name);
    ~FilmStripKickButton() override;

    PYRAVIN_CONFIGURATION_MENU_MOUSE_HANDLERS(juce::Button)
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

    juce::Image filmStrip;
    int frameWidth;
    int frameHeight;
    bool invertFrames;

private:
    FilmStripFrames frames;
};

/** Toggle whose frame follows the toggle state (or the pressed state with showsDownState), over an optional
    rounded background, and which the mouse wheel can switch. */
class FilmStripToggleButton : public juce::ToggleButton, public MidiConfigurableControl
{
public:
    static float defaultMouseWheelSensitivity;

    FilmStripToggleButton(const juce::Image& filmStrip, bool invertFrames, const juce::String& name);
    ~FilmStripToggleButton() override;

    void setMouseWheelSensitivity(float sensitivity) { mouseWheelSensitivity = sensitivity; }
    float getAccumulatedWheelAmount() const noexcept { return accumulatedWheelAmount; }

    PYRAVIN_CONFIGURATION_MENU_MOUSE_HANDLERS(juce::Button)
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
    void resized() override;

    juce::Image filmStrip;
    int frameWidth;
    int frameHeight;
    bool invertFrames;
    bool showsDownState = false;
    float imageScaleX = 1.0f;
    float imageScaleY = 1.0f;
    bool invertHorizontalWheel = true;
    bool invertVerticalWheel = false;
    bool wheelTriggersClick = false;
    juce::Colour backgroundColour{0x00000000};
    juce::Colour mouseOverBackgroundColour{0x00000000};
    float cornerSize = 0.0f;

private:
    bool prepareFrames();

    float mouseWheelSensitivity;
    float accumulatedWheelAmount = 0.0f;
    FilmStripFrames frames;
};

/** Text button whose clicks toggle it; paints the look-and-feel's button look, then the frame of its toggle
    state scaled by iconScalingFactor and centred, keeping its aspect ratio. */
class FilmStripIconButton : public juce::TextButton, public MidiConfigurableControl
{
public:
    FilmStripIconButton(const juce::Image& filmStrip, float iconScalingFactor, bool invertFrames,
                        const juce::String& name);
    ~FilmStripIconButton() override;

    PYRAVIN_CONFIGURATION_MENU_MOUSE_HANDLERS(juce::Button)
    void paint(juce::Graphics& g) override;

    juce::Image filmStrip;
    float iconScalingFactor;
    bool invertFrames;

private:
    FilmStripFrames frames;
};
