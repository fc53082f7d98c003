#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    What the program's shell leaves for the main window to tell while it is open: a failed save of the
    settings, shown at once; a failure shows again after a save succeeded, or for a new reason. (The start-up
    lines go to the program's StartUpReport.)

    Message thread only.
*/
class ProgramNotices
{
public:
    static ProgramNotices& get();

    /** The outcome of a save of the settings: empty when they were saved, else what the window says. */
    void setSettingsSaveOutcome(const juce::String& failure);
    /** A failure not taken yet (a repeat of the one taken last is none). */
    std::optional<juce::String> takeSettingsSaveFailure();

private:
    juce::String settingsSaveFailure;
    juce::String settingsSaveFailureTaken;
};
