/*
 * Runs one child program at a time through posix_spawn and keeps its process id until it is reaped
 * and, when captured, the read end of its output pipe. start prepares arguments, environment and
 * descriptors before the spawn, readAllOutput drains and closes the pipe, and reap collects the
 * exit status and frees the object for another start. Captured output should be read before a
 * blocking reap, because a child that fills the pipe waits for a reader and would never end.
 */
#include "pyravin_core/platform/SpawnedProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace Pyravin
{

namespace
{
std::string nameOf(const std::string& entry)
{
    return entry.substr(0, entry.find('='));
}

/** This process's environment with the changes applied. */
std::vector<std::string> environmentWith(const std::vector<std::string>& changes)
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    {
        const std::string own(*entry);
        bool replaced = false;
        // Whole names are compared, up to the '=': a change PATH=/x drops an inherited
        // PATH=/usr/bin but keeps PATHEXT=1.
        for (const auto& change : changes)
            replaced = replaced || nameOf(change) == nameOf(own);
        if (!replaced)
            entries.push_back(own);
    }
    entries.insert(entries.end(), changes.begin(), changes.end());
    return entries;
}

// The pointers reach into the strings themselves, so texts must outlive them and stay unchanged;
// the closing null ends the list as argv and envp require.
std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}
} // namespace

SpawnedProcess::~SpawnedProcess()
{
    if (outputFd >= 0)
        ::close(outputFd);
}

// The source is left with -1 in both fields, so its destructor closes nothing and only the new
// object can reap the child.
SpawnedProcess::SpawnedProcess(SpawnedProcess&& other) noexcept
    : pid(std::exchange(other.pid, -1)), outputFd(std::exchange(other.outputFd, -1)),
      succeeded(other.succeeded)
{
}

SpawnedProcess& SpawnedProcess::operator=(SpawnedProcess&& other) noexcept
{
    if (this != &other)
    {
        if (outputFd >= 0)
            ::close(outputFd);
        pid = std::exchange(other.pid, -1);
        outputFd = std::exchange(other.outputFd, -1);
        succeeded = other.succeeded;
    }
    return *this;
}

bool SpawnedProcess::start(const std::vector<std::string>& command, const Options& options)
{
    // An unreaped child blocks a new start, since overwriting pid would lose the id needed to reap
    // it.
    if (command.empty() || pid > 0)
        return false;
    std::vector<std::string> arguments = command;
    std::vector<char*> argv = pointersTo(arguments);
    std::vector<std::string> environment = environmentWith(options.environmentChanges);
    std::vector<char*> envp = pointersTo(environment);

    int output[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of the started program; the dup2 below gives it a
    // copy on descriptor 1 without that flag.
    if (options.captureOutput && ::pipe2(output, O_CLOEXEC) != 0)
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (options.captureOutput)
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!options.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory.c_str());

    pid_t started = -1;
    const int failed = ::posix_spawnp(&started, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);

    // This process must give up its write end, or readAllOutput would never see the end of the
    // output while a copy stays open here.
    if (options.captureOutput)
    {
        ::close(output[1]);
        if (failed != 0)
            ::close(output[0]);
        else
            outputFd = output[0];
    }
    if (failed != 0)
        return false;
    pid = started;
    succeeded = false;
    return true;
}

std::string SpawnedProcess::readAllOutput()
{
    std::string text;
    if (outputFd < 0)
        return text;
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = ::read(outputFd, buffer, sizeof buffer);
        if (got > 0)
            text.append(buffer, static_cast<size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    ::close(outputFd);
    outputFd = -1;
    return text;
}

bool SpawnedProcess::reap(bool block)
{
    if (pid <= 0)
        return true;
    for (;;)
    {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, block ? 0 : WNOHANG);
        if (ended == pid)
        {
            // A child ended by a signal, including the one from kill, counts as unsuccessful.
            succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            pid = -1;
            return true;
        }
        if (ended == 0)
            return false;
        if (errno != EINTR)
        {
            succeeded = false; // not our child any more: nothing left to reap
            pid = -1;
            return true;
        }
    }
}

void SpawnedProcess::kill() noexcept
{
    // An ended child keeps its id until it is reaped, so the signal cannot hit an unrelated
    // process that took the number.
    if (pid > 0)
        ::kill(pid, SIGKILL);
}

std::string SpawnedProcess::findOnPath(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t begin = 0;
    for (;;)
    {
        const size_t end = folders.find(':', begin);
        std::string folder =
            folders.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        // An empty entry stands for the current folder: /usr/bin::/bin is searched as /usr/bin,
        // then ., then /bin.
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        struct stat info
        {
        };
        // Folders usually carry execute permission too, hence the regular-file test.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos)
            return {};
        begin = end + 1;
    }
}

} // namespace Pyravin
