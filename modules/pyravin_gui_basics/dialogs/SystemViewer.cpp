#include "pyravin_gui_basics/dialogs/SystemViewer.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace Pyravin::juce_ext
{

namespace
{
/** Hands the outcome to the message thread; without a message loop any more it is dropped. */
void report(std::function<void(bool)> onOutcome, bool opened)
{
    if (onOutcome)
        juce::MessageManager::callAsync([onOutcome = std::move(onOutcome), opened] { onOutcome(opened); });
}

/** Starts the command with its output to /dev/null; the child's id, or -1 when it could not be started. */
pid_t start(const juce::StringArray& command)
{
    std::vector<std::string> arguments;
    for (const auto& argument : command)
        arguments.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

/** waitpid that retries when a signal interrupts it; true once the child has ended (status set). */
bool reap(pid_t pid, int& status, bool block)
{
    for (;;)
    {
        const pid_t ended = ::waitpid(pid, &status, block ? 0 : WNOHANG);
        if (ended == pid)
            return true;
        if (ended == 0)
            return false;
        if (errno != EINTR)
        {
            status = -1; // not our child any more: nothing left to reap
            return true;
        }
    }
}

/** Waits for the opener on this thread: reports its outcome, then reaps it if it is still running. */
void watch(pid_t pid, std::function<void(bool)> onOutcome)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(SystemViewer::outcomeWaitMillis);
    int status = 0;
    while (Clock::now() < deadline)
    {
        if (reap(pid, status, false))
        {
            report(std::move(onOutcome), status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    report(std::move(onOutcome), true);
    reap(pid, status, true);
}
} // namespace

juce::StringArray SystemViewer::commandFor(const juce::String& pathOrUrl)
{
    juce::StringArray command;
    command.add("xdg-open");
    command.add(pathOrUrl);
    return command;
}

void SystemViewer::open(const juce::String& pathOrUrl, std::function<void(bool opened)> onOutcome)
{
    const pid_t pid = pathOrUrl.isEmpty() ? -1 : start(commandFor(pathOrUrl));
    if (pid < 0)
    {
        report(std::move(onOutcome), false);
        return;
    }
    std::thread(watch, pid, std::move(onOutcome)).detach();
}

} // namespace Pyravin::juce_ext
