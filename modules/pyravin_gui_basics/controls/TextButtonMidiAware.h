#pragma once

#include "pyravin_gui_basics/controls/ConfigurationMenuRouting.h"
#include "pyravin_gui_basics/controls/MidiConfigurableControl.h"

/** A text button with the configuration menu and MIDI learn (the main window's tap tempo button). */
class TextButtonMidiAware : public juce::TextButton, public MidiConfigurableControl
{
public:
    explicit TextButtonMidiAware(const juce::String& name) : juce::TextButton(name) {}
    ~TextButtonMidiAware() override = default;

    PYRAVIN_CONFIGURATION_MENU_MOUSE_HANDLERS(juce::Button)
};
