#include "pyravin_core/files/UnreadableFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Pyravin
{

namespace
{
/** Renames from to to unless to exists; false with errno set (EEXIST when it exists). */
bool renameWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    // A file system without the flag: the check and the rename are two steps there.
    if (::access(to.c_str(), F_OK) == 0)
    {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}
} // namespace

UnreadableFiles::KeptAside UnreadableFiles::keepAside(const std::string& path)
{
    KeptAside kept;
    for (int attempt = 1;; ++attempt)
    {
        const std::string keptAs = path + ".unreadable" + (attempt > 1 ? "-" + std::to_string(attempt) : "");
        if (renameWithoutReplacing(path, keptAs))
        {
            kept.done = true;
            kept.path = keptAs;
            return kept;
        }
        if (errno != EEXIST)
            break;
    }
    kept.reason = std::strerror(errno);
    return kept;
}

} // namespace Pyravin
