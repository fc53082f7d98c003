#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

/** A fresh folder below the system's temporary folder, removed with everything in it at the end (made
    writable first, should a test have left it read-only). */
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pyravin-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        if (path.empty())
            return;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    std::string operator/(const std::string& name) const { return path + "/" + name; }

    std::string path;
};

/** The exit code of body run in a child process with the folder read-only. Root ignores permission bits, so a
    child running as root becomes an ordinary user first (exit code 2 when it cannot). -1 when the folder
    cannot be made read-only or the child does not end normally. The folder is writable again afterwards. */
template <typename Body>
int exitCodeInReadOnlyFolder(const TemporaryFolder& folder, Body&& body)
{
    if (::chmod(folder.path.c_str(), 0555) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0)
    {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(2);
        ::_exit(body());
    }
    int status = 0;
    const bool waited = child > 0 && ::waitpid(child, &status, 0) == child;
    ::chmod(folder.path.c_str(), 0700);
    return waited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/** Sets (or, with no value, unsets) an environment variable for the life of the object. */
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable(const char* variableName, std::optional<std::string> value) : name(variableName)
    {
        if (const char* old = std::getenv(name))
            previous = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironmentVariable()
    {
        if (previous)
            ::setenv(name, previous->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};
