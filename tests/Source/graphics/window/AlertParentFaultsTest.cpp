// Every message box opens through the program's own boxes (AlertManager, with the program's look-and-feel),
// whatever parent its caller passes: none, a view inside the window, or the window itself. The call sites of
// the window's views and popups are driven as the player drives them, with only the file chooser scripted.

#include "KavaroWindowFixture.h"
#include "OpenBoxes.h"
#include "TempFolder.h"
#include "WindowTestAccess.h"
#include "graphics/popups/MidiSettingsComponent.h"
#include "graphics/popups/alerts/AlertManager.h"
#include "graphics/popups/alerts/AlertManagerDialogs.h"
#include "graphics/views/FooterComponent.h"
#include "graphics/views/cabinet/CabinetComponent.h"

#include <gtest/gtest.h>

#include <deque>

namespace
{
/** The program's boxes, with a file chooser that answers the scripted files in order. */
class BoxesWithScriptedChooser : public AlertManagerDialogs
{
public:
    // Completes before it returns, so whoever asked for a file has its answer within the same
    // call. The arguments that describe the request are ignored; only the queue decides the
    // answer.
    void chooseFile(bool, const juce::String&, const juce::File&, const juce::String&,
                    std::function<void(const juce::File&)> completion) override
    {
        // Taken as a copy, because the queue's front element is destroyed by the pop below. An
        // empty queue gives a default-constructed file, the same answer a cancelled chooser gives.
        const auto file = files.empty() ? juce::File() : files.front();
        if (!files.empty())
            files.pop_front();
        // The answer is already off the queue here, so a second chooser opened from inside the
        // completion would get the next file.
        completion(file);
    }

    std::deque<juce::File> files;
};

using PyravinTest::buttonOf;
using PyravinTest::messageOf;
using PyravinTest::modalBox;

// A test that never calls start() has no window, which is how the first test gets its boxes
// without a parent; the second test calls it and finds its boxes inside the window.
class AlertParentFaults : public PyravinTest::WindowWithProgramBoxes<BoxesWithScriptedChooser>
{
};
} // namespace

// Each of the four boxes, without a parent, opens as a window of its own with the program's look-and-feel,
// hands its button's result to the callback and is deleted, or with the keep flag only hidden.
TEST_F(AlertParentFaults, EveryBoxOpensWithoutAParent)
{
    enum class Kind
    {
        message,
        messageWithComponent,
        okCancel,
        okCancelWithComponent
    };
    struct Case
    {
        Kind kind;
        bool keep;
        const char* pressed;
        int expected;
    };
    const Case cases[] = {
        {Kind::message, false, "OK", 0},
        {Kind::message, true, "OK", 0},
        {Kind::messageWithComponent, false, "OK", 0},
        {Kind::okCancel, false, "Yes", 1},
        {Kind::okCancel, true, "No", 0},
        {Kind::okCancelWithComponent, false, "Yes", 1},
    };
    auto& look = KavaroLookAndFeel::getInstance();
    for (const Case& c : cases)
    {
        // Kind in the tens and the keep flag in the units: a kept okCancel box traces as 2 * 10 +
        // 1 = 21.
        SCOPED_TRACE(static_cast<int>(c.kind) * 10 + (c.keep ? 1 : 0));
        // No case expects -1, so a callback that never runs fails even where the expected result
        // is 0.
        int result = -1;
        // Holds a reference to this iteration's result, so it has to run before the iteration
        // ends; the dispatch after the click sees to that.
        auto* callback = juce::ModalCallbackFunction::create([&result](int r) { result = r; });
        // Turns null by itself when the component is deleted. It stays null in the cases without a
        // custom component, where the later check on it holds trivially.
        juce::Component::SafePointer<juce::Component> custom;
        juce::AlertWindow* box = nullptr;
        switch (c.kind)
        {
        case Kind::message:
            box = AlertManager::showMessageBox(juce::MessageBoxIconType::InfoIcon, "Title", "Text", "OK",
                                               nullptr, callback, nullptr, c.keep, 0);
            break;
        case Kind::messageWithComponent:
            custom = AlertManager::createAlertScrollableMessage("Lines", 300, 100, &look);
            box = AlertManager::showMessageBoxWithCustomComponent(juce::MessageBoxIconType::InfoIcon, "Title",
                                                                  "Text", "OK", custom.getComponent(),
                                                                  nullptr, callback, nullptr, c.keep, 0);
            break;
        case Kind::okCancel:
            box = AlertManager::showOkCancelBox(juce::MessageBoxIconType::WarningIcon, "Title", "Text", "Yes",
                                                "No", nullptr, callback, nullptr, c.keep, 0);
            break;
        case Kind::okCancelWithComponent:
            custom = AlertManager::createAlertScrollableMessage("Lines", 300, 100, &look);
            box = AlertManager::showOkCancelBoxWithCustomComponent(
                juce::MessageBoxIconType::WarningIcon, "Title", "Text", "Yes", "No", custom.getComponent(),
                nullptr, callback, nullptr, c.keep, 0);
            break;
        }
        ASSERT_NE(box, nullptr);
        // A box that is not kept is deleted during the dispatch below, after which the raw pointer
        // must not be used; this one can still be asked.
        juce::Component::SafePointer<juce::AlertWindow> alive(box);
        EXPECT_TRUE(box->isOnDesktop()) << "a window of its own";
        EXPECT_TRUE(box->isShowing());
        EXPECT_EQ(modalBox(), box);
        // With no look set on it or on a parent, a component falls back to the default one, so
        // this compares with the application-wide default.
        EXPECT_EQ(&box->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
        if (custom != nullptr)
        {
            EXPECT_TRUE(box->isParentOf(custom));
        }

        juce::Button* button = buttonOf(*box, c.pressed);
        ASSERT_NE(button, nullptr);
        // The click is posted as a message, not carried out here; without the dispatch that
        // follows, the result would still be -1.
        button->triggerClick();
        PyravinTest::dispatchPendingMessages();
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(custom, nullptr) << "the custom component goes with the box";
        EXPECT_EQ(alive != nullptr, c.keep);
        if (alive != nullptr)
        {
            EXPECT_FALSE(alive->isVisible()) << "a kept box is hidden";
            // A kept box is left to its caller, so the test has to delete it, or it would leak
            // into the next case.
            delete alive.getComponent();
        }
    }
}

// The boxes of the MIDI settings popup (the import's summary, a failed import, a failed export) and of the
// cabinet view (an impulse response that cannot be read) open in the window and close with their button.
TEST_F(AlertParentFaults, TheWindowsBoxesOpenInTheWindow)
{
    PyravinTest::TempFolder folder;
    const juce::File dir(folder.path().string());
    const juce::File valid = dir.getChildFile("valid.kvmb");
    // Exactly one binding, which gives both the "Imported 1 binding." text and the list size of 1
    // checked at the end.
    valid.replaceWithText("{ \"CC\" : [ { \"7\" : \"Output Level\", \"Min\" : 0, \"Max\" : 1 } ] }");
    // Carries the same extension as the good file, so only its content can make the import fail.
    const juce::File notBindings = dir.getChildFile("text.kvmb");
    notBindings.replaceWithText("not json");
    const juce::File notAudio = dir.getChildFile("junk.wav");
    notAudio.replaceWithText("not audio");
    start(true, 0.5);

    auto& footer = static_cast<FooterComponent&>(KavaroAudioApplicationEditorAccess::footer(*window));
    auto& cabinets = static_cast<CabinetComponent&>(KavaroAudioApplicationEditorAccess::cabinetView(*window));
    MidiSettingsComponent& popup = footer.midiSettings;
    popup.setVisible(true);

    // The message is only the start of the expected text. It is a juce::String because the failed
    // export's text is built from a path at run time.
    struct Case
    {
        const char* what;
        juce::File chosen;
        std::function<void()> act;
        const char* title;
        juce::String message;
    };
    // The order matters: the good import runs before the unreadable one, so the final count shows
    // that a failure does not clear the bindings. The export fails because the folder "none" is
    // never created.
    const Case cases[] = {
        {"import", valid, [&] { popup.importButton.triggerClick(); }, "Import", "Imported 1 binding."},
        {"import-unreadable", notBindings, [&] { popup.importButton.triggerClick(); }, "Error",
         "The selected file doesn't contain valid MIDI bindings data"},
        {"export-failing", dir.getChildFile("none/x.kvmb"), [&] { popup.exportButton.triggerClick(); },
         "Error",
         "No such file or directory\n\nError writing file: " +
             dir.getChildFile("none/x.kvmb").getFullPathName()},
        {"impulse-response-unreadable", notAudio,
         [&] { cabinets.cabinet(0).irSelector.setSelectedId(1, juce::sendNotificationSync); }, "Error",
         "The selected audio file format is not valid for this plug-in."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Replaces the whole queue, so a file an earlier case left unused cannot answer this one.
        boxes.files = {c.chosen};
        c.act();
        PyravinTest::dispatchPendingMessages();
        juce::AlertWindow* box = modalBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getName(), c.title);
        EXPECT_TRUE(messageOf(*box).startsWith(c.message)) << messageOf(*box);
        EXPECT_TRUE(box->isShowing());
        EXPECT_EQ(box->getParentComponent(), window.get()) << "the box opens in the window";
        EXPECT_EQ(&box->getLookAndFeel(), &KavaroLookAndFeel::getInstance());
        juce::Component::SafePointer<juce::AlertWindow> alive(box);
        ASSERT_NE(buttonOf(*box, "OK"), nullptr);
        buttonOf(*box, "OK")->triggerClick();
        PyravinTest::dispatchPendingMessages();
        EXPECT_EQ(alive, nullptr) << "closed and deleted";
    }
    EXPECT_EQ(modalBox(), nullptr);
    // Passing false accepts the popup anywhere among the modal components, not just as the
    // foremost.
    EXPECT_TRUE(popup.isCurrentlyModal(false)) << "the popup takes the input again";
    EXPECT_EQ(application().getMidiLearnHandler()->getBindingList(true).size(), 1)
        << "the failed import after the good one left its bindings";
    popup.setVisible(false);
}
