/*
 * Exercises the context menu that MIDI-aware controls share and the learn requests its items send.
 * setMidiLearn supplies the listener, the parameter data and an optional preprocessor. Picking an
 * item then builds a request, runs the preprocessor on it and hands it to the listener, which here
 * just stores it. A checker can enable and tick items, but its answers take effect when the menu
 * is refreshed. The tests read the menu as plain entries and run item actions directly, so no menu
 * has to open, and two further tests check which mouse clicks would open it.
 */
#include "GuiTestEnvironment.h"
#include "pyravin_core/text/JuceStringBridge.h"
#include "pyravin_gui_basics/controls/ComboBoxWithClickCallback.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"
#include "pyravin_gui_basics/controls/TextButtonMidiAware.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct RecordingListener : Pyravin::MidiLearnListener
{
    void onMidiLearn(const Pyravin::MidiLearnRequest& request) override { requests.push_back(request); }
    std::vector<Pyravin::MidiLearnRequest> requests;
};

struct MenuEntry
{
    juce::String text;
    bool separator;
    bool enabled;
    bool ticked;
};

// The iterator stays on the top level, so a submenu counts as one entry and its inner items are
// not listed.
std::vector<MenuEntry> entriesOf(const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        entries.push_back({item.text, item.isSeparator, item.isEnabled, item.isTicked});
    }
    return entries;
}

/** Picks the item with that text as the user would, running its action. */
void pick(const juce::PopupMenu& menu, const juce::String& text)
{
    // Disabled items and items without an action are passed over, and an unknown text does
    // nothing. If several enabled items share the text, each of their actions runs.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().text == text && it.getItem().isEnabled && it.getItem().action)
            it.getItem().action();
}

FilmStripKnob makeKnob()
{
    // The knob is built directly in the caller's variable. This has to be one returned expression,
    // because a juce::Component cannot be copied or moved.
    return FilmStripKnob(juce::Image(juce::Image::ARGB, 4, 8, true), 2, false, {});
}

// Only the parameter id is set. The first test relies on the other fields keeping their defaults:
// a range of 0 to 1, no value and no tap.
Pyravin::MidiLearnRequest::Data dataFor(int parameterId)
{
    Pyravin::MidiLearnRequest::Data data;
    data.parameterId = parameterId;
    return data;
}
} // namespace

TEST(MidiConfigurableControl, LearnItemsSendPresetAndGlobalRequests)
{
    auto knob = makeKnob();
    // This item is added before the learn target, and the first setMidiLearn call starts the menu
    // afresh, so it is missing from the four entries below. Own items have to be added afterwards.
    knob.addConfigurationMenuItem("Lost", [] {});
    RecordingListener listener;
    Pyravin::MidiLearnRequest::Data data;
    data.parameterId = 7;
    data.min = 1.0f;
    data.max = 2000.0f;
    data.tap = true;
    knob.setMidiLearn(&listener, data, nullptr);
    knob.addConfigurationMenuSeparator(); // right after the learn separator: adds nothing
    knob.addConfigurationMenuItem("Toggle Mini Tuner", [] {});

    const auto entries = entriesOf(knob.getConfigurationMenu());
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].text, "MIDI Learn - Preset");
    EXPECT_EQ(entries[1].text, "MIDI Learn - Global");
    EXPECT_TRUE(entries[2].separator);
    EXPECT_EQ(entries[3].text, "Toggle Mini Tuner");

    knob.setMidiLearn(&listener, dataFor(9), nullptr); // a later target replaces the data, not the menu
    EXPECT_EQ(entriesOf(knob.getConfigurationMenu()).size(), 4u);

    pick(knob.getConfigurationMenu(), "MIDI Learn - Preset");
    pick(knob.getConfigurationMenu(), "MIDI Learn - Global");
    ASSERT_EQ(listener.requests.size(), 2u);
    EXPECT_EQ(listener.requests[0].scope, 0);
    EXPECT_EQ(listener.requests[1].scope, 1);
    // Both requests carry the data of the second call as a whole. Nothing of the earlier range of
    // 1 to 2000 or of its tap flag may remain.
    for (const auto& request : listener.requests)
    {
        EXPECT_EQ(request.data.parameterId, 9);
        EXPECT_EQ(request.data.min, 0.0f);
        EXPECT_EQ(request.data.max, 1.0f);
        EXPECT_TRUE(request.data.value.isNull());
        EXPECT_FALSE(request.data.tap);
    }
}

TEST(MidiConfigurableControl, PreprocessorAndGlobalOnlyChecker)
{
    TextButtonMidiAware button("Tap");
    RecordingListener listener;
    // The preprocessor may change a request before the listener sees it. It is handed over by
    // pointer, so it is a named object that lives until the test ends.
    const MidiConfigurableControl::MidiLearnRequestPreprocessor addNames{
        [](Pyravin::MidiLearnRequest& request) { request.data.value = "Default"; }};
    button.setMidiLearn(&listener, dataFor(0x10002), &addNames);
    button.addConfigurationMenuItem("Extra", [] {});
    button.setConfigurationMenuItemChecker(MidiConfigurableControl::getGlobalOnlyMenuItemStatusChecker());
    // Setting a checker is not enough: the refresh asks it about the items and stores the answers
    // in the menu. The entries are then preset, global, separator and Extra, at indexes 0 to 3.
    button.refreshConfigurationMenu();

    const auto entries = entriesOf(button.getConfigurationMenu());
    EXPECT_FALSE(entries[0].enabled) << "no preset binding with the global-only checker";
    EXPECT_TRUE(entries[1].enabled);
    EXPECT_TRUE(entries[3].enabled);
    EXPECT_FALSE(entries[3].ticked);

    pick(button.getConfigurationMenu(), "MIDI Learn - Preset");
    pick(button.getConfigurationMenu(), "MIDI Learn - Global");
    // The preset item is disabled, so picking it sends nothing and the single request is the
    // global one.
    ASSERT_EQ(listener.requests.size(), 1u);
    EXPECT_EQ(listener.requests[0].scope, 1);
    EXPECT_EQ(listener.requests[0].data.parameterId, 0x10002);
    EXPECT_EQ(listener.requests[0].data.value.stringValue().toJuceString(), "Default");

    // An empty preprocessor leaves the request alone; removing the checker keeps the last states.
    const MidiConfigurableControl::MidiLearnRequestPreprocessor empty;
    button.setMidiLearn(&listener, dataFor(3), &empty);
    button.setConfigurationMenuItemChecker(nullptr);
    button.refreshConfigurationMenu();
    EXPECT_FALSE(entriesOf(button.getConfigurationMenu())[0].enabled);
    pick(button.getConfigurationMenu(), "MIDI Learn - Global");
    // The value is null again, which shows that the second setMidiLearn call replaced the earlier
    // preprocessor.
    EXPECT_TRUE(listener.requests.back().data.value.isNull());
}

TEST(MidiConfigurableControl, CheckerDecidesByTextAndSubMenusOpenEnabled)
{
    auto knob = makeKnob();
    juce::PopupMenu sub;
    sub.addItem("Inner", [] {});
    knob.addConfigurationMenuSeparator(); // nothing to separate yet
    // The submenu is added disabled. The later refresh enables it, because the checker has no
    // function for the enabled state.
    knob.addConfigurationMenuSubMenu("More", sub, false);
    knob.addConfigurationMenuItem("Same", [] {});
    knob.addConfigurationMenuItem("Same", [] {});
    EXPECT_EQ(entriesOf(knob.getConfigurationMenu()).size(), 3u);
    EXPECT_FALSE(entriesOf(knob.getConfigurationMenu())[0].enabled);

    // The first function is left empty and the second decides the tick. Items added without an id
    // are reported with -1, so they can be told apart by text alone, and both items named Same are
    // ticked.
    const ConfigurableControl::ConfigurationMenuItemStatusChecker checker{
        {}, [](int id, const juce::String& text) { return id == -1 && text == "Same"; }};
    knob.setConfigurationMenuItemChecker(&checker);
    knob.refreshConfigurationMenu();
    const auto entries = entriesOf(knob.getConfigurationMenu());
    EXPECT_TRUE(entries[0].enabled);
    EXPECT_FALSE(entries[0].ticked);
    EXPECT_TRUE(entries[1].ticked);
    EXPECT_TRUE(entries[2].ticked);
}

TEST(MidiConfigurableControl, ResetWithoutItemsAndNullListener)
{
    auto knob = makeKnob();
    knob.setMidiLearn(nullptr, dataFor(4), nullptr);
    // The menu is filled even without a listener, so a right-click would still open it.
    EXPECT_TRUE(
        knob.shouldShowConfigurationPopup(juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)));
    pick(knob.getConfigurationMenu(), "MIDI Learn - Preset"); // no listener: nothing happens

    RecordingListener listener;
    knob.setMidiLearn(&listener, dataFor(4), nullptr);
    // Once the menu has been emptied there is nothing to show, and a right-click no longer asks
    // for the popup.
    knob.resetConfigurationMenu(false);
    EXPECT_FALSE(
        knob.shouldShowConfigurationPopup(juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)));
    // A listener was already set, so this call updates the parameter data but does not bring the
    // learn items back.
    knob.setMidiLearn(&listener, dataFor(5), nullptr);
    EXPECT_EQ(knob.getConfigurationMenu().getNumItems(), 0) << "the listener is set: the items stay away";
    EXPECT_EQ(knob.getMidiLearnData().parameterId, 5);
}

TEST(MidiConfigurableControl, APickAfterTheControlIsGoneDoesNothing)
{
    RecordingListener listener;
    juce::PopupMenu openMenu;
    {
        auto knob = makeKnob();
        knob.setMidiLearn(&listener, dataFor(1), nullptr);
        openMenu = knob.getConfigurationMenu(); // what an open asynchronous menu holds
    }
    // The copied menu still holds an enabled item with its action, and pick runs that action after
    // the knob has been destroyed. The action itself therefore has to notice that its control is
    // gone. The listener is still alive, so a request that was sent would show up here.
    pick(openMenu, "MIDI Learn - Global");
    EXPECT_TRUE(listener.requests.empty());
}

TEST(ComboBoxWithClickCallback, RightClickOpensTheMenuAndLeftClickRefillsTheList)
{
    struct ProbedCombo : ComboBoxWithClickCallback
    {
        ProbedCombo() : ComboBoxWithClickCallback({}) {}
        // Counting replaces the real popup, so the test can see that a menu was asked for without
        // opening one.
        void showConfigurationPopup() override { ++menusOpened; }
        int menusOpened = 0;
    };
    using MK = juce::ModifierKeys;
    ProbedCombo combo;
    combo.setSize(120, 24);
    int refills = 0;
    // The callback refills the list while the popup is being requested, so the list holds the
    // single new item once showPopup returns.
    combo.clickCallback = [&]
    {
        ++refills;
        combo.clear(juce::dontSendNotification);
        combo.addItem("Fresh", 1);
    };
    RecordingListener listener;
    // The learn items give the combo box a menu to show; with an empty one a right-click would
    // have nothing to open.
    combo.setMidiLearn(&listener, dataFor(2), nullptr);

    const juce::Point<float> p(10.0f, 10.0f);
    combo.mouseDown(PyravinTest::mouseEventOn(combo, p, MK(MK::rightButtonModifier), 1, p));
    combo.mouseUp(PyravinTest::mouseEventOn(combo, p, MK(MK::rightButtonModifier), 1, p));
    EXPECT_EQ(combo.menusOpened, 1);
    EXPECT_EQ(refills, 0);
    EXPECT_FALSE(combo.isPopupActive());

    combo.showPopup();
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(combo.getNumItems(), 1);
    // The popup is closed and its pending messages are handled while the combo box and the
    // captured variables still exist.
    combo.hidePopup();
    PyravinTest::dispatchPendingMessages();
}

TEST(TextButtonMidiAware, RightClickNeverClicksTheButton)
{
    struct ProbedButton : TextButtonMidiAware
    {
        ProbedButton() : TextButtonMidiAware("Tap") {}
        void showConfigurationPopup() override { ++menusOpened; }
        int menusOpened = 0;
    };
    using MK = juce::ModifierKeys;
    ProbedButton button;
    button.setSize(60, 24);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    RecordingListener listener;
    button.setMidiLearn(&listener, dataFor(0x10005), nullptr);
    const juce::Point<float> p(10.0f, 10.0f);
    // The cast gives both elements the type int. Without it one would be an enum value and the
    // other an int, and the list type could not be deduced.
    for (int modifiers : {int(MK::rightButtonModifier), MK::rightButtonModifier | MK::ctrlModifier})
    {
        button.mouseDown(PyravinTest::mouseEventOn(button, p, MK(modifiers), 1, p));
        button.mouseUp(PyravinTest::mouseEventOn(button, p, MK(modifiers), 1, p));
    }
    EXPECT_EQ(button.menusOpened, 1) << "ctrl + right-click goes to the button";
    EXPECT_EQ(clicks, 0);
}
