#include "pyravin_gui_basics/dialogs/SystemViewer.h"

#include "pyravin_core/platform/SpawnedProcess.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace Pyravin::juce_ext
{

namespace
{
using Pyravin::SpawnedProcess;

/** Hands the outcome to the message thread; without a message loop any more it is dropped. */
void report(std::function<void(bool)> onOutcome, bool opened)
{
    if (onOutcome)
        juce::MessageManager::callAsync([onOutcome = std::move(onOutcome), opened] { onOutcome(opened); });
}

/** Waits for the opener on this thread: reports its outcome, then reaps it if it is still running. */
void watchOpener(SpawnedProcess opener, std::function<void(bool)> onOutcome)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(SystemViewer::outcomeWaitMillis);
    while (Clock::now() < deadline)
    {
        if (opener.reap(false))
        {
            report(std::move(onOutcome), opener.exitedSuccessfully());
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    report(std::move(onOutcome), true);
    opener.reap(true);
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
    SpawnedProcess opener;
    std::vector<std::string> command;
    for (const auto& argument : commandFor(pathOrUrl))
        command.push_back(argument.toStdString());
    if (pathOrUrl.isEmpty() || !opener.start(command))
    {
        report(std::move(onOutcome), false);
        return;
    }
    std::thread(watchOpener, std::move(opener), std::move(onOutcome)).detach();
}

} // namespace Pyravin::juce_ext
