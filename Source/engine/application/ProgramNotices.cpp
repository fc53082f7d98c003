/*
 * Hands out the start-up notice and a failed settings save, remembering the failure last taken so
 * that a repeat yields nothing.
 */
#include "engine/application/ProgramNotices.h"

Pyravin::String ProgramNotices::takeStartUpNotice()
{
    const Pyravin::String notice = startUp.notice();
    // Dropped only after the text is built, or the notice would lack them.
    startUp.dropLines();
    return notice;
}

void ProgramNotices::setSettingsSaveOutcome(const std::string& failure)
{
    settingsSaveFailure = failure;
    if (failure.empty())
        settingsSaveFailureTaken.clear();
}

std::optional<std::string> ProgramNotices::takeSettingsSaveFailure()
{
    if (settingsSaveFailure.empty() || settingsSaveFailure == settingsSaveFailureTaken)
        return std::nullopt;
    settingsSaveFailureTaken = settingsSaveFailure;
    return settingsSaveFailure;
}
