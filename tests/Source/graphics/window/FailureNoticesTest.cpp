// What the player used to learn of on a terminal only, or not at all, now shows in the window with the
// program's own boxes: the files left out at start, in one notice, and a change of the global MIDI bindings
// that could not be saved.

#include "FailingWrites.h"
#include "KavaroWindowFixture.h"
#include "OpenBoxes.h"
#include "graphics/popups/alerts/AlertManagerDialogs.h"
#include "popups/MidiPopupsFixture.h"

#include <gtest/gtest.h>

namespace
{
using PyravinTest::messageOf;

/** The window with the program's own boxes; the global bindings file removed before and after. */
class WindowNotices : public PyravinTest::WindowWithProgramBoxes<>
{
protected:
    void SetUp() override
    {
        PyravinTest::WindowWithProgramBoxes<>::SetUp();
        MidiPopupsTest::globalBindingsFile().deleteFile();
    }

    void TearDown() override
    {
        PyravinTest::WindowWithProgramBoxes<>::TearDown();
        MidiPopupsTest::globalBindingsFile().deleteFile();
    }

    /** Closes the box that takes the input with its button. */
    static void close(juce::AlertWindow& box)
    {
        PyravinTest::buttonOf(box, "OK")->triggerClick();
        PyravinTest::dispatchPendingMessages();
    }
};

class StartUpNoticeFaults : public WindowNotices
{
};

class BindingsSaveNoticeFaults : public WindowNotices
{
};
} // namespace

// Two bank files the application skipped and an unreadable global bindings file are listed in one notice
// in the window, each with its reason, once; a start without such files shows none.
TEST_F(StartUpNoticeFaults, SkippedFilesAreListedInOneNotice)
{
    PyravinTest::writeBankFile(PyravinTest::makeBank("Default", {"One"}));
    std::ofstream(PyravinTest::banksFolder() / "Broken.bank") << "not json";
    std::filesystem::create_directories(PyravinTest::banksFolder() / "Folder.bank");
    MidiPopupsTest::globalBindingsFile().replaceWithText("not json");
    start(true, 0.5);
    tick(2);

    juce::AlertWindow* box = PyravinTest::modalBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getParentComponent(), window.get());
    EXPECT_TRUE(box->isShowing());
    const juce::StringArray lines = juce::StringArray::fromLines(messageOf(*box));
    const auto& issues = application().getBankLoadingIssues();
    ASSERT_EQ(issues.size(), 2u);
    for (const Pyravin::String& issue : issues)
        EXPECT_TRUE(lines.contains(Pyravin::juce_ext::toJuceString(issue))) << messageOf(*box);
    EXPECT_TRUE(messageOf(*box).contains("Broken.bank") && messageOf(*box).contains("Folder.bank"));
    EXPECT_TRUE(lines.contains(
        "Global MIDI bindings not loaded: " +
        juce::String(
            PluginProperties::getInstance().getGlobalMidiBindingsFile().getFullPath().toStdString()) +
        " doesn't contain valid MIDI bindings data"))
        << messageOf(*box);
    close(*box);
    tick(3);
    EXPECT_EQ(PyravinTest::modalBox(), nullptr) << "told once";

    closeWindow();
    filter.reset();
    std::filesystem::remove(PyravinTest::banksFolder() / "Broken.bank");
    std::filesystem::remove(PyravinTest::banksFolder() / "Folder.bank");
    MidiPopupsTest::globalBindingsFile().deleteFile();
    start(true, 0.5);
    tick(3);
    EXPECT_EQ(PyravinTest::modalBox(), nullptr) << "nothing skipped, nothing told";
}

// A learned binding that cannot be saved (a full disk: here a file size limit) brings an error in the window
// that leads with the system's reason; while it shows, further failures add no box; after it, the next one
// shows again.
TEST_F(BindingsSaveNoticeFaults, AnUnsavedBindingIsToldInTheWindow)
{
    start(true, 0.5);
    tick(2);
    ASSERT_EQ(PyravinTest::modalBox(), nullptr);
    auto& handler = *application().getMidiLearnHandler();
    {
        PyravinTest::FailingWrites failing;
        MidiPopupsTest::bind(handler, true, 0, MidiPopupsTest::cc, 4);
    }
    tick();
    juce::AlertWindow* box = PyravinTest::modalBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getName(), "Error");
    EXPECT_EQ(box->getParentComponent(), window.get());
    EXPECT_TRUE(messageOf(*box).startsWith("File too large\n\nThe global MIDI bindings could not be saved"))
        << messageOf(*box);
    EXPECT_TRUE(messageOf(*box).contains(MidiPopupsTest::globalBindingsFile().getFullPathName()));

    {
        PyravinTest::FailingWrites failing;
        handler.setGlobalBindingMinValue(0, 0.25f);
    }
    tick();
    EXPECT_EQ(PyravinTest::modalBox(), box) << "one box at a time";
    close(*box);
    EXPECT_EQ(PyravinTest::modalBox(), nullptr);

    {
        PyravinTest::FailingWrites failing;
        handler.setGlobalBindingMaxValue(0, 0.75f);
    }
    tick();
    ASSERT_NE(PyravinTest::modalBox(), nullptr);
    close(*PyravinTest::modalBox());
}

// What the program's shell leaves for the window used to reach the console only: settings that could not be
// saved at the last quit (or are not saved at all) join the start-up notice after the files left out; a save
// of the settings that fails while the window is open shows at once, once for each new reason, and again
// after a save succeeded.
TEST_F(StartUpNoticeFaults, UnsavedSettingsAreToldAtStartAndAtOnce)
{
    const juce::String lastQuit =
        "The settings could not be saved: No space left on device\n/home/p/x.settings";
    MidiPopupsTest::globalBindingsFile().replaceWithText("not json");
    start(true, 0.5);
    ProgramNotices& notices = application().getNotices();
    notices.addLine(Pyravin::String(lastQuit.toStdString()), Pyravin::String());
    tick(2);
    juce::AlertWindow* box = PyravinTest::modalBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getName(), "Warning");
    EXPECT_TRUE(messageOf(*box).startsWith("Some files were left out at start:\n\n")) << messageOf(*box);
    EXPECT_TRUE(messageOf(*box).endsWith("\n\n" + lastQuit)) << messageOf(*box);
    close(*box);
    tick(2);
    EXPECT_EQ(PyravinTest::modalBox(), nullptr) << "told once";

    const juce::String failed = "The settings could not be saved: File too large\n/home/p/x.settings";
    for (const bool shown : {true, false})
    {
        notices.setSettingsSaveOutcome(failed.toStdString());
        tick();
        box = PyravinTest::modalBox();
        ASSERT_EQ(box != nullptr, shown);
        if (box != nullptr)
        {
            EXPECT_EQ(box->getName(), "Error");
            EXPECT_EQ(messageOf(*box), failed);
            close(*box);
        }
    }
    notices.setSettingsSaveOutcome({});
    notices.setSettingsSaveOutcome(failed.toStdString());
    tick();
    ASSERT_NE(PyravinTest::modalBox(), nullptr) << "again after a save succeeded";
    close(*PyravinTest::modalBox());
}
