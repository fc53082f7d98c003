/*
 * Resolves folder locations on Linux by trying sources in order of precedence and taking the first
 * non-empty text. getFolder hands the locations below home to chooseFolder, which asks the
 * environment first and falls back on getHomeFolder; the machine-wide data folder falls back on a
 * folder found from the executable's own path instead. Nothing is cached, so a changed environment
 * variable takes effect at the next call. An empty text is passed up as the sign of an unknown
 * location.
 */
#include "pyravin_core/platform/PlatformFolders.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace Pyravin
{

namespace
{
std::string variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

bool homeIsOverridden()
{
    return !variable("PYRAVIN_HOME").empty();
}

/** The override when set; else, unless the home folder is overridden, the XDG variable when set; else the
    folder below home. */
std::string chooseFolder(const char* override, const char* xdgVariable, const char* belowHome)
{
    std::string chosen = variable(override);
    if (!chosen.empty())
        return chosen;
    if (xdgVariable != nullptr && !homeIsOverridden())
    {
        chosen = variable(xdgVariable);
        if (!chosen.empty())
            return chosen;
    }
    const std::string homeFolder = PlatformFolders::getHomeFolder();
    // An unknown home keeps the result empty; joining anyway would give a path at the root, such
    // as /Documents.
    return homeFolder.empty() ? std::string() : homeFolder + "/" + belowHome;
}

// The entry lies in storage that later getpw calls may overwrite, so the folder is copied out at
// once.
std::string homeFromUserDatabase(const passwd* entry)
{
    return entry != nullptr && entry->pw_dir != nullptr ? std::string(entry->pw_dir) : std::string();
}
} // namespace

std::string PlatformFolders::getHomeFolder()
{
    std::string folder = variable("PYRAVIN_HOME");
    if (folder.empty())
        folder = variable("HOME");
    if (folder.empty())
        folder = homeFromUserDatabase(getpwuid(getuid()));
    return folder;
}

std::string PlatformFolders::getHomeFolderOfUser(const std::string& userName)
{
    return homeFromUserDatabase(getpwnam(userName.c_str()));
}

std::string PlatformFolders::getFolder(int location)
{
    switch (location)
    {
    case home:
        return getHomeFolder();
    case documents:
        return chooseFolder("PYRAVIN_DOCUMENTS_DIR", "XDG_DOCUMENTS_DIR", "Documents");
    case desktop:
        return chooseFolder("", "XDG_DESKTOP_DIR", "Desktop");
    case music:
        return chooseFolder("", "XDG_MUSIC_DIR", "Music");
    case videos:
        return chooseFolder("", "XDG_VIDEOS_DIR", "Videos");
    case pictures:
        return chooseFolder("", "XDG_PICTURES_DIR", "Pictures");
    case userApplicationData:
        return chooseFolder("PYRAVIN_USER_DATA_DIR", "XDG_CONFIG_HOME", ".config");
    case commonApplicationData:
    {
        const std::string chosen = variable("PYRAVIN_COMMON_DATA_DIR");
        if (!chosen.empty())
            return chosen;
        const std::string besideExecutable = getShareFolderBesideExecutable();
        return besideExecutable.empty() ? std::string("/usr/local/share") : besideExecutable;
    }
    case sharedFolder:
        return chooseFolder("PYRAVIN_SHARED_DIR", "XDG_DATA_HOME", ".local/share");
    case programs:
        return "/usr/bin";
    case temp:
        return chooseFolder("PYRAVIN_CACHE_DIR", "XDG_CACHE_HOME", ".cache");
    default:
        return {};
    }
}

std::string PlatformFolders::getExecutablePath()
{
    std::vector<char> buffer(4096);
    for (;;)
    {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        // readlink adds no terminator and cuts a long path silently, so a completely filled buffer
        // may hold a truncated one: 4096 bytes returned into 4096 lead to another try with 8192.
        if (static_cast<std::size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

std::string PlatformFolders::getShareFolderBesideExecutable()
{
    const std::string executable = getExecutablePath();
    if (executable.empty())
        return {};
    // <prefix>/bin/program and <build>/Source/program both find their data in the sibling folder "share".
    const std::filesystem::path folder =
        std::filesystem::path(executable).parent_path().parent_path() / "share";
    // With an error code the check answers false for a missing or unreachable folder instead of
    // throwing.
    std::error_code error;
    return std::filesystem::is_directory(folder, error) ? folder.string() : std::string();
}

std::string PlatformFolders::getWorkingDirectory()
{
    char small[1024];
    if (getcwd(small, sizeof(small)) != nullptr)
        return small;
    std::size_t size = 4096;
    // ERANGE means only that the buffer was too small, so sizes 4096, 5120 and so on are tried;
    // another error, such as a deleted working directory, ends with the empty text.
    while (errno == ERANGE)
    {
        std::vector<char> buffer(size);
        if (getcwd(buffer.data(), buffer.size()) != nullptr)
            return buffer.data();
        size += 1024;
    }
    return {};
}

} // namespace Pyravin
