#pragma once

#include "engine/application/StartUpReport.h"
#include "pyravin_core/text/String.h"

#include <optional>
#include <string>

/**
 * What the program has to tell the player in its window, kept by the application for its windows: the
 * start-up report (the files the application left out, then the lines of the program's shell: settings that
 * could not be read or saved, the data folder that was not found), shown in one notice by the first window;
 * and a failed save of the settings, shown at once, which shows again after a save succeeded or for a new
 * reason. The shell's lines found before the application exists are handed over when it does (takeLines).
 *
 * Message thread only.
 */
class ProgramNotices
{
public:
    /** A file the application left out at start, in the log's words and the window's. */
    void addLeftOutFile(const Pyravin::String& line) { startUp.addLeftOutFile(line); }
    /** A line of the shell: printed as printed (nothing when that is empty), shown as shown. */
    void addLine(const Pyravin::String& shown, const Pyravin::String& printed)
    {
        startUp.addLine(shown, printed);
    }
    /** The shell's lines of the other report, moved to the end of these (the other is then empty). */
    void takeLines(StartUpReport& other) { startUp.takeFrom(other); }

    /** The start-up notice for a window that opens (StartUpReport::notice); the shell's lines are told once,
        the files left out to every window. */
    Pyravin::String takeStartUpNotice();

    /** The outcome of a save of the settings: empty when they were saved, else what the window says (UTF-8).
     */
    void setSettingsSaveOutcome(const std::string& failure);
    /** A failure not taken yet (a repeat of the one taken last is none). */
    std::optional<std::string> takeSettingsSaveFailure();

private:
    StartUpReport startUp;
    std::string settingsSaveFailure;
    std::string settingsSaveFailureTaken;
};
