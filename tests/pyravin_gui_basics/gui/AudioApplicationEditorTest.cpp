/*
 * Drives an editor with real JUCE sliders and buttons and compares what reaches a fake
 * application, whose log records begin, value and end entries as text. Controls are bound to a
 * parameter number or merely listened to, and CountingEditor counts the callbacks that arrive at
 * the editor itself. Mouse events and clicks are produced by hand, so queued clicks need the
 * pending messages dispatched before the log is read. Each test builds its own application and
 * editor.
 */
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"
#include "FakeAudioApplication.h"
#include "GuiTestEnvironment.h"

#include <gtest/gtest.h>

using PyravinTest::mouseEventOn;
using MK = juce::ModifierKeys;

namespace
{
struct CountingEditor : Pyravin::juce_ext::AudioApplicationEditor
{
    explicit CountingEditor(juce::AudioProcessor& app) : AudioApplicationEditor(app, "View") {}
    // Stores the counter itself and not just a tally, so a test can see on which ticks the call
    // came.
    void onIdle() override { idleTicks.add(static_cast<int>(idleCounter)); }
    void onIdleHighestPriority() override { ++highPriorityTicks; }
    void onResize() override { ++resizes; }
    void sliderValueChanged(juce::Slider*) override { ++listenedChanges; }
    void setIdleDivider(int divider) { idleDivider = divider; }

    juce::Array<int> idleTicks;
    int highPriorityTicks = 0;
    int resizes = 0;
    int listenedChanges = 0;
};
} // namespace

TEST(AudioApplicationEditor, BoundSlidersSendTheirLinearProportion)
{
    struct Case
    {
        double minimum;
        double maximum;
        double skew;
        double value;
        const char* expected;
    };
    // The value sent is (value - minimum) / (maximum - minimum), whatever the skew. In the last
    // case 9990 / 19980 is 0.5, while a proportion that followed the skew of 0.3 would be about
    // 0.81.
    const Case cases[] = {
        {0.0, 10.0, 1.0, 2.5, "value 1 0.2500"},
        {0.0, 10.0, 1.0, 0.0, "value 1 0.0000"},
        {0.0, 10.0, 1.0, 10.0, "value 1 1.0000"},
        {20.0, 20000.0, 0.3, 10010.0, "value 1 0.5000"},
    };
    for (const auto& c : cases)
    {
        PyravinTest::FakeAudioApplication app(4);
        CountingEditor editor(app);
        juce::Slider slider;
        slider.setRange(c.minimum, c.maximum);
        slider.setSkewFactor(c.skew);
        // A slider sends no change when it is set to the value it already has, so the case with
        // target 0 starts at 5 and the others at their minimum. Starting silently and before the
        // binding keeps this step out of the log.
        slider.setValue(c.minimum == 0.0 && c.value == 0.0 ? 5.0 : c.minimum, juce::dontSendNotification);
        editor.addMakeVisibleAndBind(&slider, 1, -1);
        slider.setValue(c.value, juce::sendNotificationSync);
        EXPECT_EQ(app.log.joinIntoString(", "), c.expected);
        EXPECT_EQ(slider.getTitle(), "Parameter 1");
        EXPECT_EQ(editor.listenedChanges, 0) << "a bound control is not listened to";
    }
}

TEST(AudioApplicationEditor, ADragIsOneGestureAndTheDefaultFollowsTheRange)
{
    PyravinTest::FakeAudioApplication app(4);
    CountingEditor editor(app);
    juce::Slider slider(juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    slider.setRange(0.0, 2.0);
    // With 200 pixels for the full range, 10 pixels upward move the slider by 0.05 of it. The
    // three drags therefore log 0.05, 0.10 and 0.15.
    slider.setMouseDragSensitivity(200);
    editor.addMakeVisibleAndBind(slider, 2, -1); // overwritten by the next binding
    editor.addMakeVisibleAndBind(slider, 3, -1); // host default 0.75
    const juce::Point<float> p(5.0f, 5.0f);
    const MK left(MK::leftButtonModifier);
    slider.mouseDown(mouseEventOn(slider, p, left, 1, p));
    for (float dy : {-10.0f, -20.0f, -30.0f})
        slider.mouseDrag(mouseEventOn(slider, p.translated(0.0f, dy), left, 1, p));
    // The release is at the position of the last drag, so it closes the gesture without another
    // value.
    slider.mouseUp(mouseEventOn(slider, p.translated(0.0f, -30.0f), left, 1, p));
    EXPECT_EQ(app.log.joinIntoString(", "), "begin 3, value 3 0.0500, value 3 0.1000, value 3 0.1500, end 3");

    app.log.clear();
    slider.mouseDoubleClick(mouseEventOn(slider, p, left, 2, p));
    // The default of 0.75 is a proportion, which on the range 0 to 2 is the slider value 1.5. The
    // log still carries the proportion.
    EXPECT_EQ(slider.getValue(), 1.5);
    EXPECT_EQ(app.log.joinIntoString(", "), "begin 3, value 3 0.7500, end 3");
}

TEST(AudioApplicationEditor, BoundButtonsSendTheirStateInOneGesture)
{
    PyravinTest::FakeAudioApplication app(4);
    CountingEditor editor(app);
    juce::ToggleButton toggle;
    juce::TextButton plain("Plain");
    editor.addMakeVisibleAndBind(toggle, 1, -1);
    editor.addMakeVisibleAndBind(&plain, 2, -1);
    // triggerClick only posts a message, so the clicks take effect, in this order, when the
    // pending messages are dispatched below.
    toggle.triggerClick();
    toggle.triggerClick();
    plain.triggerClick();
    PyravinTest::dispatchPendingMessages();
    // The toggle goes on and then off, giving 1 and 0. The plain button has no lasting toggle
    // state, so its click sends 0.
    EXPECT_EQ(
        app.log.joinIntoString(", "),
        "begin 1, value 1 1.0000, end 1, begin 1, value 1 0.0000, end 1, begin 2, value 2 0.0000, end 2");
}

TEST(AudioApplicationEditor, ReferenceSizeIsSetOnceAndIdleTicksFollowTheDivider)
{
    PyravinTest::FakeAudioApplication app(1);
    CountingEditor editor(app);
    EXPECT_EQ(editor.getReferenceWidth(), 0);
    EXPECT_EQ(editor.getResizeHelper(), nullptr);
    editor.setReferenceSize(1600, 900);
    // The second call has no effect: the first reference size stays.
    editor.setReferenceSize(800, 450);
    EXPECT_EQ(editor.getReferenceWidth(), 1600);
    EXPECT_EQ(editor.getReferenceHeight(), 900);
    EXPECT_EQ(editor.getWidth(), 1600);
    EXPECT_GE(editor.resizes, 1);

    editor.idle(false); // not showing: nothing
    EXPECT_EQ(editor.highPriorityTicks, 0);
    EXPECT_TRUE(editor.idleTicks.isEmpty());

    editor.setIdleDivider(3);
    for (int i = 0; i < 10; ++i)
        editor.idle(true);
    EXPECT_EQ(editor.highPriorityTicks, 10);
    // With a divider of 3, ten ticks reach onIdle three times. The recorded 3, 6 and 9 show that
    // the counter runs on and does not restart after each call.
    EXPECT_EQ(editor.idleTicks, juce::Array<int>({3, 6, 9}));

    juce::Slider listened;
    editor.addMakeVisibleAndListen(listened, -1);
    // 0.7 differs from the slider's initial 0, so a change is sent, and it arrives at the editor's
    // own sliderValueChanged because the slider is listened to and not bound.
    listened.setValue(0.7, juce::sendNotificationSync);
    EXPECT_EQ(editor.listenedChanges, 1);
}
