/*
 * An alert with a single Cancel button that Escape also triggers; it stays on top, and a press
 * elsewhere while it is modal ends it with Cancel's result.
 */
#include "pyravin_gui_basics/dialogs/MidiLearnAlertWindow.h"

MidiLearnAlertWindow::MidiLearnAlertWindow()
    : juce::AlertWindow("MIDI Learn", "Press or move the MIDI control to bind to this feature",
                        juce::MessageBoxIconType::InfoIcon, nullptr)
{
    addButton("Cancel", 1, juce::KeyPress(juce::KeyPress::escapeKey), juce::KeyPress());
    setEscapeKeyCancels(true);
    toFront(true);
    setAlwaysOnTop(true);
}

MidiLearnAlertWindow::~MidiLearnAlertWindow() = default;

void MidiLearnAlertWindow::inputAttemptWhenModal()
{
    exitModalState(1);
}
