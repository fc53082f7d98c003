// The header's tempo field, TAP, resize step, routing popup and routing lock, and its global MIDI learn.

#include "KavaroWindowFixture.h"
#include "window/WindowTestAccess.h"

#include <gtest/gtest.h>

namespace
{
using Access = KavaroAudioApplicationEditorAccess;
using Metadata = KavaroAudioApplication::Metadata;

// Drives the tempo field, TAP, the resize button, routing and MIDI learn against a real
// application, and checks what they leave in its metadata or its MIDI bindings. Each test opens
// the window with start(true, 1.0), reaches a control through Access and works down a table of
// cases. Control and data pass in both directions: an entry or a click writes to the application,
// and tick() runs the idle step that writes the application's state back into the controls. A
// triggered click is only posted, so pending messages have to be dispatched before its effect is
// checked.
class HeaderControls : public PyravinTest::KavaroWindowFixture
{
protected:
    // Reads the tempo from the application, not from the field, so a test can tell the value
    // stored from the text still shown.
    double presetBpm() { return application().getMetadataValue(Metadata::PresetBPM).doubleValue(); }
};

/** Runs the configuration-menu item of that text, as a pick in the control's right-click menu would. */
bool pickConfigurationItem(MidiConfigurableControl& control, const juce::String& text)
{
    // The menu is refreshed before it is searched, so the items found are those for the control's
    // present state. The true passed to the iterator makes it go into submenus too.
    control.refreshConfigurationMenu();
    for (juce::PopupMenu::MenuItemIterator it(control.getConfigurationMenu(), true); it.next();)
    {
        const auto& item = it.getItem();
        if (item.text == text)
        {
            // A disabled item counts as one that cannot be picked, and calling an empty
            // std::function would throw. The first item with the text decides; a text that is not
            // in the menu gives the same false.
            if (!item.isEnabled || !item.action)
                return false;
            item.action();
            return true;
        }
    }
    return false;
}
} // namespace

TEST_F(HeaderControls, TypedTempos)
{
    struct Case
    {
        const char* typed;
        double stored;
        const char* fieldAtOnce; // the field's text right after the entry
    };
    // Leading blanks are accepted, while a trailing blank or a letter makes the entry unreadable
    // and gives 120. Numbers are limited to 2 to 960: "1e4" reads as 10000 and is stored as 960,
    // "-50" is stored as 2.
    const Case cases[] = {
        {"100", 100.0, "100"},   {" 90", 90.0, " 90"},      {"90 ", 120.0, "120.0"},   {"", 120.0, "120.0"},
        {"abc", 120.0, "120.0"}, {"12abc", 120.0, "120.0"}, {"5000", 960.0, "5000"},   {"1e4", 960.0, "1e4"},
        {"1", 2.0, "1"},         {"-50", 2.0, "-50"},       {"97.25", 97.25, "97.25"},
    };
    start(true, 1.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // No row expects 60, so every stored value checked below must come from the entry itself,
        // the fallback to 120 included.
        application().setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(60.0));
        tick();
        auto& field = Access::bpmLabel(*window);
        // The synchronous notification runs the field's listeners before setText returns, so the
        // stored tempo can be checked without dispatching messages.
        field.setText(c.typed, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ(presetBpm(), c.stored);
        // An unreadable entry is replaced at once by "120.0". A readable one stays as typed even
        // where the stored value was limited, such as "5000" with 960 stored.
        EXPECT_EQ(field.getText(), c.fieldAtOnce);
        tick();
        // The idle step is what brings the field to the stored tempo with one decimal: "5000"
        // becomes "960.0" here.
        EXPECT_EQ(field.getText(), juce::String(c.stored, 1));
    }
}

TEST_F(HeaderControls, TapTempoFromTheLastThreeClicks)
{
    struct Case
    {
        std::vector<int64_t> gaps; // ms between clicks, after a pause that starts a new series
        std::vector<double> bpm;   // "Preset BPM" after each click (0: unchanged from 60)
    };
    // The tempo comes from the mean of the last two gaps, so it needs three clicks: 400 and 600 ms
    // give 500 ms, or 60000 / 500 = 120. Gaps of 20 ms would give 3000 and are limited to 960. A
    // gap of 2900 ms still belongs to the series; one of 3001 ms starts a new one, so the tempo
    // stays until the third click after it, as the 60.0 in the last row shows.
    const Case cases[] = {
        {{0, 500, 500}, {0, 0, 120.0}},
        {{0, 400, 600}, {0, 0, 120.0}},
        {{0, 20, 20}, {0, 0, 960.0}},
        {{0, 2900, 2900}, {0, 0, 60000.0 / 2900.0}},
        {{0, 500, 500, 3001, 500, 500}, {0, 0, 120.0, 120.0, 120.0, 120.0}},
        {{0, 500, 500, 3001, 1000, 1000}, {0, 0, 120.0, 120.0, 120.0, 60.0}},
    };
    start(true, 1.0);
    // Click times are passed in as plain numbers, so the pauses cost no real waiting.
    int64_t time = 1000000;
    for (const auto& c : cases)
    {
        application().setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(60.0));
        // Ten seconds is well past the gap that ends a series, so clicks of the row before cannot
        // count in this one.
        time += 10000;
        double expected = 60.0;
        for (size_t i = 0; i < c.gaps.size(); ++i)
        {
            time += c.gaps[i];
            window->tapTempo(time);
            // A zero in the table keeps the value expected so far: 60 before the third click, and
            // later the last tempo tapped.
            if (c.bpm[i] != 0.0)
                expected = c.bpm[i];
            EXPECT_NEAR(presetBpm(), expected, 1e-9) << "click " << i;
        }
    }
}

TEST_F(HeaderControls, ResizeStepCycles)
{
    struct Case
    {
        int height;
        int width, newHeight;
    };
    // The button goes to the next of the heights 450, 675 and 900 above the present one, and from
    // the top back to 450. A height just under a step counts as being on it: 882 still goes up to
    // 900, but 891 is taken as 900 and wraps to 450.
    const Case cases[] = {{900, 800, 450},  {450, 1200, 675}, {675, 1600, 900}, {600, 1200, 675},
                          {640, 1200, 675}, {882, 1600, 900}, {891, 800, 450}};
    start(true, 1.0);
    for (const auto& c : cases)
    {
        // The width follows from 16:9 in whole numbers, so 640 gives 1137, cut down from 1137.78.
        window->setSize(c.height * 16 / 9, c.height);
        Access::resizeButton(*window).triggerClick();
        PyravinTest::dispatchPendingMessages();
        EXPECT_EQ(window->getWidth(), c.width) << c.height;
        EXPECT_EQ(window->getHeight(), c.newHeight) << c.height;
    }
}

TEST_F(HeaderControls, RoutingPopupAndLock)
{
    start(true, 1.0);
    auto& selector = Access::routingSelector(*window);
    // The preset holds "Mono/Stereo", item 2 of the selector, which one output channel cannot
    // provide. The popup must then show item 1 without changing the preset.
    application().setMetadataValue(Metadata::Routing, Pyravin::Variant("Mono/Stereo"));
    application().setNumOutputChannels(1);
    window->prepareRoutingPopup();
    EXPECT_FALSE(selector.isItemEnabled(2));
    EXPECT_FALSE(selector.isItemEnabled(3));
    EXPECT_EQ(selector.getSelectedId(), 1);
    // A change of selection can reach listeners as a later message. Dispatching first makes sure
    // that no such message writes the shown item into the preset.
    PyravinTest::dispatchPendingMessages();
    EXPECT_STREQ(application().getMetadataValue(Metadata::Routing).stringValue().getCharPointer(),
                 "Mono/Stereo");

    // With two outputs the selector returns to item 2, which is possible only because the preset's
    // own value was left alone.
    application().setNumOutputChannels(2);
    window->prepareRoutingPopup();
    EXPECT_TRUE(selector.isItemEnabled(3));
    EXPECT_EQ(selector.getSelectedId(), 2);
    PyravinTest::dispatchPendingMessages();
    EXPECT_STREQ(application().getMetadataValue(Metadata::Routing).stringValue().getCharPointer(),
                 "Mono/Stereo");

    // A choice writes the routing; the lock keeps it; releasing the lock puts the locked value back.
    selector.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_STREQ(application().getMetadataValue(Metadata::Routing).stringValue().getCharPointer(), "Stereo");
    // Locking stores the routing's text in the session metadata, not a mere flag, so the value to
    // hold is known apart from the preset.
    Access::routingLockButton(*window).triggerClick();
    PyravinTest::dispatchPendingMessages();
    EXPECT_STREQ(application()
                     .getSessionMetadataValue(Metadata::Session::RoutingLocked)
                     .stringValue()
                     .getCharPointer(),
                 "Stereo");
    // A pick made while locked must not reach the preset, and the next idle step shows the locked
    // text again.
    selector.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_STREQ(application().getMetadataValue(Metadata::Routing).stringValue().getCharPointer(), "Stereo");
    tick();
    EXPECT_EQ(selector.getText(), "Stereo");
    EXPECT_TRUE(Access::routingLockButton(*window).getToggleState());
    Access::routingLockButton(*window).triggerClick();
    PyravinTest::dispatchPendingMessages();
    // The unlocked state is a null value. The routing keeps "Stereo", not the "Mono" picked while
    // the lock was on.
    EXPECT_TRUE(application().getSessionMetadataValue(Metadata::Session::RoutingLocked).isNull());
    EXPECT_STREQ(application().getMetadataValue(Metadata::Routing).stringValue().getCharPointer(), "Stereo");
}

TEST_F(HeaderControls, GlobalOnlyMidiLearnOfTheFourControls)
{
    struct Case
    {
        const char* control;
        // The table is built before the window opens, so each row holds a function that fetches
        // its control later. The lambdas capture nothing, which lets them convert to plain
        // function pointers.
        MidiConfigurableControl& (*get)(KavaroAudioApplicationEditor&);
        int target;
        int cc;
        bool selection;
    };
    // Each row has its own controller number, 21 to 24, so a binding learned by an earlier row
    // cannot be taken for the one under test.
    const Case cases[] = {
        {"tap", [](auto& w) -> MidiConfigurableControl& { return Access::tapTempoButton(w); }, 0x10005, 21,
         false},
        {"next", [](auto& w) -> MidiConfigurableControl& { return Access::nextPresetButton(w); }, 0x10000, 22,
         false},
        {"previous", [](auto& w) -> MidiConfigurableControl& { return Access::previousPresetButton(w); },
         0x10001, 23, false},
        {"selector", [](auto& w) -> MidiConfigurableControl& { return Access::presetSelector(w); }, 0x10002,
         24, true},
    };
    start(true, 1.0);
    Pyravin::MidiLearnHandler* handler = application().getMidiLearnHandler();
    ASSERT_NE(handler, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.control);
        MidiConfigurableControl& control = c.get(*window);
        // The preset learn item must not be runnable on these controls, and the failed pick must
        // not leave the handler learning.
        EXPECT_FALSE(pickConfigurationItem(control, MidiConfigurableControl::presetLearnItemText));
        EXPECT_FALSE(handler->isLearning());
        ASSERT_TRUE(pickConfigurationItem(control, MidiConfigurableControl::globalLearnItemText));
        EXPECT_TRUE(handler->isLearning());

        // Committing the controller event does not finish the learn by itself: the hand-over has
        // to be dispatched before isLearning() turns false and the binding can be looked up.
        application().commitMidiLearn(Pyravin::MidiEvent::controller(1, c.cc, 100), true);
        application().dispatchHandOvers(); // the learn completes on the message thread
        PyravinTest::dispatchPendingMessages();
        EXPECT_FALSE(handler->isLearning());
        const Pyravin::MidiBinding binding = handler->getBinding(
            Pyravin::MidiBinding::Type::Global, Pyravin::MidiMessageType::ControlChange, c.target, c.cc);
        EXPECT_EQ(binding.parameterId, c.target);
        // Among the four targets, only the one of the TAP button may carry the tap mark.
        EXPECT_EQ(binding.tap, c.target == 0x10005);
        // A binding learned on the selector also records which preset to select, by the names of
        // the current bank and preset. The other three need no such value and keep null.
        if (c.selection)
        {
            ASSERT_TRUE(binding.extraValue.isObject());
            EXPECT_STREQ(binding.extraValue.objectValue().get("Bank").stringValue().getCharPointer(),
                         "Default");
            EXPECT_TRUE(binding.extraValue.objectValue().get("Preset").stringValue().equals(
                currentPreset().getName()));
        }
        else
            EXPECT_TRUE(binding.extraValue.isNull());
    }
}

namespace
{
class HeaderControlsFaults : public HeaderControls
{
};
} // namespace

// A typed tempo that leaves the tempo as it was (limited to the bound it is at, or the same value) used to
// stay in the field as typed ("0" at 2.0, "5000" at 960): the next idle step shows the tempo held.
TEST_F(HeaderControlsFaults, TheFieldShowsTheTempoHeldAfterAnEntryThatChangesNothing)
{
    struct Case
    {
        double before;
        const char* typed;
    };
    // In each row the value after limiting equals the one already held: "0" and "-5" are raised to
    // 2, "5000" is lowered to 960, and "1e2" is just another spelling of 100. The stored tempo
    // therefore never changes.
    const Case cases[] = {{2.0, "0"}, {2.0, "-5"}, {960.0, "5000"}, {960.0, "960.00"}, {100.0, "1e2"}};
    start(true, 1.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        application().setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(c.before));
        tick();
        auto& field = Access::bpmLabel(*window);
        // Asserted before the entry, so the same text after the later tick proves that the field
        // was put back.
        ASSERT_EQ(field.getText(), juce::String(c.before, 1));
        field.setText(c.typed, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ(presetBpm(), c.before);
        tick();
        EXPECT_EQ(field.getText(), juce::String(c.before, 1));
    }
}
