/*
 * Builds a zenity or kdialog command line for a request, starts it as a child process and turns
 * the text it prints into a juce::File. open() puts a DialogSession into the single openDialog()
 * slot and shares it with a detached thread, which reads the helper's output, polls until the
 * helper is reaped and posts the result to the message thread. There the result counts only while
 * its session is still the one in the slot, so close() or a newer open() makes an older answer
 * void.
 */
#include "pyravin_gui_basics/dialogs/DesktopFileDialog.h"

#include "pyravin_core/platform/SpawnedProcess.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Pyravin::juce_ext
{

namespace
{
/** One shown dialog: its helper, which the watcher thread reaps and the message thread may kill, both under
    the lock (so that a kill never reaches a reaped, perhaps reused, process id). */
struct DialogSession
{
    std::mutex lock;
    SpawnedProcess helper;
    std::atomic<bool> closed{false};

    void end()
    {
        // The flag stays set, so a callback the watcher has already queued also finds it and drops
        // its answer.
        closed = true;
        // The watcher holds this lock for one reap(false) at a time, not while it reads or sleeps,
        // so end() can get in between.
        const std::lock_guard<std::mutex> held(lock);
        helper.kill();
    }
};

/** The open dialog (message thread only); a helper still open when the program ends is ended with it. */
struct OpenDialog
{
    std::shared_ptr<DialogSession> session;

    ~OpenDialog()
    {
        if (session != nullptr)
            session->end();
    }
};

OpenDialog& openDialog()
{
    // Built on the first call and destroyed at normal program exit, when ~OpenDialog ends a
    // session still in the slot.
    static OpenDialog open;
    return open;
}

/** Reads the helper's answer, reaps the helper and hands the file to the message thread, unless the dialog
    was closed meanwhile. */
void watchHelper(std::shared_ptr<DialogSession> session, DesktopFileDialog::Invocation invocation,
                 std::function<void(const juce::File&)> completion)
{
    // Read without the lock: end() must be able to take it and kill the helper while this thread
    // still waits for the answer.
    const juce::String answer = juce::String::fromUTF8(session->helper.readAllOutput().c_str());
    for (;;)
    {
        {
            // The inner scope releases the lock before the sleep below, which gives end() its
            // chance.
            const std::lock_guard<std::mutex> held(session->lock);
            if (session->helper.reap(false))
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const juce::File picked = DesktopFileDialog::fileFrom(answer, invocation);
    juce::MessageManager::callAsync(
        [session, picked, completion = std::move(completion)]
        {
            // The second test covers a slot that was emptied or given to a newer dialog in the
            // meantime.
            if (session->closed || openDialog().session != session)
                return;
            // The slot is emptied before the completion runs, so a completion that opens another
            // dialog finds no finished session to end.
            openDialog().session.reset();
            if (completion)
                completion(picked);
        });
}

/** The folder a helper's relative answer is taken from. */
juce::File answerFolder(const DesktopFileDialog::Invocation& invocation)
{
    // The kdialog invocation sets no folder and so falls back to the program's; an absolute answer
    // is not affected by either.
    return invocation.workingDirectory != juce::File() ? invocation.workingDirectory
                                                       : juce::File::getCurrentWorkingDirectory();
}
} // namespace

DesktopFileDialog::Helpers DesktopFileDialog::installedHelpers()
{
    Helpers helpers;
    helpers.zenity = juce::String(SpawnedProcess::findOnPath("zenity"));
    helpers.kdialog = juce::String(SpawnedProcess::findOnPath("kdialog"));
    // An unset variable reads as empty and counts as no KDE session.
    helpers.kdeSession =
        juce::SystemStats::getEnvironmentVariable("KDE_FULL_SESSION", {}).equalsIgnoreCase("true");
    return helpers;
}

DesktopFileDialog::Invocation DesktopFileDialog::invocationFor(const Request& request, const Helpers& helpers)
{
    Invocation invocation;
    auto& command = invocation.command;
    const juce::File home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);

    // With both helpers installed kdialog is taken only in a KDE session; with one installed, that
    // one is taken anywhere.
    if (helpers.kdialog.isNotEmpty() && (helpers.kdeSession || helpers.zenity.isEmpty()))
    {
        command.add(helpers.kdialog);
        if (request.title.isNotEmpty())
            command.add("--title=" + request.title);
        if (request.windowId != 0)
        {
            command.add("--attach");
            command.add(juce::String(request.windowId));
        }
        // The start path and the filter must follow this option directly, since kdialog reads them
        // as its arguments by position.
        command.add(request.forSaving ? "--getsavefilename" : "--getopenfilename");

        // A missing file in an existing folder starts in that folder. If the folder is missing
        // too, saving "/gone/a.wav" starts at "a.wav" in the home folder, and opening starts at
        // the home folder itself.
        juce::File startPath;
        if (request.start.exists())
            startPath = request.start;
        else if (request.start.getParentDirectory().exists())
            startPath = request.start.getParentDirectory();
        else
            startPath = request.forSaving ? home.getChildFile(request.start.getFileName()) : home;
        command.add(startPath.getFullPathName());
        // "*.wav;*.aif" becomes "(*.wav *.aif)".
        command.add("(" + request.pattern.replaceCharacter(';', ' ') + ")");
        return invocation;
    }

    // The empty command tells open() that there is no helper to start.
    if (helpers.zenity.isEmpty())
        return invocation;
    command.add(helpers.zenity);
    command.add("--file-selection");
    if (request.forSaving)
        command.add("--confirm-overwrite");
    if (request.title.isNotEmpty())
        command.add("--title=" + request.title);
    if (request.forSaving)
        command.add("--save");
    // Patterns that match everything add no filter.
    if (request.pattern.isNotEmpty() && request.pattern != "*" && request.pattern != "*.*")
    {
        // "*.wav;*.aif" becomes the single argument "--file-filter=*.wav *.aif".
        juce::StringArray patterns;
        patterns.addTokens(request.pattern, ";,|", "\"");
        command.add("--file-filter=" + patterns.joinIntoString(" "));
    }
    // zenity learns the start folder from the folder it runs in; fileFrom() resolves a relative
    // answer against the same one.
    if (request.start.isDirectory())
        invocation.workingDirectory = request.start;
    else if (request.start.getParentDirectory().exists())
        invocation.workingDirectory = request.start.getParentDirectory();
    else
        invocation.workingDirectory = home;
    if (const auto name = request.start.getFileName(); name.isNotEmpty())
        command.add("--filename=" + name);
    // With the id of the program's window the dialog shows above it.
    if (request.windowId != 0)
        invocation.environment.add("WINDOWID=" + juce::String(request.windowId));
    return invocation;
}

juce::File DesktopFileDialog::fileFrom(const juce::String& answer, const Invocation& invocation)
{
    // Trimming removes the line end the helper prints: "take.wav\n" from a helper run in /home/a
    // gives /home/a/take.wav.
    const auto name = answer.trim();
    return name.isEmpty() ? juce::File() : answerFolder(invocation).getChildFile(name);
}

bool DesktopFileDialog::open(const Request& request, std::function<void(const juce::File&)> completion)
{
    // The former dialog ends first, even if the new one then cannot be shown.
    close();
    Invocation invocation = invocationFor(request, installedHelpers());
    if (invocation.command.isEmpty())
        return false;

    std::vector<std::string> command;
    for (const auto& argument : invocation.command)
        command.push_back(argument.toStdString());
    SpawnedProcess::Options options;
    options.captureOutput = true;
    if (invocation.workingDirectory != juce::File())
        options.workingDirectory = invocation.workingDirectory.getFullPathName().toStdString();
    for (const auto& entry : invocation.environment)
        options.environmentChanges.push_back(entry.toStdString());

    // Shared because the watcher thread may still use the session after the slot has let go of it.
    auto session = std::make_shared<DialogSession>();
    if (!session->helper.start(command, options))
        return false;
    // This copies the pointer, since the next line moves the local one into the thread.
    openDialog().session = session;
    std::thread(watchHelper, std::move(session), std::move(invocation), std::move(completion)).detach();
    return true;
}

void DesktopFileDialog::close()
{
    // Moving the pointer out empties the slot before the helper is killed; with no dialog open
    // nothing happens.
    if (auto open = std::move(openDialog().session))
        open->end();
}

} // namespace Pyravin::juce_ext
