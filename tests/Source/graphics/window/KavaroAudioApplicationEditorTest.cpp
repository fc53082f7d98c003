// The main window: construction, restored view and size, layout at both ends of its size range, the idle step
// and what the slot controller learns of it.

#include "KavaroWindowFixture.h"
#include "ScriptedDialogs.h"
#include "window/WindowTestAccess.h"

#include <gtest/gtest.h>

namespace
{
using Access = KavaroAudioApplicationEditorAccess;
using Session = KavaroAudioApplication::Metadata::Session;
using View = KavaroAudioApplicationEditor::View;

// Checks the main window against a real application: what it restores on opening, where its parts
// sit, and how the idle step, the undo history, the controller and the dialogs work with it. Tests
// of restored state call start(false), store a session value and only then open a window for each
// row; the others begin with an open window. State changed in the application shows in the
// controls after tick(), and a button click takes effect once pending messages are dispatched, so
// many checks need both in that order. The window must be closed before the filter it belongs to
// is destroyed.
class MainWindow : public PyravinTest::KavaroWindowFixture
{
};

// Takes any control as a plain component. The bounds are in the coordinates of the control's
// parent.
juce::Rectangle<int> boundsOf(juce::Component& c)
{
    return c.getBounds();
}
} // namespace

TEST_F(MainWindow, RestoresTheActiveViewExactlyAsStored)
{
    struct Case
    {
        const char* stored;
        View::Value view;
        const char* after;
    };
    // The stored text must match a view's name in its exact letters: "amp" does not, so the window
    // falls back to Amp. The last column is the text stored after opening, so a text that names no
    // view is replaced by the name of the view shown.
    const Case cases[] = {{"Cab", View::Cab, "Cab"},
                          {"", View::Amp, "Amp"},
                          {"amp", View::Amp, "Amp"},
                          {"Stomps", View::Stomps, "Stomps"},
                          {"Effects", View::Effects, "Effects"}};
    start(false);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        // The value has to be in the session before openWindow(), because the window takes its
        // view from there when it is built.
        application().setSessionMetadataValue(Session::ActiveView, Pyravin::Variant(c.stored));
        openWindow();
        EXPECT_EQ(window->getActiveView(), c.view);
        // The four checks together make sure that the chosen view is visible and the other three
        // are hidden.
        EXPECT_EQ(Access::stompboxesViewport(*window).isVisible(), c.view == View::Stomps);
        EXPECT_EQ(Access::amplifierView(*window).isVisible(), c.view == View::Amp);
        EXPECT_EQ(Access::cabinetView(*window).isVisible(), c.view == View::Cab);
        EXPECT_EQ(Access::effectsViewport(*window).isVisible(), c.view == View::Effects);
        EXPECT_STREQ(
            application().getSessionMetadataValue(Session::ActiveView).stringValue().getCharPointer(),
            c.after);
        // Closed in every round, so that the next row is read by a newly built window.
        closeWindow();
    }
}

TEST_F(MainWindow, OpensAtTheStoredScaleWithinTheResizerLimits)
{
    struct Case
    {
        Pyravin::Variant stored;
        int width, height;
    };
    // The factor multiplies 1600 x 900, so 0.6 opens at 960 x 540. Numbers outside 0.5 to 1 are
    // held at the nearer end: 0.3 opens at 800 x 450 and 2.0 at 1600 x 900. An integer 1 is
    // accepted as a number. NaN, infinity, text and null are no usable factor and give the default
    // of 0.75, or 1200 x 675.
    const Case cases[] = {
        {Pyravin::Variant(0.75), 1200, 675},     {Pyravin::Variant(1.0), 1600, 900},
        {Pyravin::Variant(0.5), 800, 450},       {Pyravin::Variant(0.6), 960, 540},
        {Pyravin::Variant(0.3), 800, 450},       {Pyravin::Variant(2.0), 1600, 900},
        {Pyravin::Variant(1), 1600, 900},        {Pyravin::Variant(std::nan("")), 1200, 675},
        {Pyravin::Variant(INFINITY), 1200, 675}, {Pyravin::Variant("big"), 1200, 675},
        {Pyravin::Variant(), 1200, 675}};
    start(false);
    for (const auto& c : cases)
    {
        application().setSessionMetadataValue(Session::GUIScalingFactor, c.stored);
        openWindow();
        EXPECT_EQ(window->getWidth(), c.width);
        EXPECT_EQ(window->getHeight(), c.height);
        closeWindow();
    }
}

TEST_F(MainWindow, HeaderControlsSitAtTheirCentresAtBothEndsOfTheSizeRange)
{
    struct Case
    {
        const char* name;
        juce::Component& (*control)(KavaroAudioApplicationEditor&);
        int width, height, x, y;
    };
    // Width, height and centre of each control in a window of 1600 x 900. The loop below
    // multiplies them by the scale, so a control that is moved in the layout needs just its one
    // row changed here.
    const Case cases[] = {
        {"resize", [](auto& w) -> juce::Component& { return Access::resizeButton(w); }, 36, 36, 36, 54},
        {"presets", [](auto& w) -> juce::Component& { return Access::presetsLabel(w); }, 348, 36, 290, 20},
        {"tempo", [](auto& w) -> juce::Component& { return Access::tempoLabel(w); }, 348, 36, 1084, 20},
        {"previous", [](auto& w) -> juce::Component& { return Access::previousPresetButton(w); }, 36, 36, 92,
         54},
        {"next", [](auto& w) -> juce::Component& { return Access::nextPresetButton(w); }, 36, 36, 488, 54},
        {"selector", [](auto& w) -> juce::Component& { return Access::presetSelector(w); }, 348, 36, 290, 54},
        {"undo", [](auto& w) -> juce::Component& { return Access::undoButton(w); }, 72, 28, 336, 98},
        {"redo", [](auto& w) -> juce::Component& { return Access::redoButton(w); }, 72, 28, 428, 98},
        {"routing", [](auto& w) -> juce::Component& { return Access::routingLabel(w); }, 220, 36, 1306, 20},
        {"routingSelector", [](auto& w) -> juce::Component& { return Access::routingSelector(w); }, 220, 36,
         1306, 54},
        {"bpm", [](auto& w) -> juce::Component& { return Access::bpmLabel(w); }, 64, 36, 1060, 54},
        {"tap", [](auto& w) -> juce::Component& { return Access::tapTempoButton(w); }, 44, 36, 1118, 54},
        {"lock", [](auto& w) -> juce::Component& { return Access::routingLockButton(w); }, 36, 36, 1440, 54},
        {"manual", [](auto& w) -> juce::Component& { return Access::userManualButton(w); }, 36, 36, 1564, 54},
        {"version", [](auto& w) -> juce::Component& { return Access::versionLabel(w); }, 164, 20, 1506, 20},
        {"update", [](auto& w) -> juce::Component& { return Access::updateButton(w); }, 36, 36, 1484, 54},
        {"notice", [](auto& w) -> juce::Component& { return Access::updateNotice(w); }, 600, 300, 800, 450},
    };
    start(true, 1.0);
    // The two ends of the range, 1600 x 900 and 800 x 450. Both are reached by resizing the same
    // window, so the layout is also checked after a change of size.
    for (const double scale : {1.0, 0.5})
    {
        window->setSize(static_cast<int>(1600 * scale), static_cast<int>(900 * scale));
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(c.name) + " at " + juce::String(scale));
            const auto bounds = boundsOf(c.control(*window));
            EXPECT_EQ(bounds.getWidth(), juce::roundToInt(c.width * scale));
            EXPECT_EQ(bounds.getHeight(), juce::roundToInt(c.height * scale));
            // Bounds are whole pixels, so a centre may be off by a rounding step; sizes must match
            // the rounded value exactly.
            EXPECT_NEAR(bounds.getCentreX(), c.x * scale, 1.0);
            EXPECT_NEAR(bounds.getCentreY(), c.y * scale, 1.0);
        }
        // The resize corner keeps its 16 pixels at both scales, while the footer covers the whole
        // window.
        EXPECT_EQ(boundsOf(Access::resizer(*window)),
                  juce::Rectangle<int>(window->getWidth() - 16, window->getHeight() - 16, 16, 16));
        EXPECT_EQ(boundsOf(Access::footer(*window)), window->getLocalBounds());
        EXPECT_FLOAT_EQ(Access::presetsLabel(*window).getFont().getHeight(), static_cast<float>(16 * scale));
        EXPECT_FLOAT_EQ(Access::versionLabel(*window).getFont().getHeight(), static_cast<float>(14 * scale));
        // The logo (the generated one is 700 x 140, shown at 1 / 1.75) in the header's free middle.
        const auto logo = boundsOf(Access::logo(*window));
        EXPECT_EQ(logo.getWidth(), juce::roundToInt(400 * scale));
        EXPECT_EQ(logo.getHeight(), juce::roundToInt(80 * scale));
        // At full size the next button ends at 488 + 18 = 506 and the tempo field begins at 1060 -
        // 32 = 1028, and 767 is midway between them. The logo, 400 wide, then spans 567 to 967 and
        // touches neither, which the two checks below confirm at each scale.
        EXPECT_NEAR(logo.getCentreX(), 767 * scale, 1.0);
        EXPECT_GT(logo.getX(), boundsOf(Access::nextPresetButton(*window)).getRight());
        EXPECT_LT(logo.getRight(), boundsOf(Access::bpmLabel(*window)).getX());
    }
    EXPECT_EQ(Access::versionLabel(*window).getText(), "v1.2.2 x86_64");
}

TEST_F(MainWindow, IdleStepFollowsTheApplication)
{
    start(true, 1.0);
    tick();
    // One preset in the default bank: previous and next are disabled but shown.
    ASSERT_EQ(currentBank().size(), 1);
    EXPECT_FALSE(Access::previousPresetButton(*window).isEnabled());
    EXPECT_TRUE(Access::previousPresetButton(*window).isVisible());
    // The preset is added behind the window's back, so the next button can only learn of it from
    // the following tick.
    currentBank().addProgram(Pyravin::Program::buildFromPrototype("Second", currentPreset()), false);
    tick();
    EXPECT_TRUE(Access::nextPresetButton(*window).isEnabled());

    // The first step writes the tempo even at 120; the scale is written back only when it changed.
    EXPECT_EQ(Access::bpmLabel(*window).getText(), "120.0");
    EXPECT_DOUBLE_EQ(application().getSessionMetadataValue(Session::GUIScalingFactor).doubleValue(), 1.0);
    // 1200 of 1600 pixels is a factor of 0.75, which the idle step stores for the next opening.
    window->setSize(1200, 675);
    tick();
    EXPECT_DOUBLE_EQ(application().getSessionMetadataValue(Session::GUIScalingFactor).doubleValue(), 0.75);

    // Routing locked to "Stereo": selector disabled and showing the lock, the lock button on.
    application().setMetadataValue(KavaroAudioApplication::Metadata::Routing, Pyravin::Variant("Mono"));
    application().setSessionMetadataValue(Session::RoutingLocked, Pyravin::Variant("Stereo"));
    tick();
    EXPECT_FALSE(Access::routingSelector(*window).isEnabled());
    EXPECT_EQ(Access::routingSelector(*window).getText(), "Stereo");
    EXPECT_TRUE(Access::routingLockButton(*window).getToggleState());

    // One output channel: "Mono" whatever the preset says.
    application().setSessionMetadataValue(Session::RoutingLocked, Pyravin::Variant::null);
    application().setNumOutputChannels(1);
    tick();
    EXPECT_EQ(Access::routingSelector(*window).getSelectedId(), 1);
    EXPECT_TRUE(Access::routingSelector(*window).isEnabled());
}

TEST_F(MainWindow, UndoAndRedoButtonsFollowTheHistoryAndRunIt)
{
    start(true, 1.0);
    tick();
    EXPECT_FALSE(Access::undoButton(*window).isEnabled());
    // Goes through the window's own entry method, so the change lands in the undo history. The
    // button itself is enabled only by the tick after it.
    window->applyTypedTempo("100");
    tick();
    EXPECT_TRUE(Access::undoButton(*window).isEnabled());
    EXPECT_EQ(Access::bpmLabel(*window).getText(), "100.0");

    // Three steps for one click: the trigger posts it, the dispatch runs the undo on the
    // application, and the tick brings the buttons and the tempo field up to date.
    Access::undoButton(*window).triggerClick();
    PyravinTest::dispatchPendingMessages();
    tick();
    EXPECT_DOUBLE_EQ(
        application().getMetadataValue(KavaroAudioApplication::Metadata::PresetBPM).doubleValue(), 120.0);
    // The history held one entry, so after undoing it nothing is left to undo and there is
    // something to redo.
    EXPECT_FALSE(Access::undoButton(*window).isEnabled());
    EXPECT_TRUE(Access::redoButton(*window).isEnabled());
    EXPECT_EQ(Access::bpmLabel(*window).getText(), "120.0");

    Access::redoButton(*window).triggerClick();
    PyravinTest::dispatchPendingMessages();
    tick();
    EXPECT_DOUBLE_EQ(
        application().getMetadataValue(KavaroAudioApplication::Metadata::PresetBPM).doubleValue(), 100.0);
    EXPECT_EQ(Access::bpmLabel(*window).getText(), "100.0");
}

TEST_F(MainWindow, TheControllerRefreshesThroughTheWindowAndForgetsItWhenItCloses)
{
    start(true, 1.0);
    KavaroController& controller = application().getController();
    EXPECT_EQ(controller.getAudioApplicationEditor(), window.get());
    EXPECT_EQ(window->getNumListeners(), 1);

    // A program reload ends with the window's refresh: the selector shows the preset's name again.
    Access::presetSelector(*window).setText("something else", juce::dontSendNotification);
    application().setCurrentProgram(0, true);
    EXPECT_EQ(Access::presetSelector(*window).getText(),
              Pyravin::juce_ext::toJuceString(currentPreset().getName()));

    // Closing must clear the controller's pointer to the window, because the controller lives on
    // with the application.
    closeWindow();
    EXPECT_EQ(controller.getAudioApplicationEditor(), nullptr);
    // Nothing reaches the destroyed window: a reload and a tuner message after it.
    application().setCurrentProgram(0, true);
    Pyravin::Message tuner{KavaroAudioApplication::Message::TunerShowHide,
                           KavaroAudioApplication::Message::getCategory(), nullptr};
    controller.onMessage(&application(), tuner);
}

TEST_F(MainWindow, SaveMessageWritesTheSlotsIntoThePresetBeforeItIsStored)
{
    start(true, 1.0);
    KavaroController& controller = application().getController();
    // Puts a module into slot 4. The assertion matters because the instance of that slot is used
    // through a pointer just below.
    ASSERT_NE(controller.insertModule(Kavaro::Model::Value(5), 4), nullptr);
    // The amplifier's settings change in its processors only; Save first has the controller write them.
    auto* instance = controller.getInstance(4);
    // Both processors get the same value, so the stored program must show 0.123 whichever of them
    // it is read from.
    instance->getProcessor(0).setParameterValue(1, 0.123f);
    instance->getProcessor(1).setParameterValue(1, 0.123f);
    // Marked by hand, so that the unmodified state checked at the end can be put down to the save.
    currentPreset().markAsModified();
    window->savePreset();
    const Pyravin::Variant& slot =
        currentPreset().getMetadataValue(KavaroAudioApplication::Metadata::Slot::forSlot(4));
    ASSERT_TRUE(slot.isObject());
    // The slot's metadata holds a whole program in JSON form. It is rebuilt here to read the one
    // parameter, with a small tolerance for the number's way through that form.
    const Pyravin::Program stored = Pyravin::Program::buildFromJSON(slot);
    EXPECT_NEAR(stored.getParameterValue(1), 0.123f, 1e-6);
    EXPECT_FALSE(currentPreset().isModified());
}

TEST_F(MainWindow, TempoControlsOnlyWithTheStandalonePlayHead)
{
    // Built by hand with false, where the test's second half uses start(). Without the standalone
    // play head the tempo label, field and TAP button must all be hidden.
    filter = std::make_unique<KavaroPluginFilter>(std::make_unique<KavaroAudioApplication>(false));
    openWindow();
    EXPECT_FALSE(window->showsTempoControls());
    EXPECT_FALSE(Access::tempoLabel(*window).isVisible());
    EXPECT_FALSE(Access::bpmLabel(*window).isVisible());
    EXPECT_FALSE(Access::tapTempoButton(*window).isVisible());
    // The window goes before its filter: JUCE requires an editor to be deleted before the
    // processor it belongs to.
    closeWindow();
    filter.reset();
    start(true, 1.0);
    EXPECT_TRUE(window->showsTempoControls());
    EXPECT_TRUE(Access::tapTempoButton(*window).isVisible());
}

TEST_F(MainWindow, UpdateButtonShowsOnlyWhenANewerVersionIsKnownAndTogglesTheNotice)
{
    start(true, 1.0);
    bool latest = true;
    // The check is asked again by the idle step, so flipping the local flag is enough to make the
    // button appear at the next tick.
    window->setVersionCheck([&latest] { return latest; });
    tick();
    EXPECT_FALSE(Access::updateButton(*window).isVisible());
    latest = false;
    tick();
    EXPECT_TRUE(Access::updateButton(*window).isVisible());
    EXPECT_FLOAT_EQ(Access::updateButton(*window).getIconScalingFactor(), 0.75f);
    // The button works as a switch: the first click shows the notice and the second hides it
    // again.
    Access::updateButton(*window).triggerClick();
    PyravinTest::dispatchPendingMessages();
    EXPECT_TRUE(Access::updateNotice(*window).isVisible());
    Access::updateButton(*window).triggerClick();
    PyravinTest::dispatchPendingMessages();
    EXPECT_FALSE(Access::updateNotice(*window).isVisible());
}

TEST_F(MainWindow, MissingManualShowsTheReinstallError)
{
    PyravinTest::ScriptedDialogs dialogs;
    start(true, 1.0);
    juce::StringArray opened;
    // Stands in for the system's way of opening a document: it records the path and reports
    // success at once, so no viewer starts during the test.
    window->setDocumentOpener(
        [&opened](const juce::String& path, std::function<void(bool)> onOutcome)
        {
            opened.add(path);
            onOutcome(true);
        });
    const juce::File manual(Pyravin::juce_ext::toJuceString(
        PluginProperties::getInstance().getApplicationManualFile().getFullPath()));
    // Makes sure the manual is missing, whatever was in its place before.
    manual.deleteFile();
    Access::userManualButton(*window).triggerClick();
    PyravinTest::dispatchPendingMessages();
    // Asserted, since the next check reads the first message.
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("Manual not found, please reinstall the program: "))
        << dialogs.messages[0];
    EXPECT_TRUE(opened.isEmpty());

    // An empty file will do, as the path is only handed to the opener above. The unchanged message
    // count afterwards shows that the second click raised no error.
    manual.create();
    Access::userManualButton(*window).triggerClick();
    PyravinTest::dispatchPendingMessages();
    EXPECT_EQ(opened, juce::StringArray(manual.getFullPathName()));
    EXPECT_EQ(dialogs.messages.size(), 1);
    // Removed again, so that the file does not stay behind for other tests.
    manual.deleteFile();
}
