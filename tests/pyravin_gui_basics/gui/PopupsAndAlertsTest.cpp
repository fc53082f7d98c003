/*
 * Exercises modal popups, alert boxes, the MIDI learn menu and the desktop opener's command line
 * on real JUCE components, without a user. The popup and alert tests put an editor on the desktop,
 * act on it by code, then pump the message queue before looking at results, since JUCE delivers
 * clicks and modal endings asynchronously. Window supplies that editor and its overlay, while
 * HookedPopup and Recorder keep what was reported to them for later comparison. Locals captured by
 * callbacks must stay alive until the queue has been pumped.
 */
#include "FakeAudioApplication.h"
#include "GuiTestEnvironment.h"
#include "ScriptedDialogs.h"
#include "graphics/popups/BasePopupComponent.h"
#include "graphics/popups/alerts/AlertManager.h"
#include "graphics/popups/alerts/AlertManagerDialogs.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"
#include "pyravin_gui_basics/dialogs/SystemViewer.h"

#include <gtest/gtest.h>

#include <vector>

using MK = juce::ModifierKeys;

namespace
{
// Samples the popup's state at the moment its hook runs, so the log reveals the order of steps
// inside a show or hide, which checks made afterwards could not.
struct HookedPopup : BasePopupComponent
{
    explicit HookedPopup(juce::AudioProcessor& app) : BasePopupComponent(app, "TunerView") {}
    void onVisibilityChanged() override
    {
        log.add(juce::String(isShowing() ? "shown" : "hidden") + (isCurrentlyModal(false) ? " modal" : "") +
                (getDimmer().getParentComponent() != nullptr ? " dimmed" : ""));
    }
    juce::StringArray log;
};

/** A window-sized editor on the (virtual) screen, holding a full-window overlay that parents the popup. */
struct Window
{
    explicit Window(juce::AudioProcessor& app) : editor(app, "Main")
    {
        editor.setSize(800, 450);
        overlay.setBounds(0, 0, 800, 450);
        editor.addAndMakeVisible(overlay);
        editor.addToDesktop(0);
        editor.setVisible(true);
    }
    // Leaves the desktop before the members go. The overlay is declared after the editor, so it is
    // destroyed first and detaches from a parent that still exists.
    ~Window() { editor.removeFromDesktop(); }

    Pyravin::juce_ext::AudioApplicationEditor editor;
    juce::Component overlay;
};

// Stores copies, so the requests can be examined after the mouse handlers have returned.
struct Recorder : Pyravin::MidiLearnListener
{
    void onMidiLearn(const Pyravin::MidiLearnRequest& request) override { requests.push_back(request); }
    std::vector<Pyravin::MidiLearnRequest> requests;
};

// Searches direct children for an exact caption match. Callers dereference the result at once, so
// the text must equal the caption given when the box was made.
juce::TextButton* buttonOf(juce::AlertWindow& alert, const juce::String& text)
{
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child);
            button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}
} // namespace

TEST(BasePopupComponent, ShownPopupIsModalOverADimmedWindow)
{
    PyravinTest::FakeAudioApplication app(1);
    Window window(app);
    HookedPopup popup(app);
    popup.setBounds(100, 50, 300, 200);
    // Added hidden, so the later setVisible(true) is a real change of visibility.
    window.overlay.addChildComponent(popup);
    // A sibling added after the popup, which makes the index check below mean something: the
    // dimmer has to sit immediately behind the popup rather than merely somewhere in the overlay.
    juce::Component other;
    window.overlay.addAndMakeVisible(other);

    popup.setVisible(true);
    EXPECT_TRUE(popup.isCurrentlyModal(false));
    const auto* dimmer = &popup.getDimmer();
    ASSERT_EQ(dimmer->getParentComponent(), &window.overlay);
    EXPECT_EQ(dimmer->getBounds(), juce::Rectangle<int>(0, 0, 800, 450));
    const int dimmerIndex = window.overlay.getIndexOfChildComponent(dimmer);
    EXPECT_EQ(window.overlay.getIndexOfChildComponent(&popup), dimmerIndex + 1)
        << "directly behind the popup";

    popup.setVisible(false);
    EXPECT_FALSE(popup.isCurrentlyModal(false));
    EXPECT_EQ(dimmer->getParentComponent(), nullptr);
    // The second entry still reads modal and dimmed because the hook runs on hiding before the
    // modal state and the dimmer are taken away; both are gone once setVisible returns.
    EXPECT_EQ(popup.log.joinIntoString(", "), "shown modal dimmed, hidden modal dimmed");

    popup.setVisible(true);
    const auto image =
        PyravinTest::paintToImage(*const_cast<BackgroundDimmer*>(dimmer), juce::Colours::white);
    // White is 255, so a result near 127 means the dimmer darkens what lies behind it by about
    // half.
    EXPECT_NEAR(image.getPixelAt(5, 5).getRed(), 127, 1);
    popup.setVisible(false);
    // Runs what the modal ending queued while the popup and its window still exist.
    PyravinTest::dispatchPendingMessages();
}

TEST(BasePopupComponent, WithoutAnEditorAboveItIsModalButNotDimmed)
{
    PyravinTest::FakeAudioApplication app(1);
    juce::Component top;
    top.setSize(400, 300);
    top.addToDesktop(0);
    top.setVisible(true);
    HookedPopup popup(app);
    top.addChildComponent(popup);
    popup.setVisible(true);
    EXPECT_TRUE(popup.isCurrentlyModal(false));
    EXPECT_EQ(popup.getDimmer().getParentComponent(), nullptr);
    // HookedPopup logs on every call, so an empty log means the hook was not called at all without
    // an editor above.
    EXPECT_TRUE(popup.log.isEmpty());
    popup.setVisible(false);
    top.removeFromDesktop();
    PyravinTest::dispatchPendingMessages();
}

TEST(AlertManager, ButtonsAndKeysGiveTheirResults)
{
    struct Case
    {
        bool okCancel;
        juce::String button; // empty: press the key instead
        int key;
        int expected;
    };
    // With two buttons, the first or Return gives 1 and the second or Escape gives 0. A
    // single-button box gives 0 however it is closed, so its result cannot tell OK from Escape.
    const Case cases[] = {
        {true, "Yes", 0, 1},
        {true, "", juce::KeyPress::returnKey, 1},
        {true, "No", 0, 0},
        {true, "", juce::KeyPress::escapeKey, 0},
        {false, "OK", 0, 0},
        {false, "", juce::KeyPress::returnKey, 0},
        {false, "", juce::KeyPress::escapeKey, 0},
    };
    PyravinTest::FakeAudioApplication app(1);
    for (const auto& c : cases)
    {
        Window window(app);
        // Neither kind of box yields -1, so a callback that never ran shows up as a mismatch.
        int result = -1;
        auto* callback = juce::ModalCallbackFunction::create([&result](int r) { result = r; });
        auto* alert =
            c.okCancel
                ? AlertManager::showOkCancelBox(juce::MessageBoxIconType::WarningIcon, "Warning", "Sure?",
                                                "Yes", "No", &window.editor, callback, nullptr, false, 0)
                : AlertManager::showMessageBox(juce::MessageBoxIconType::InfoIcon, "Info", "Done", "OK",
                                               &window.editor, callback, nullptr, false, 0);
        EXPECT_EQ(alert->getParentComponent(), &window.editor);
        EXPECT_TRUE(alert->isCurrentlyModal(false));
        EXPECT_TRUE(alert->isAlwaysOnTop());
        // Becomes null when the alert is deleted, so its fate can be checked without touching the
        // raw pointer.
        juce::Component::SafePointer<juce::AlertWindow> watch(alert);
        // The click is only posted here and takes effect in the dispatch below. The key goes
        // through the Component base, and the virtual call still reaches the alert's own handler.
        if (c.button.isNotEmpty())
            buttonOf(*alert, c.button)->triggerClick();
        else
            static_cast<juce::Component*>(alert)->keyPressed(juce::KeyPress(c.key));
        PyravinTest::dispatchPendingMessages();
        EXPECT_EQ(result, c.expected) << c.button << " " << c.key;
        EXPECT_EQ(watch.getComponent(), nullptr) << "deleted once dismissed";
    }
}

TEST(AlertManager, KeptAlertsAreDetachedAndCustomComponentsDeleted)
{
    PyravinTest::FakeAudioApplication app(1);
    Window window(app);
    auto* text = AlertManager::createAlertScrollableMessage("Line one\nLine two", 200, 80,
                                                            &window.editor.getLookAndFeel());
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->getParentComponent(), nullptr);
    juce::Component::SafePointer<juce::Component> watchText(text);
    auto* alert = AlertManager::showMessageBoxWithCustomComponent(juce::MessageBoxIconType::NoIcon, "Notes",
                                                                  "", "Close", text, &window.editor, nullptr,
                                                                  nullptr, true, 40);
    // The true argument above keeps the alert alive after dismissal, so the test must delete it.
    // Being declared after the window, it is released before the editor.
    std::unique_ptr<juce::AlertWindow> owned(alert);
    buttonOf(*alert, "Close")->triggerClick();
    PyravinTest::dispatchPendingMessages();
    EXPECT_EQ(alert->getParentComponent(), nullptr);
    // The custom text is deleted on dismissal even though the alert that showed it is kept.
    EXPECT_EQ(watchText.getComponent(), nullptr);

    EXPECT_EQ(AlertManager::getTopLevelAudioProcessorEditor(&window.overlay), &window.editor);
    EXPECT_EQ(AlertManager::getTopLevelAudioProcessorEditor(&window.editor), &window.editor);
    juce::Component plain;
    EXPECT_EQ(AlertManager::getTopLevelAudioProcessorEditor(&plain), nullptr);
    EXPECT_EQ(AlertManager::getTopLevelAudioProcessorEditor(nullptr), nullptr);
}

TEST(AsyncDialogs, AConfigurationMenuPickSendsTheLearnRequest)
{
    PyravinTest::ScriptedDialogs dialogs;
    FilmStripKnob knob(juce::Image(juce::Image::ARGB, 10, 10, true), 1, false, {});
    Recorder listener;
    Pyravin::MidiLearnRequest::Data data;
    data.parameterId = 192;
    knob.setMidiLearn(&listener, data, nullptr);
    const juce::Point<float> p(5.0f, 5.0f);
    // Three right clicks, the last with Shift held. That one leaves neither a log entry nor a
    // request, hence the two of each expected below.
    for (const auto& [pick, modifiers] :
         {std::pair<juce::String, int>{"MIDI Learn - Preset", MK::rightButtonModifier},
          {"MIDI Learn - Global", MK::rightButtonModifier},
          {"MIDI Learn - Global", MK::rightButtonModifier | MK::shiftModifier}})
    {
        dialogs.menuPicks = {pick};
        knob.mouseDown(PyravinTest::mouseEventOn(knob, p, MK(modifiers), 1, p));
        knob.mouseUp(PyravinTest::mouseEventOn(knob, p, MK(modifiers), 1, p));
    }
    EXPECT_EQ(dialogs.log.size(), 2);
    ASSERT_EQ(listener.requests.size(), 2u);
    EXPECT_EQ(listener.requests[0].scope, 0);
    EXPECT_EQ(listener.requests[1].scope, 1);
    EXPECT_EQ(listener.requests[1].data.parameterId, 192);
}

TEST(AsyncDialogs, TheProgramsBoxesOpenThroughAlertManager)
{
    PyravinTest::FakeAudioApplication app(1);
    Window window(app);
    AlertManagerDialogs dialogs;
    int answer = -1;
    dialogs.showOkCancelBox(juce::MessageBoxIconType::WarningIcon, "Warning", "Replace?", "Yes", "No",
                            &window.editor, [&answer](int r) { answer = r; });
    juce::AlertWindow* alert = nullptr;
    // This call hands back no pointer, so the box is looked up among the editor's children.
    for (auto* child : window.editor.getChildren())
        if (auto* a = dynamic_cast<juce::AlertWindow*>(child))
            alert = a;
    ASSERT_NE(alert, nullptr);
    buttonOf(*alert, "Yes")->triggerClick();
    PyravinTest::dispatchPendingMessages();
    EXPECT_EQ(answer, 1);
}

// Spaces, a semicolon and $(id) must come through literally as one element, since the command is a
// list of arguments rather than a line to be parsed.
TEST(SystemViewer, TheTargetStaysOneArgumentWithoutAShell)
{
    for (const juce::String target :
         {"/home/user/QVN/Veloria/Marrowind/Manual/QVN Veloria - Marrowind - User Manual.pdf",
          "https://example.com/a b;rm -rf ~ $(id)"})
    {
        const auto command = Pyravin::juce_ext::SystemViewer::commandFor(target);
        ASSERT_EQ(command.size(), 2);
        EXPECT_EQ(command[0], "xdg-open");
        EXPECT_EQ(command[1], target);
    }
}
