/*
 * Checks how a knob turns its value into a strip frame, and mouse gestures into value changes, a
 * menu or a text editor. Frames are recognised by their colour in a painted image, and gestures
 * are synthetic events passed straight to the handlers in the order press, drag, release. One
 * helper knob counts menu openings and a listener logs slider callbacks, so the tests can tell
 * which path a gesture took. Values are preset without notification, which keeps that log free of
 * the setup.
 */
#include "pyravin_gui_basics/controls/FilmStripKnob.h"
#include "CodedFilmStrip.h"
#include "GuiTestEnvironment.h"
#include "pyravin_gui_basics/controls/KnobListeningValueLabel.h"

#include <gtest/gtest.h>

using PyravinTest::mouseEventOn;

namespace
{
constexpr int frameSize = 20;

// Reads the frame from the pixels rather than from getFrameIndex, so the two can be checked
// against each other.
int paintedFrame(FilmStripKnob& knob)
{
    const auto image = PyravinTest::paintToImage(knob);
    return PyravinTest::frameOf(image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2));
}

/** A knob that notes when its configuration menu would open instead of showing it. */
struct ProbedKnob : FilmStripKnob
{
    ProbedKnob() : FilmStripKnob(PyravinTest::codedFilmStrip(111, frameSize, frameSize), 111, false, {}) {}
    void showConfigurationPopup() override { ++menusOpened; }
    int menusOpened = 0;
};

// Keeps the callbacks in order of arrival, so one string comparison covers both their number and
// their sequence.
struct GestureListener : juce::Slider::Listener
{
    void sliderValueChanged(juce::Slider*) override { events.add("value"); }
    void sliderDragStarted(juce::Slider*) override { events.add("start"); }
    void sliderDragEnded(juce::Slider*) override { events.add("end"); }
    juce::StringArray events;
};
} // namespace

TEST(FilmStripKnob, PaintsTheFrameOfItsValue)
{
    struct Case
    {
        int frames;
        double value;
        bool invert;
        // Zero leaves the value continuous; otherwise the range is cut into this many equal parts,
        // each drawn at one fixed value.
        int steps;
        int expectedFrame;
    };
    // The frame is the value times the frame count, rounded down and held to the last one: 45 *
    // 0.25 = 11.25 gives 11, and 111 * 1.0 gives 110. Inverting counts from the other end. With
    // four steps 0.3 falls in the second quarter and is drawn at its middle, 0.375, hence frame
    // 375 of 1000; the first and last quarters are drawn at the ends of the range.
    const Case cases[] = {
        {111, 0.0, false, 0, 0},      {111, 0.5, false, 0, 55},    {111, 1.0, false, 0, 110},
        {128, 0.5, false, 0, 64},     {128, 0.999, false, 0, 127}, {45, 0.25, false, 0, 11},
        {99, 0.999999, false, 0, 98}, {3, 0.5, false, 0, 1},       {111, 0.0, true, 0, 110},
        {111, 1.0, true, 0, 0}, // four steps draw 0.1, 0.3, 0.6, 0.8 as 0, 0.375, 0.625, 1
        {1000, 0.1, false, 4, 0},     {1000, 0.3, false, 4, 375},  {1000, 0.6, false, 4, 625},
        {1000, 0.8, false, 4, 999},
    };
    for (const auto& c : cases)
    {
        FilmStripKnob knob(PyravinTest::codedFilmStrip(c.frames, frameSize, frameSize), c.frames, c.invert,
                           {});
        knob.numSteps = c.steps;
        knob.setValue(c.value, juce::dontSendNotification);
        EXPECT_EQ(paintedFrame(knob), c.expectedFrame) << c.frames << " frames at " << c.value;
        EXPECT_EQ(knob.getFrameIndex(), c.expectedFrame);
    }
}

TEST(FilmStripKnob, StartsAtOneFrameAndScalesItsFrameToItsBounds)
{
    // Strip height 5 * 20 + 3 spare rows: frames stay 20 high and the spare rows are never drawn.
    FilmStripKnob knob(PyravinTest::codedFilmStrip(5, 30, 20, 3), 5, false, {});
    EXPECT_EQ(knob.getWidth(), 30);
    EXPECT_EQ(knob.getHeight(), 20);
    knob.setValue(1.0, juce::dontSendNotification);
    // Twice the frame's 30 x 20, so the whole frame has to be stretched.
    knob.setSize(60, 40);
    const auto image = PyravinTest::paintToImage(knob);
    // Two probes lie one pixel inside opposite corners, where a wrong source area would let the
    // neighbouring frame or the spare rows show.
    for (const auto& probe : {juce::Point<int>(1, 1), juce::Point<int>(58, 38), juce::Point<int>(30, 20)})
        EXPECT_EQ(PyravinTest::frameOf(image.getPixelAt(probe.x, probe.y)), 4);

    knob.imageScaleX = 2.0f; // half the width, centred
    // The frame is now 30 of the 60 pixels wide, from x = 15 to 45: the probe at x = 30 hits it
    // and the one at x = 5 stays transparent.
    const auto narrow = PyravinTest::paintToImage(knob);
    EXPECT_EQ(PyravinTest::frameOf(narrow.getPixelAt(30, 20)), 4);
    EXPECT_EQ(narrow.getPixelAt(5, 20).getAlpha(), 0);
}

TEST(FilmStripKnob, DragWheelAndDoubleClickTurnIt)
{
    ProbedKnob knob;
    GestureListener gestures;
    knob.addListener(&gestures);
    const juce::Point<float> centre(10.0f, 10.0f);
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);

    knob.setValue(0.0, juce::dontSendNotification);
    knob.mouseDown(mouseEventOn(knob, centre, left, 1, centre));
    // Dragging up raises the value: 125 of 250 pixels is half the range. The release at the same
    // spot adds no second value event.
    knob.mouseDrag(mouseEventOn(knob, centre.translated(0.0f, -125.0f), left, 1, centre));
    knob.mouseUp(mouseEventOn(knob, centre.translated(0.0f, -125.0f), left, 1, centre));
    EXPECT_NEAR(knob.getValue(), 0.5, 1e-9) << "250 pixels of drag cover the range";
    EXPECT_EQ(gestures.events.joinIntoString(" "), "start value end");

    struct WheelCase
    {
        // The whole combination counts: a delta of 0.2 gives 0.2 * 0.15 = 0.03, ctrl cuts that to
        // 0.003, and ctrl with shift is back at 0.03.
        int modifiers;
        float deltaY;
        double expectedStep;
    };
    // JUCE's rotary wheel step is 0.15 of the range per unit of delta; ctrl alone takes a tenth of it.
    const WheelCase wheels[] = {
        {0, 0.2f, 0.03},
        {juce::ModifierKeys::ctrlModifier, 0.2f, 0.003},
        {juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0.2f, 0.03},
    };
    // JUCE's slider skips a wheel event that carries the same time as the one before, so each case
    // moves the clock on by 100 ms.
    auto time = juce::Time::getCurrentTime();
    for (const auto& w : wheels)
    {
        // Each case starts again from the middle, so the steps do not add up or run into an end of
        // the range.
        knob.setValue(0.5, juce::dontSendNotification);
        juce::MouseWheelDetails wheel{0.0f, w.deltaY, false, false, false};
        time += juce::RelativeTime::milliseconds(100);
        knob.mouseWheelMove(mouseEventOn(knob, centre, juce::ModifierKeys(w.modifiers), 1, centre, time),
                            wheel);
        EXPECT_NEAR(knob.getValue(), 0.5 + w.expectedStep, 1e-6) << "modifiers " << w.modifiers;
    }

    // Moved off the default of 0.5 first; otherwise a reset could not be told from no reaction.
    knob.setValue(0.9, juce::dontSendNotification);
    knob.mouseDoubleClick(
        mouseEventOn(knob, centre, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier), 2, centre));
    EXPECT_EQ(knob.getValue(), 0.9) << "a right double-click does nothing";
    knob.mouseDoubleClick(mouseEventOn(knob, centre, left, 2, centre));
    EXPECT_EQ(knob.getValue(), 0.5);

    knob.setValue(0.9, juce::dontSendNotification);
    const juce::ModifierKeys altLeft(juce::ModifierKeys::altModifier |
                                     juce::ModifierKeys::leftButtonModifier);
    knob.mouseDown(mouseEventOn(knob, centre, altLeft, 1, centre));
    knob.mouseUp(mouseEventOn(knob, centre, altLeft, 1, centre));
    EXPECT_EQ(knob.getValue(), 0.5) << "alt-click returns to the default";
    knob.removeListener(&gestures);
}

TEST(FilmStripKnob, RightClickOpensTheMenuOnlyOnTheExactGesture)
{
    struct Case
    {
        int modifiers;
        // Whether setMidiLearn is called. Null arguments are enough to enable the menu, and
        // without the call a plain right click opens nothing.
        bool withLearnItems;
        bool opensMenu;
    };
    using MK = juce::ModifierKeys;
    // The modifiers have to match exactly: a right click with shift, alt or the left button added
    // opens no menu, and neither does ctrl with the left button.
    const Case cases[] = {
        {MK::rightButtonModifier, true, true},
        {MK::rightButtonModifier, false, false},
        {MK::rightButtonModifier | MK::shiftModifier, true, false},
        {MK::rightButtonModifier | MK::leftButtonModifier, true, false},
        {MK::rightButtonModifier | MK::altModifier, true, false},
        {MK::leftButtonModifier | MK::ctrlModifier, true, false},
    };
    for (const auto& c : cases)
    {
        ProbedKnob knob;
        if (c.withLearnItems)
            knob.setMidiLearn(nullptr, {}, nullptr);
        knob.setValue(0.2, juce::dontSendNotification);
        const juce::Point<float> from(10.0f, 10.0f);
        // A left drag over these 100 pixels would add 100 / 250 = 0.4, so a value still at 0.2
        // shows that the menu gesture did not turn the knob.
        const juce::Point<float> to(10.0f, -90.0f);
        knob.mouseDown(mouseEventOn(knob, from, MK(c.modifiers), 1, from));
        knob.mouseDrag(mouseEventOn(knob, to, MK(c.modifiers), 1, from));
        knob.mouseUp(mouseEventOn(knob, to, MK(c.modifiers), 1, from));
        EXPECT_EQ(knob.menusOpened, c.opensMenu ? 1 : 0) << "modifiers " << c.modifiers;
        if (c.opensMenu)
        {
            EXPECT_EQ(knob.getValue(), 0.2) << "the menu gesture never moves the knob";
        }
    }
}

TEST(FilmStripKnob, CtrlRightClickOpensTheValueEditor)
{
    using MK = juce::ModifierKeys;
    const juce::Point<float> centre(10.0f, 10.0f);
    const MK ctrlRight(MK::rightButtonModifier | MK::ctrlModifier);

    ProbedKnob knob;
    knob.setValue(0.3, juce::dontSendNotification);
    knob.mouseDown(mouseEventOn(knob, centre, ctrlRight, 1, centre)); // no label: swallowed
    EXPECT_EQ(knob.getValue(), 0.3);

    juce::Component parent;
    parent.setSize(200, 200);
    KnobListeningValueLabel label;
    // Added without being made visible, so the visibility checked below can only come from the
    // gesture.
    parent.addChildComponent(label);
    // The mapper takes the knob's 0 to 1 onto 0 to 10 with one decimal, so 0.3 is edited as "3.0",
    // without the unit.
    knob.attachValueLabel(
        &label, Pyravin::ParameterTextToValueMapper<double>(0.0, 10.0, Pyravin::ScaleType::Linear, 1, "ms"));
    knob.mouseDown(mouseEventOn(knob, centre, ctrlRight, 1, centre));
    EXPECT_TRUE(label.isVisible());
    EXPECT_TRUE(label.isBeingEdited());
    EXPECT_EQ(label.getCurrentTextEditor()->getText(), "3.0");
    EXPECT_EQ(knob.menusOpened, 0);

    // With the menu keys set to the same gesture, the menu wins.
    ProbedKnob configured;
    configured.setMidiLearn(nullptr, {}, nullptr);
    configured.setConfigurationMenuModifierKeys(ctrlRight);
    configured.mouseDown(mouseEventOn(configured, centre, ctrlRight, 1, centre));
    // The whole gesture is sent, press and release, and must count as a single opening.
    configured.mouseUp(mouseEventOn(configured, centre, ctrlRight, 1, centre));
    EXPECT_EQ(configured.menusOpened, 1);
}
