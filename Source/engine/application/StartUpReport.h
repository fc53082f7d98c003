#pragma once

#include "pyravin_core/text/String.h"

#include <vector>

/**
 * What the program has to tell the player about its start, printed and shown from the one list: the files it
 * left out (bank files, the global MIDI bindings file), then what the program's shell adds (settings that
 * could not be read or saved, the data folder that was not found). Each line goes to the log (WARN) as it is
 * added, unless the part that found it printed it already in its own words (the settings file, the cabinet
 * library); the first window shows them all in one notice.
 *
 * The application keeps the report in its notices (ProgramNotices); the shell gathers the lines it finds
 * before the application exists in one of its own and hands them over. Message thread only.
 */
class StartUpReport
{
public:
    /** A file left out at start, in the log's words and the window's. */
    void addLeftOutFile(const Pyravin::String& line);
    /** A line of the shell: printed as printed (nothing when that is empty), shown as shown. */
    void addLine(const Pyravin::String& shown, const Pyravin::String& printed);
    void addLine(const Pyravin::String& line) { addLine(line, line); }

    /** The lines of the other report, moved to the end of this one's (the other is then empty). */
    void takeFrom(StartUpReport& other);
    /** Drops the shell's lines, keeping the files left out. */
    void dropLines() { lines.clear(); }

    /** The notice: "Some files were left out at start:", a blank line and the files a line each; then the
        shell's lines, a blank line apart. Empty when there is nothing to tell. */
    Pyravin::String notice() const;

private:
    std::vector<Pyravin::String> leftOutFiles;
    std::vector<Pyravin::String> lines;
};
