#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    What the parts outside the application leave for the main window to tell: lines for the start-up notice
    (the settings file that could not be read or saved, the data folder that was not found), and a failed save
    of the settings while the window is open. The window takes the start-up lines once, at its first idle
    step, and shows a failed save at once; a failure shows again after a save succeeded, or for a new reason.

    Message thread only.
*/
class ProgramNotices
{
public:
    static ProgramNotices& get();

    /** A line for the start-up notice of the next window that opens. */
    void addStartUpLine(const juce::String& line);
    /** The lines added since the last call, in order; the list is then empty. */
    juce::StringArray takeStartUpLines();

    /** The outcome of a save of the settings: empty when they were saved, else what the window says. */
    void setSettingsSaveOutcome(const juce::String& failure);
    /** A failure not taken yet (a repeat of the one taken last is none). */
    std::optional<juce::String> takeSettingsSaveFailure();

private:
    juce::StringArray startUpLines;
    juce::String settingsSaveFailure;
    juce::String settingsSaveFailureTaken;
};
