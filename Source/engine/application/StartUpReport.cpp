/*
 * Collects start-up messages in two lists, files left out and other lines, and joins them into one
 * text on request. Lines are logged as they are added, so merging two reports only moves the text
 * and prints nothing again.
 */
#include "engine/application/StartUpReport.h"

#include "pyravin_core/logging/ConsoleLogger.h"

#include <iterator>

void StartUpReport::addLeftOutFile(const Pyravin::String& line)
{
    Pyravin::ConsoleLogger::getInstance().print(Pyravin::WARN, line);
    leftOutFiles.push_back(line);
}

void StartUpReport::addLine(const Pyravin::String& shown, const Pyravin::String& printed)
{
    if (!printed.isNullOrEmpty())
        Pyravin::ConsoleLogger::getInstance().print(Pyravin::WARN, printed);
    lines.push_back(shown);
}

void StartUpReport::takeFrom(StartUpReport& other)
{
    leftOutFiles.insert(leftOutFiles.end(), std::make_move_iterator(other.leftOutFiles.begin()),
                        std::make_move_iterator(other.leftOutFiles.end()));
    lines.insert(lines.end(), std::make_move_iterator(other.lines.begin()),
                 std::make_move_iterator(other.lines.end()));
    // Moving the strings out leaves their elements in the other vectors; clearing drops them, so a
    // second merge cannot append them again.
    other.leftOutFiles.clear();
    other.lines.clear();
}

Pyravin::String StartUpReport::notice() const
{
    Pyravin::String text;
    if (!leftOutFiles.empty())
    {
        text = "Some files were left out at start:\n\n";
        for (std::size_t i = 0; i < leftOutFiles.size(); ++i)
            text = text + (i > 0 ? "\n" : "") + leftOutFiles[i];
    }
    if (lines.empty())
        return text;
    // With file a and lines x and y, this gap separates a from x.
    text = text + (text.isNullOrEmpty() ? "" : "\n\n");
    for (std::size_t i = 0; i < lines.size(); ++i)
        text = text + (i > 0 ? "\n\n" : "") + lines[i];
    return text;
}
