/*
 * Keeps the latest settings-save failure beside the one last handed out, so that each is told once
 * until the text changes or a successful save clears both.
 */
#include "graphics/window/ProgramNotices.h"

ProgramNotices& ProgramNotices::get()
{
    static ProgramNotices notices;
    return notices;
}

void ProgramNotices::setSettingsSaveOutcome(const juce::String& failure)
{
    settingsSaveFailure = failure;
    if (failure.isEmpty())
        settingsSaveFailureTaken.clear();
}

std::optional<juce::String> ProgramNotices::takeSettingsSaveFailure()
{
    if (settingsSaveFailure.isEmpty() || settingsSaveFailure == settingsSaveFailureTaken)
        return std::nullopt;
    settingsSaveFailureTaken = settingsSaveFailure;
    return settingsSaveFailure;
}
