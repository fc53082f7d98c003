#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace PyravinTest
{

/** A fresh folder below the system's temporary folder, removed with everything in it at destruction (made
    writable first, should a test have left it read-only). */
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pyravin-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        mPath = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::permissions(mPath, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(mPath, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return mPath; }
    std::string file(const std::string& name) const { return (mPath / name).string(); }
    /** The same as file(name), for paths built inside longer expressions. */
    std::string operator/(const std::string& name) const { return file(name); }

private:
    std::filesystem::path mPath;
};

/** Polls the condition every 10 ms until it holds or the time-out has passed; returns its last value. The
    time-out is generous: it only bounds a failing test, never decides a passing one. */
inline bool waitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace PyravinTest

/** The exit code of body run in a child process as an ordinary user (a child of root becomes the user
    "nobody": root ignores permission bits; exit code 2 when it cannot), with the folder's mode bits set to
    folderMode for the child's lifetime and 0700 again afterwards. -1 when the mode cannot be set or the child
    does not end normally. */
template <typename Body>
int exitCodeAsOrdinaryUserWithFolderMode(const PyravinTest::TempFolder& folder, mode_t folderMode,
                                         Body&& body)
{
    const std::string path = folder.path().string();
    if (::chmod(path.c_str(), folderMode) != 0)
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
    ::chmod(path.c_str(), 0700);
    return waited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/** The exit code of body run in a child process as an ordinary user with the folder read-only. */
template <typename Body>
int exitCodeInReadOnlyFolder(const PyravinTest::TempFolder& folder, Body&& body)
{
    return exitCodeAsOrdinaryUserWithFolderMode(folder, 0555, std::forward<Body>(body));
}

/** The exit code of body run in a child process as an ordinary user, with the folder open to every user so
    that the child may create and rename files there; permission bits of the files in it then count. */
template <typename Body>
int exitCodeAsOrdinaryUser(const PyravinTest::TempFolder& folder, Body&& body)
{
    return exitCodeAsOrdinaryUserWithFolderMode(folder, 0777, std::forward<Body>(body));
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
