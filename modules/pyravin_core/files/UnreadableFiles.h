#pragma once

#include <string>

namespace Pyravin
{

/** A file the program cannot read is never written over: it is renamed aside first, to its name with
    ".unreadable" (".unreadable-2", "-3", ... when that is taken), so that an earlier file kept aside is never
    replaced and the player can still look at or mend what was there. The name kept always fits the folder's
    longest file name: where the name and its suffix would not, the name loses characters at the end of its
    stem (before its extension) until they do, whatever the number. */
class UnreadableFiles
{
public:
    /** The suffix of a file kept aside, before its number. */
    static constexpr const char* suffix = ".unreadable";

    struct KeptAside
    {
        bool done = false;
        /** The file's new path when done. */
        std::string path;
        /** The system's reason when not done. */
        std::string reason;
    };

    /** Renames the file (or whatever lies at path) aside to its name with keptSuffix and a number, never over
        an existing name. */
    static KeptAside keepAside(const std::string& path, const std::string& keptSuffix = suffix);
};

} // namespace Pyravin
