/*
 * Drives film-strip buttons, the multi-state switch and icon buttons through synthetic mouse
 * events and direct paint calls, with no real pointer involved. The strips give each frame a
 * colour of its own, so a pixel read back from a painted image tells which frame was drawn.
 * Starting states are set without notification, so what the listeners and checks see comes from
 * the gesture under test. Handlers are called directly, so a press has to come before its drag and
 * release, and queued messages are dispatched before a wheel's effect is read.
 */
#include "pyravin_gui_basics/controls/FilmStripButtons.h"
#include "CodedFilmStrip.h"
#include "GuiTestEnvironment.h"
#include "pyravin_gui_basics/controls/FilmStripMultiStateButton.h"
#include "pyravin_gui_basics/controls/IconButtons.h"

#include <gtest/gtest.h>

using PyravinTest::mouseEventOn;
using MK = juce::ModifierKeys;

namespace
{
// Samples the middle of the painted control, away from edges where scaling may blend the colours.
int centreFrame(juce::Component& c)
{
    const auto image = PyravinTest::paintToImage(c);
    return PyravinTest::frameOf(image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2));
}

/** A two-frame strip 40 x (2 x 20) plus one spare row: frames must stay 20 rows high. */
juce::Image twoFrames()
{
    // The strip has 41 rows, which two frames do not divide evenly; the frame height is 41 / 2
    // rounded down to 20.
    return PyravinTest::codedFilmStrip(2, 40, 20, 1);
}
} // namespace

TEST(FilmStripButtons, LowerFrameShowsWhenTheStateDiffersFromInvertFrames)
{
    for (const bool invert : {false, true})
        for (const bool on : {false, true})
        {
            // Inverting swaps the two frames: on with invert draws frame 0, and off with invert
            // draws frame 1.
            const int expected = on != invert ? 1 : 0;

            FilmStripToggleButton toggle(twoFrames(), invert, {});
            EXPECT_EQ(toggle.getHeight(), 20);
            toggle.setToggleState(on, juce::dontSendNotification);
            EXPECT_EQ(centreFrame(toggle), expected) << "toggle on " << on << " invert " << invert;

            FilmStripIconButton icon(twoFrames(), 1.0f, invert, {});
            icon.setToggleState(on, juce::dontSendNotification);
            EXPECT_EQ(centreFrame(icon), expected) << "icon on " << on << " invert " << invert;

            // The kick button shows whether it is held, not a toggle state, so the down flag goes
            // straight into paintButton. The image has the size of one frame, which puts its
            // centre at (20, 10).
            FilmStripKickButton kick(twoFrames(), invert, {});
            juce::Image image(juce::Image::ARGB, 40, 20, true);
            juce::Graphics g(image);
            kick.paintButton(g, false, on);
            EXPECT_EQ(PyravinTest::frameOf(image.getPixelAt(20, 10)), expected) << "kick down " << on;
        }
}

TEST(FilmStripButtons, ToggleWheelAccumulatesToItsSensitivity)
{
    struct Case
    {
        // The accumulated amount at which the toggle responds; at 0 it never does, and the amount
        // just grows.
        float sensitivity;
        bool triggersClick;
        bool initiallyOn;
        std::vector<juce::Point<float>> deltas; // x, y
        bool expectedOn;
        // What is left accumulated: all of it while below the sensitivity, nothing once the toggle
        // has responded.
        float expectedRemainder;
    };
    // Two moves of 0.4 leave 0.8, short of 1.0, so the state holds. A third makes 1.2, which
    // switches the toggle on and clears the whole amount instead of keeping 0.2. At sensitivity
    // 0.5 a move of 0.7 is enough to respond but falls short of 1.0, so the toggle ends up off.
    const Case cases[] = {
        {1.0f, false, false, {{0.0f, 1.0f}}, true, 0.0f},
        {1.0f, false, true, {{0.0f, -1.0f}}, false, 0.0f},
        {1.0f, false, false, {{0.0f, 0.4f}, {0.0f, 0.4f}}, false, 0.8f},
        {1.0f, false, false, {{0.0f, 0.4f}, {0.0f, 0.4f}, {0.0f, 0.4f}}, true, 0.0f},
        {1.0f, false, true, {{1.0f, 0.0f}}, false, 0.0f}, // horizontal counts negated
        {0.5f, false, true, {{0.0f, 0.7f}}, false, 0.0f}, // the state test is against 1.0
        {1.0f, true, false, {{0.0f, -1.0f}}, false, 0.0f},
        {1.0f, true, false, {{0.0f, 1.0f}}, true, 0.0f},
        {0.0f, false, false, {{0.0f, 3.0f}}, false, 3.0f},
    };
    for (const auto& c : cases)
    {
        FilmStripToggleButton toggle(twoFrames(), false, {});
        toggle.setMouseWheelSensitivity(c.sensitivity);
        toggle.wheelTriggersClick = c.triggersClick;
        toggle.setToggleState(c.initiallyOn, juce::dontSendNotification);
        for (const auto& d : c.deltas)
            toggle.mouseWheelMove(mouseEventOn(toggle, {5.0f, 5.0f}, MK()), {d.x, d.y, false, false, false});
        // A click triggered from code reaches a JUCE button as a posted message, so the queue is
        // emptied before the state is read.
        PyravinTest::dispatchPendingMessages();
        EXPECT_EQ(toggle.getToggleState(), c.expectedOn) << "sensitivity " << c.sensitivity;
        EXPECT_NEAR(toggle.getAccumulatedWheelAmount(), c.expectedRemainder, 1e-6);
    }

    FilmStripToggleButton toggle(twoFrames(), false, {});
    // A component starts out invisible, so it is shown first to make the hiding below a real
    // change.
    toggle.setVisible(true);
    toggle.mouseWheelMove(mouseEventOn(toggle, {5.0f, 5.0f}, MK()), {0.0f, 0.4f, false, false, false});
    toggle.setVisible(false);
    EXPECT_EQ(toggle.getAccumulatedWheelAmount(), 0.0f) << "a visibility change clears the wheel";
}

TEST(FilmStripMultiStateButton, ReleasesStepThroughThePositions)
{
    struct Case
    {
        int positions;
        double start;
        std::vector<double> expected;
        std::vector<int> frames;
    };
    // Values sit at the middle of their position: with three positions 1/6, 1/2 and 5/6. From 0.0
    // the releases give 1/2, 5/6 and then wrap to 1/6; 0.4 lies in the middle third and steps to
    // 5/6. A single position stays at 0.5. The long decimals carry single-precision rounding and
    // are compared exactly, so writing 5.0 / 6.0 here would not match.
    const Case cases[] = {
        {3, 0.0, {0.5, 0.8333333730697632, 0.1666666716337204}, {1, 2, 0}},
        {3, 1.0, {0.1666666716337204}, {0}},
        {3, 0.4, {0.8333333730697632}, {2}},
        {1, 0.0, {0.5, 0.5}, {0, 0}},
    };
    const juce::Point<float> p(5.0f, 5.0f);
    const MK left(MK::leftButtonModifier);
    for (const auto& c : cases)
    {
        FilmStripMultiStateButton button(PyravinTest::codedFilmStrip(c.positions, 20, 20), c.positions, false,
                                         {});
        button.setValue(c.start, juce::dontSendNotification);
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            button.mouseDown(mouseEventOn(button, p, left, 1, p));
            // A slider would turn with this 100-pixel drag; the expected values show that the
            // release alone decides the step.
            button.mouseDrag(mouseEventOn(button, p.translated(0.0f, -100.0f), left, 1, p));
            button.mouseUp(mouseEventOn(button, p, left, 1, p));
            EXPECT_EQ(button.getValue(), c.expected[i]) << c.positions << " positions, step " << i;
            EXPECT_EQ(centreFrame(button), c.frames[i]);
        }
    }
}

TEST(FilmStripMultiStateButton, EachStepIsOneClosedGestureAndDisabledButtonsStay)
{
    // Logs the callbacks in order, so that a missing, doubled or misplaced start or end shows up
    // in the joined text.
    struct Gestures : juce::Slider::Listener
    {
        void sliderValueChanged(juce::Slider*) override { events.add("value"); }
        void sliderDragStarted(juce::Slider*) override { events.add("start"); }
        void sliderDragEnded(juce::Slider*) override { events.add("end"); }
        juce::StringArray events;
    } gestures;
    FilmStripMultiStateButton button(PyravinTest::codedFilmStrip(3, 20, 20), 3, false, {});
    button.addListener(&gestures);
    const juce::Point<float> p(5.0f, 5.0f);
    const MK left(MK::leftButtonModifier);
    for (int i = 0; i < 2; ++i)
    {
        button.mouseDown(mouseEventOn(button, p, left, 1, p));
        button.mouseUp(mouseEventOn(button, p, left, 1, p));
    }
    EXPECT_EQ(gestures.events.joinIntoString(" "), "start value end start value end");

    // Calling the handlers directly bypasses JUCE's own filtering of input to disabled components,
    // so the button itself has to ignore the click.
    button.setEnabled(false);
    const double before = button.getValue();
    button.mouseDown(mouseEventOn(button, p, left, 1, p));
    button.mouseUp(mouseEventOn(button, p, left, 1, p));
    EXPECT_EQ(button.getValue(), before);
    button.removeListener(&gestures);
}

TEST(IconButtons, SettersIgnoreWhatTheyShould)
{
    IconButton named("x");
    const auto blank = PyravinTest::paintToImage(named);
    named.setSize(30, 30);
    // A negative factor is ignored and 1.0 stays in force, but the icon passed along with it is
    // still taken. Zero, further down, is accepted.
    named.setIcon(PyravinTest::codedFilmStrip(1, 10, 10), -1.0f);
    EXPECT_EQ(named.getIconScalingFactor(), 1.0f);
    EXPECT_TRUE(named.getIcon().isValid());
    EXPECT_EQ(centreFrame(named), 0);
    named.setIconScalingFactor(-0.5f);
    EXPECT_EQ(named.getIconScalingFactor(), 1.0f);
    named.setIconScalingFactor(0.0f);
    EXPECT_NE(centreFrame(named), 0) << "a zero factor draws no icon";

    // The button takes the icon's full 24 x 16, not the 18 x 12 that the factor 0.75 would give.
    IconButton sized(PyravinTest::codedFilmStrip(1, 24, 16), 0.75f, {});
    EXPECT_EQ(sized.getWidth(), 24);
    EXPECT_EQ(sized.getHeight(), 16);

    // With no icons there is nothing to select, so index 0 is refused and -1 remains. The first
    // icon added becomes active and sets the size.
    MultiIconButton multi(1.0f, {});
    multi.setActiveIcon(0);
    EXPECT_EQ(multi.getActiveIcon(), -1);
    multi.addIcon(PyravinTest::codedFilmStrip(1, 20, 20));
    EXPECT_EQ(multi.getActiveIcon(), 0);
    EXPECT_EQ(multi.getWidth(), 20);
    // A one-frame strip carries the colour of frame 0, so the other two icons are filled with the
    // colours of frames 1 and 2; centreFrame then returns the icon's index.
    juce::Image third(juce::Image::ARGB, 50, 50, true);
    third.clear(third.getBounds(), PyravinTest::frameColour(2));
    juce::Image second(juce::Image::ARGB, 20, 20, true);
    second.clear(second.getBounds(), PyravinTest::frameColour(1));
    multi.addIcon(second);
    multi.addIcon(third);
    EXPECT_EQ(multi.getWidth(), 20) << "later icons keep the size";
    // With three icons the valid indices are 0 to 2; one past the end and -1 both leave the
    // selection as it was.
    for (int index : {3, -1})
    {
        multi.setActiveIcon(index);
        EXPECT_EQ(multi.getActiveIcon(), 0);
    }
    multi.setActiveIcon(2);
    EXPECT_EQ(centreFrame(multi), 2);
    multi.setEnabled(false);
    EXPECT_EQ(centreFrame(multi), 2) << "fully opaque also when disabled";
}

TEST(IconButtons, DisabledIconButtonDrawsAtHalfOpacity)
{
    IconButton button(PyravinTest::codedFilmStrip(1, 20, 20), 1.0f, {});
    // Body and outline are made transparent so that the pixel's alpha comes from the icon alone:
    // half of 255 is 127.5, hence 128 give or take one.
    button.setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour(juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
    button.setEnabled(false);
    const auto image = PyravinTest::paintToImage(button);
    EXPECT_NEAR(image.getPixelAt(10, 10).getAlpha(), 128, 1);
}

TEST(FilmStripButtons, ToggleShowingItsDownStateAndItsBackground)
{
    FilmStripToggleButton toggle(twoFrames(), false, {});
    // With this set the frame follows the down flag passed to paintButton, and the toggle state,
    // on throughout, no longer matters.
    toggle.showsDownState = true;
    toggle.setToggleState(true, juce::dontSendNotification);
    juce::Image image(juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g(image);
        toggle.paintButton(g, false, false);
    }
    EXPECT_EQ(PyravinTest::frameOf(image.getPixelAt(20, 10)), 0) << "on but not held: the upper frame";
    {
        juce::Graphics g(image);
        toggle.paintButton(g, true, true);
    }
    EXPECT_EQ(PyravinTest::frameOf(image.getPixelAt(20, 10)), 1) << "held down: the lower frame";

    // Half the width on x: the frame is centred and the background colour shows beside it.
    toggle.imageScaleX = 2.0f;
    // The 40-pixel width leaves a 20-pixel frame from x = 10 to 30, so the probe at x = 2 meets
    // the background and the one at x = 20 the frame.
    toggle.backgroundColour = juce::Colours::navy;
    toggle.mouseOverBackgroundColour = juce::Colours::orange;
    toggle.setEnabled(false);
    const auto disabled = PyravinTest::paintToImage(toggle);
    EXPECT_EQ(disabled.getPixelAt(2, 10), juce::Colours::navy)
        << "a disabled toggle never uses the mouse-over colour";
    EXPECT_EQ(PyravinTest::frameOf(disabled.getPixelAt(20, 10)), 0);
}
