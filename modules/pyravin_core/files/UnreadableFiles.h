#pragma once

#include <string>

namespace Pyravin
{

/** A file the program cannot read is never written over: it is renamed aside first, to its name with
    ".unreadable" (".unreadable-2", "-3", ... when that is taken), so that an earlier file kept aside is never
    replaced and the player can still look at or mend what was there. */
class UnreadableFiles
{
public:
    struct KeptAside
    {
        bool done = false;
        /** The file's new path when done. */
        std::string path;
        /** The system's reason when not done. */
        std::string reason;
    };

    /** Renames the file (or whatever lies at path) aside, never over an existing name. */
    static KeptAside keepAside(const std::string& path);
};

} // namespace Pyravin
