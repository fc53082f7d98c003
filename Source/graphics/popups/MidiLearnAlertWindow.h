#pragma once

// Stand-in until the learn alert lands: the alert as the footer uses it ("Cancel" and Escape end it with 1,
// so does a click outside it while it is modal).

#include <juce_gui_basics/juce_gui_basics.h>

class MidiLearnAlertWindow : public juce::AlertWindow
{
public:
    MidiLearnAlertWindow()
        : juce::AlertWindow("MIDI Learn", "Press or move the MIDI control to bind to this feature",
                            juce::MessageBoxIconType::InfoIcon)
    {
        addButton("Cancel", 1, juce::KeyPress(juce::KeyPress::escapeKey));
        setAlwaysOnTop(true);
    }

    void inputAttemptWhenModal() override { exitModalState(1); }
};
