#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The alert shown while a MIDI learn waits for its message. The user ends it with 1: "Cancel", Escape,
    Return or a click anywhere outside it while it is modal. Its opener ends it with 0 when the learn has
    completed; whoever opened it disarms the learn on every ending. */
class MidiLearnAlertWindow : public juce::AlertWindow
{
public:
    MidiLearnAlertWindow();
    ~MidiLearnAlertWindow() override;

    /** A click beside the alert cancels the learn instead of only bringing the alert to the front. */
    void inputAttemptWhenModal() override;
};
