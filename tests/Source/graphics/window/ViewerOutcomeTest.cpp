// What the window does with the desktop opener's outcome: the user manual's "?" and the update notice's
// Download, through the program's own opener with a stand-in xdg-open on PATH.

#include "FakeOpener.h"
#include "KavaroWindowFixture.h"
#include "ScriptedDialogs.h"
#include "engine/application/PluginProperties.h"
#include "graphics/popups/UpdatedVersionAvailableComponent.h"
#include "pyravin_gui_basics/dialogs/SystemViewer.h"
#include "window/WindowTestAccess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace
{
using Access = KavaroAudioApplicationEditorAccess;
using Pyravin::juce_ext::SystemViewer;

class ViewerOutcomeFaults : public PyravinTest::KavaroWindowFixture
{
protected:
    /** The program's opener, noting when its outcome has reached the window. */
    void useProgramsOpener()
    {
        window->setDocumentOpener(
            [this](const juce::String& target, std::function<void(bool)> onOutcome)
            {
                SystemViewer::open(target,
                                   [this, onOutcome](bool opened)
                                   {
                                       outcomes.push_back(opened);
                                       onOutcome(opened);
                                   });
            });
    }

    /** Runs the message loop until that many outcomes have arrived, within the opener's own wait. */
    void waitForOutcomes(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(SystemViewer::outcomeWaitMillis + 5000);
        while (outcomes.size() < count && std::chrono::steady_clock::now() < deadline)
        {
            PyravinTest::dispatchPendingMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        PyravinTest::dispatchPendingMessages();
        ASSERT_EQ(outcomes.size(), count) << "the opener's outcome never arrived";
    }

    std::vector<bool> outcomes;
};
} // namespace

// "?" says what failed: a missing manual asks for a reinstall, names the folders searched (it used to ask a
// program's player to reinstall "the plug-in" and name none) and starts no opener; with the manual in place
// an opener that fails, or none on the machine, means no viewer could be started, and the box gives the
// manual's full path; an opener that succeeds shows nothing. Every opener is reaped.
TEST_F(ViewerOutcomeFaults, TheManualsButtonSaysWhatFailed)
{
    PyravinTest::ScriptedDialogs dialogs;
    start(true, 1.0);
    useProgramsOpener();
    const juce::File manual(Pyravin::juce_ext::toJuceString(
        PluginProperties::getInstance().getApplicationManualFile().getFullPath()));
    const juce::String noViewer =
        "No PDF viewer could be started to show the user manual. It is here:\n" + manual.getFullPathName();
    // The two folders the program looks in: the documents folder's, then the data folder's.
    const juce::String notFound =
        juce::String("Manual not found, please reinstall the program: \"QVN Veloria - Marrowind - User "
                     "Manual.pdf\" is in none of these folders:\n") +
        juce::String(std::getenv("PYRAVIN_DOCUMENTS_DIR")) + "/QVN/Veloria/Marrowind/Manual\n" +
        juce::String(std::getenv("PYRAVIN_COMMON_DATA_DIR")) + "/doc/marrowind";
    struct Case
    {
        const char* what;
        bool manualPresent;
        std::optional<int> exitStatus; // empty: no opener on PATH
        juce::StringArray messages;
        bool openerRuns;
    };
    const Case cases[] = {
        {"the manual is missing", false, 0, {notFound}, false},
        {"the opener fails", true, 4, {noViewer}, true},
        {"no opener on the machine", true, std::nullopt, {noViewer}, false},
        {"the opener succeeds", true, 0, {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.manualPresent)
            ASSERT_TRUE(manual.create());
        else
            ASSERT_TRUE(manual.deleteFile());
        dialogs.messages.clear();
        outcomes.clear();
        PyravinTest::FakeOpener opener(c.exitStatus);
        Access::userManualButton(*window).triggerClick();
        waitForOutcomes(c.manualPresent ? 1 : 0);
        EXPECT_EQ(dialogs.messages, c.messages);
        EXPECT_EQ(opener.processId() != 0, c.openerRuns);
        if (c.openerRuns)
        {
            EXPECT_EQ(opener.argument(), manual.getFullPathName().toStdString());
        }
        EXPECT_FALSE(PyravinTest::FakeOpener::processExists(opener.processId()));
    }
    manual.deleteFile();
}

// Download with an opener that fails: the popup stays as it was and no box opens; the opener is reaped.
TEST_F(ViewerOutcomeFaults, AFailedDownloadLeavesTheNoticeAsItWas)
{
    PyravinTest::ScriptedDialogs dialogs;
    start(true, 1.0);
    window->setVersionCheck([] { return false; });
    window->setVersionSource({[] { return juce::String("1.2.2"); }, [] { return juce::String("1.3.0"); },
                              [] { return juce::String("https://example.com/QVN+Installer.exe"); }});
    useProgramsOpener();
    tick();
    auto& notice = dynamic_cast<UpdatedVersionAvailableComponent&>(Access::updateNotice(*window));
    Access::updateButton(*window).triggerClick();
    PyravinTest::dispatchPendingMessages();
    ASSERT_TRUE(notice.isVisible());

    PyravinTest::FakeOpener opener(4);
    notice.getDownloadButton().triggerClick();
    waitForOutcomes(1);
    EXPECT_FALSE(outcomes[0]);
    EXPECT_TRUE(notice.isVisible());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_EQ(opener.argument(), "https://example.com/QVN+Installer.exe");
    EXPECT_FALSE(PyravinTest::FakeOpener::processExists(opener.processId()));
}
