#include "pyravin_core/files/UnreadableFiles.h"

#include <cerrno>
#include <climits>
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

/** The longest file name the folder takes, in bytes; NAME_MAX where the folder does not say. */
std::size_t longestNameIn(const std::string& folder)
{
    const long asked = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return asked > 0 && asked < NAME_MAX ? static_cast<std::size_t>(asked) : NAME_MAX;
}

/** The length of text cut to at most bytes, not within a UTF-8 sequence. */
std::size_t cutAtCharacter(const std::string& text, std::size_t bytes)
{
    if (bytes >= text.size())
        return text.size();
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
        --bytes;
    return bytes;
}

/** The name a file of that name is kept as with the suffix (its number included), within maximumBytes: the
    name whole when it fits, else with whole UTF-8 characters of its stem left out at the stem's end. */
std::string keptName(const std::string& name, const std::string& fullSuffix, std::size_t maximumBytes)
{
    if (name.size() + fullSuffix.size() <= maximumBytes)
        return name + fullSuffix;
    const std::size_t room = maximumBytes > fullSuffix.size() ? maximumBytes - fullSuffix.size() : 0;
    // The extension stays, so that the name still says what the file was; a stem too short to make the
    // room gives way to a cut of the whole name.
    const std::size_t dot = name.rfind('.');
    const std::size_t extension = dot != std::string::npos && dot > 0 ? name.size() - dot : 0;
    if (const std::size_t stem =
            extension > 0 && extension < room ? cutAtCharacter(name, room - extension) : 0;
        stem > 0)
        return name.substr(0, stem) + name.substr(dot) + fullSuffix;
    return name.substr(0, cutAtCharacter(name, room)) + fullSuffix;
}
} // namespace

UnreadableFiles::KeptAside UnreadableFiles::keepAside(const std::string& path, const std::string& keptSuffix)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t longest = longestNameIn(folder);
    KeptAside kept;
    for (int attempt = 1;; ++attempt)
    {
        const std::string keptAs =
            folder + keptName(name, keptSuffix + (attempt > 1 ? "-" + std::to_string(attempt) : ""), longest);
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
