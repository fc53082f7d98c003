// The desktop's file dialog: the helper JUCE's chooser would pick and the arguments, folder and window it
// gives it (juce_linux_FileChooser.cpp of JUCE 7.0.5), the answer taken as a file, and a stand-in zenity on
// PATH answering, cancelled and replaced.

#include "pyravin_gui_basics/dialogs/DesktopFileDialog.h"
#include "GuiTestEnvironment.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sys/stat.h>

using Pyravin::juce_ext::DesktopFileDialog;

// Each row hands the helper paths in explicitly, so the expected command does not depend on what
// is installed on the machine running the test.
TEST(DesktopFileDialog, StartsTheHelperJucesChooserWouldWithItsArguments)
{
    const PyravinTest::TempFolder temp;
    const juce::File folder(temp.path().string());
    const juce::File existing = folder.getChildFile("cab.wav");
    // The three start files differ in what exists: this one is on disk, the next has only its
    // folder, and the last has not even that. A missing folder makes the expected start fall back
    // to the home directory while the name mine.kvmb is kept.
    existing.create();
    const juce::File unsaved = folder.getChildFile("mine.kvmb");
    const juce::File nowhere("/no/such/folder/mine.kvmb");
    const juce::File home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const juce::String zenity = "/usr/bin/zenity", kdialog = "/usr/bin/kdialog";

    struct Case
    {
        const char* what;
        // In order: the zenity path, the kdialog path, and whether this is a KDE session. An empty
        // path means that helper is missing; with both present, the flag tips the choice to
        // kdialog.
        DesktopFileDialog::Helpers helpers;
        // In order: saving or opening, title, start file or folder, patterns separated by
        // semicolons, and the parent window's id, where 0 means none.
        DesktopFileDialog::Request request;
        juce::StringArray command;
        // The zenity rows give a name relative to this directory. The kdialog rows pass a full
        // path instead and leave it empty.
        juce::File workingDirectory;
        juce::StringArray environment;
    };
    // The same request is spelt differently for each helper. The patterns "*.wav;*.aif" become
    // "*.wav *.aif" for zenity and "(*.wav *.aif)" for kdialog, while "*" adds no filter. Window
    // 42 reaches zenity as WINDOWID=42 in its environment, window 7 reaches kdialog as --attach 7,
    // and 0 adds nothing. Without a helper the command stays empty, even in a KDE session.
    const Case cases[] = {
        {"zenity opening from a folder",
         {zenity, kdialog, false},
         {false, "Load", folder, "*.wav", 42},
         {zenity, "--file-selection", "--title=Load", "--file-filter=*.wav",
          "--filename=" + folder.getFileName()},
         folder,
         {"WINDOWID=42"}},
        {"zenity saving a new file, two patterns",
         {zenity, {}, false},
         {true, "Save", unsaved, "*.wav;*.aif", 0},
         {zenity, "--file-selection", "--confirm-overwrite", "--title=Save", "--save",
          "--file-filter=*.wav *.aif", "--filename=mine.kvmb"},
         folder,
         {}},
        {"zenity with any file and no folder",
         {zenity, {}, false},
         {false, {}, nowhere, "*", 0},
         {zenity, "--file-selection", "--filename=mine.kvmb"},
         home,
         {}},
        {"kdialog where zenity is missing",
         {{}, kdialog, false},
         {false, "Load", existing, "*.wav", 7},
         {kdialog, "--title=Load", "--attach", "7", "--getopenfilename", existing.getFullPathName(),
          "(*.wav)"},
         {},
         {}},
        {"kdialog in a KDE session, saving with no folder",
         {zenity, kdialog, true},
         {true, "Save", nowhere, "*.wav;*.aif", 0},
         {kdialog, "--title=Save", "--getsavefilename", home.getChildFile("mine.kvmb").getFullPathName(),
          "(*.wav *.aif)"},
         {},
         {}},
        {"no helper", {{}, {}, true}, {false, "Load", folder, "*.wav", 0}, {}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto invocation = DesktopFileDialog::invocationFor(c.request, c.helpers);
        EXPECT_EQ(invocation.command, c.command);
        EXPECT_EQ(invocation.workingDirectory, c.workingDirectory);
        EXPECT_EQ(invocation.environment, c.environment);
    }

    // The answer is read against the invocation's working directory, so that is the one member set
    // here.
    DesktopFileDialog::Invocation ranInFolder;
    ranInFolder.workingDirectory = folder;
    // The trailing newline is dropped and a bare name resolves in the folder; an absolute path
    // ignores the folder, and a blank answer gives the empty file.
    EXPECT_EQ(DesktopFileDialog::fileFrom("picked.wav\n", ranInFolder), folder.getChildFile("picked.wav"));
    EXPECT_EQ(DesktopFileDialog::fileFrom("/abs/picked.wav\n", ranInFolder), juce::File("/abs/picked.wav"));
    EXPECT_EQ(DesktopFileDialog::fileFrom(" \n", ranInFolder), juce::File());
}

// Three dialogs run in turn through one script, each helper appending its process id, so entries 0
// and 2 of that list belong to the replaced and the closed dialog. The script reads its answer as
// it starts, so the answer file has to be written before each open.
TEST(DesktopFileDialogFaults, TheAnswerArrivesOnTheMessageThreadAndAReplacedDialogIsEnded)
{
    // A stand-in zenity reads the answer file, records its process id and answers with the text read (none:
    // it waits).
    const PyravinTest::TempFolder temp;
    const std::string script = temp.file("zenity");
    // The stream is a temporary, so the script is flushed and closed before it is run. Its exec
    // turns the shell itself into the sleep, so the recorded id remains that of the process that
    // waits.
    std::ofstream(script) << "#!/bin/sh\n"
                          << "answer=$(cat '" << temp.file("answer") << "')\n"
                          << "echo $$ >> '" << temp.file("pids") << "'\n"
                          << "[ -n \"$answer\" ] || exec sleep 60\n"
                          << "echo \"$answer\"\n";
    ::chmod(script.c_str(), 0755);
    const std::string savedPath = std::getenv("PATH");
    ::setenv("PATH", (temp.path().string() + ":" + savedPath).c_str(), 1);
    const char* kde = std::getenv("KDE_FULL_SESSION");
    const std::optional<std::string> savedKde =
        kde != nullptr ? std::optional<std::string>(kde) : std::nullopt;
    ::unsetenv("KDE_FULL_SESSION");

    const juce::File folder(temp.path().string());
    // Reads the file afresh on each call; before a helper has written to it the list is empty, so
    // polling may start at once.
    const auto pids = [&]
    {
        juce::StringArray lines;
        lines.addLines(juce::File(temp.file("pids")).loadFileAsString().trim());
        lines.removeEmptyStrings();
        return lines;
    };
    // The completion arrives as a message on this thread, so each poll dispatches pending messages
    // before it tests the condition; merely sleeping would never see an answer.
    const auto dispatchUntil = [](const std::function<bool()>& condition)
    {
        return PyravinTest::waitFor(
            [&]
            {
                PyravinTest::dispatchPendingMessages();
                return condition();
            });
    };

    juce::File::createFileWithoutCheckingPath(temp.file("answer")).replaceWithText("");
    bool firstCompleted = false;
    ASSERT_TRUE(DesktopFileDialog::open({false, "Load", folder, "*.wav", 0},
                                        [&](const juce::File&) { firstCompleted = true; }));
    // The script records its id after reading the answer, so one entry proves that the first
    // helper has taken the blank text and the file may be rewritten.
    ASSERT_TRUE(dispatchUntil([&] { return pids().size() == 1; }));
    const int waiting = pids()[0].getIntValue();

    // A second dialog ends the first, which never completes; the second's relative answer lies in its folder.
    juce::File::createFileWithoutCheckingPath(temp.file("answer")).replaceWithText("picked.wav");
    // Optional, to tell a dialog that has not completed from one that completed with an empty
    // file.
    std::optional<juce::File> picked;
    ASSERT_TRUE(DesktopFileDialog::open({false, "Load", folder, "*.wav", 0},
                                        [&](const juce::File& file) { picked = file; }));
    ASSERT_TRUE(dispatchUntil([&] { return picked.has_value(); }));
    EXPECT_EQ(*picked, folder.getChildFile("picked.wav"));
    // An ended child keeps its /proc entry until its parent has waited for it, so the entry
    // vanishing shows the process was both ended and reaped.
    EXPECT_TRUE(dispatchUntil([&] { return !std::filesystem::exists("/proc/" + std::to_string(waiting)); }))
        << "the replaced helper was left running or unreaped";
    EXPECT_FALSE(firstCompleted);

    // A closed dialog's helper is ended, and its completion never runs.
    juce::File::createFileWithoutCheckingPath(temp.file("answer")).replaceWithText("");
    bool closedCompleted = false;
    ASSERT_TRUE(DesktopFileDialog::open({false, "Load", folder, "*.wav", 0},
                                        [&](const juce::File&) { closedCompleted = true; }));
    // The two earlier helpers have already left an entry each, so the third marks this one as
    // started.
    ASSERT_TRUE(dispatchUntil([&] { return pids().size() == 3; }));
    const int closed = pids()[2].getIntValue();
    DesktopFileDialog::close();
    EXPECT_TRUE(dispatchUntil([&] { return !std::filesystem::exists("/proc/" + std::to_string(closed)); }));
    // A last dispatch lets a completion that was already queued show itself before the check.
    PyravinTest::dispatchPendingMessages();
    EXPECT_FALSE(closedCompleted);

    ::setenv("PATH", savedPath.c_str(), 1);
    if (savedKde)
        ::setenv("KDE_FULL_SESSION", savedKde->c_str(), 1);
}
