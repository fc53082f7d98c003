// The "MIDI Learn" alert: its texts, the result of each way the user ends it, and the footer that shows it
// while a learn is armed, ends it when the learn completes and disarms the learn on every ending.

#include "popups/MidiPopupsFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace MidiPopupsTest;
using ViewsTest::Application;

namespace
{
class MidiLearnAlert : public MidiPopups
{
};

juce::Button& cancelButton(MidiLearnAlertWindow& alert)
{
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child);
            button != nullptr && button->getButtonText() == "Cancel")
            return *button;
    throw std::runtime_error("no Cancel button");
}

struct Ending
{
    const char* name;
    std::function<void(MidiLearnAlertWindow&)> end;
};

const Ending userEndings[] = {
    {"Cancel", [](MidiLearnAlertWindow& a) { cancelButton(a).triggerClick(); }},
    {"Escape", [](MidiLearnAlertWindow& a)
     { static_cast<juce::Component&>(a).keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); }},
    {"Return", [](MidiLearnAlertWindow& a)
     { static_cast<juce::Component&>(a).keyPressed(juce::KeyPress(juce::KeyPress::returnKey)); }},
    {"click outside", [](MidiLearnAlertWindow& a) { a.inputAttemptWhenModal(); }},
};
} // namespace

TEST_F(MidiLearnAlert, TextsAndTheUsersEndingsGiveOne)
{
    MidiLearnAlertWindow alert;
    EXPECT_EQ(alert.getName(), "MIDI Learn");
    EXPECT_EQ(alert.getNumButtons(), 1);
    EXPECT_TRUE(alert.isAlwaysOnTop());
    EXPECT_FALSE(alert.isVisible());
    for (const Ending& e : userEndings)
    {
        int result = -1;
        alert.enterModalState(true, juce::ModalCallbackFunction::create([&result](int r) { result = r; }),
                              false);
        ASSERT_TRUE(alert.isCurrentlyModal(false));
        e.end(alert);
        PyravinTest::dispatchPendingMessages();
        EXPECT_EQ(result, 1) << e.name;
        EXPECT_FALSE(alert.isCurrentlyModal(false)) << e.name;
        alert.setVisible(false);
    }
}

// Every way the user ends the alert disarms the learn and stores nothing; the same alert shows again for the
// next learn. A completed learn ends it with 0 at the next idle step and the MIDI settings tables reload.
TEST_F(MidiLearnAlert, TheFooterShowsItWhileLearningAndEveryEndingDisarms)
{
    Application app;
    Footer f(app);
    auto& footer = f.footer;
    auto& handler = *app.application().getMidiLearnHandler();
    for (const Ending& e : userEndings)
    {
        app.application().enableMidiLearn(1, 192, 0.0f, 1.0f, Pyravin::Variant(), false, nullptr);
        footer.idle(true);
        ASSERT_TRUE(footer.midiLearnAlert.isCurrentlyModal(false)) << e.name;
        footer.idle(true);
        EXPECT_TRUE(handler.isLearning()) << "no time-out";
        e.end(footer.midiLearnAlert);
        PyravinTest::dispatchPendingMessages();
        EXPECT_FALSE(handler.isLearning()) << e.name;
        EXPECT_FALSE(footer.midiLearnAlert.isVisible()) << e.name;
        EXPECT_EQ(handler.getBindingList(true).size(), 0) << e.name;
    }

    app.application().enableMidiLearn(1, 192, 0.0f, 1.0f, Pyravin::Variant(), false, nullptr);
    footer.idle(true);
    ASSERT_TRUE(footer.midiLearnAlert.isCurrentlyModal(false));
    handler.saveCurrentLearning({cc, 7}, true);
    footer.idle(true);
    PyravinTest::dispatchPendingMessages();
    EXPECT_FALSE(footer.midiLearnAlert.isVisible());
    EXPECT_FALSE(handler.isLearning());
    EXPECT_EQ(rows(footer.midiSettings.globalTable), (std::vector<std::string>{"Output Level|CC # 7"}));
}

namespace
{
class MidiLearnAlertFaults : public MidiPopups
{
protected:
    void TearDown() override
    {
        FooterComponent::midiInputCheck() = nullptr;
        MidiPopups::TearDown();
    }
};

juce::String alertText(const juce::AlertWindow& alert)
{
    return alert.getDescription().fromFirstOccurrenceOf(alert.getName() + ". ", false, false);
}
} // namespace

// With no MIDI input enabled a learn used to wait for ever under "Press or move the MIDI control ...": the
// alert says that none is enabled and where to enable one; either way it names what is being learned.
TEST_F(MidiLearnAlertFaults, SaysWhenNoMidiInputIsEnabledAndNamesTheTarget)
{
    Application app;
    Footer f(app);
    auto& footer = f.footer;
    struct Case
    {
        bool inputEnabled;
        int target;
        const char* expected;
    };
    const Case cases[] = {
        {false, 192,
         "No MIDI input is enabled, so no MIDI control can reach the program: enable one under \"I/O SETUP\" "
         "(Audio/MIDI Settings, \"Active MIDI inputs\"), then start MIDI Learn again.\n\nLearning: Output "
         "Level"},
        {true, 192, "Press or move the MIDI control to bind to this feature\n\nLearning: Output Level"},
        {false, Pyravin::MidiBinding::SpecialParameterId::TapTempo,
         "No MIDI input is enabled, so no MIDI control can reach the program: enable one under \"I/O SETUP\" "
         "(Audio/MIDI Settings, \"Active MIDI inputs\"), then start MIDI Learn again.\n\nLearning: Tap "
         "Tempo"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        FooterComponent::midiInputCheck() = [enabled = c.inputEnabled] { return enabled; };
        app.application().enableMidiLearn(1, c.target, 0.0f, 1.0f, Pyravin::Variant(), false, nullptr);
        footer.idle(true);
        ASSERT_TRUE(footer.midiLearnAlert.isCurrentlyModal(false));
        EXPECT_EQ(alertText(footer.midiLearnAlert), c.expected);
        footer.midiLearnAlert.inputAttemptWhenModal();
        PyravinTest::dispatchPendingMessages();
        ASSERT_FALSE(footer.midiLearnAlert.isVisible());
    }
}
