/*
 * Follows a value label through its whole cycle: a slider attaches it, a gesture opens its text
 * editor, the typed text is mapped back to a slider value, and dragging shows it for a while. The
 * slider holds a normalised value from 0 to 1, while the label shows the mapped text, here mostly
 * decibels from -12 to 12. Changes must be sent with a notification to reach the label. The last
 * test also covers how a skewed slider is normalised.
 */
#include "pyravin_gui_basics/controls/KnobListeningValueLabel.h"
#include "GuiTestEnvironment.h"
#include "pyravin_gui_basics/controls/FilmStripKnob.h"
#include "pyravin_gui_basics/controls/ImageSlider.h"

#include <gtest/gtest.h>

using MK = juce::ModifierKeys;

namespace
{
const Pyravin::ParameterTextToValueMapper<double> decibels(-12.0, 12.0, Pyravin::ScaleType::Linear, 1, "dB");

struct Fixture
{
    Fixture()
    {
        parent.setSize(300, 300);
        parent.addChildComponent(label);
        parent.addAndMakeVisible(knob);
        knob.attachValueLabel(&label, decibels);
    }

    /** Opens the editor with the knob's value-editor gesture, types the text and presses a key. */
    void type(const juce::String& text, const juce::KeyPress& key)
    {
        const juce::Point<float> p(5.0f, 5.0f);
        knob.mouseDown(
            PyravinTest::mouseEventOn(knob, p, MK(MK::rightButtonModifier | MK::ctrlModifier), 1, p));
        // A failed ASSERT leaves this helper but not the test that called it, so the caller's own
        // checks still run afterwards.
        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE(editor, nullptr);
        editor->setText(text, true);
        editor->keyPressed(key);
        // A juce::TextEditor posts its reaction to return and escape as a message. Without
        // dispatching here, the label would not yet have taken or dropped the text when the test
        // looks at it.
        PyravinTest::dispatchPendingMessages();
    }

    // Members are destroyed in reverse order, so the knob goes before the label it is attached to,
    // and both go before their parent.
    juce::Component parent;
    KnobListeningValueLabel label;
    FilmStripKnob knob{juce::Image(juce::Image::ARGB, 10, 10, true), 1, false, {}};
};
} // namespace

TEST(KnobListeningValueLabel, TypedTextSetsThatValue)
{
    struct Case
    {
        juce::String typed;
        double expected;
    };
    // A typed value v becomes (v + 12) / 24, so 3.5 gives 15.5 / 24 and -6 gives 0.25. A comma
    // works as the decimal point, and spaces and the case of the unit do not matter. Values beyond
    // the range stop at its ends, and text without a number keeps the 0.5 set beforehand.
    const Case cases[] = {
        {"3,5", 15.5 / 24.0}, {"  3.5 DB ", 15.5 / 24.0},
        {"100", 1.0},         {"-100", 0.0},
        {"abc", 0.5},         {"", 0.5},
        {"-6", 0.25},
    };
    for (const auto& c : cases)
    {
        Fixture f;
        f.knob.setValue(0.5, juce::sendNotificationSync);
        EXPECT_EQ(f.label.getText(), "0.0 dB");
        f.type(c.typed, juce::KeyPress(juce::KeyPress::returnKey));
        EXPECT_NEAR(f.knob.getValue(), c.expected, 1e-6) << "typed '" << c.typed << "'";
        EXPECT_FALSE(f.label.isVisible());
        EXPECT_FALSE(f.label.isBeingEdited());
    }
}

TEST(KnobListeningValueLabel, EscapeCancelsAndDraggingShowsTheLabel)
{
    Fixture f;
    f.knob.setValue(0.25, juce::sendNotificationSync);
    f.type("9", juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_EQ(f.knob.getValue(), 0.25);
    EXPECT_FALSE(f.label.isVisible());

    const juce::Point<float> p(5.0f, 5.0f);
    const MK left(MK::leftButtonModifier);
    f.knob.mouseDown(PyravinTest::mouseEventOn(f.knob, p, left, 1, p));
    // Dragging up by 125 pixels adds 0.5, half the range. The knob goes from 0.25 to 0.75, and
    // 0.75 * 24 - 12 is the 6 dB expected below.
    f.knob.mouseDrag(PyravinTest::mouseEventOn(f.knob, p.translated(0.0f, -125.0f), left, 1, p));
    EXPECT_TRUE(f.label.isVisible());
    EXPECT_EQ(f.label.getText(), "6.0 dB");
    f.knob.mouseUp(PyravinTest::mouseEventOn(f.knob, p.translated(0.0f, -125.0f), left, 1, p));
    EXPECT_FALSE(f.label.isVisible());

    f.knob.setValue(0.5, juce::sendNotificationSync);
    EXPECT_EQ(f.label.getText(), "0.0 dB") << "code changes update the text without showing it";
    EXPECT_FALSE(f.label.isVisible());
}

TEST(KnobListeningValueLabel, FollowsTheLastSliderThatAttachedIt)
{
    KnobListeningValueLabel label;
    FilmStripKnob first(juce::Image(juce::Image::ARGB, 10, 10, true), 1, false, {});
    ImageSlider second(juce::Image(juce::Image::ARGB, 10, 10, true), 100, juce::Slider::LinearVertical, {});
    first.setValue(0.25, juce::dontSendNotification);
    first.attachValueLabel(
        &label, Pyravin::ParameterTextToValueMapper<double>(0.0, 1.0, Pyravin::ScaleType::Linear, 2, ""));
    EXPECT_EQ(label.getText(), "0.25");
    // Attaching the same slider a second time must not leave an extra connection behind, or the
    // change to the first slider below would still reach the label.
    first.attachValueLabel(
        &label, Pyravin::ParameterTextToValueMapper<double>(0.0, 1.0, Pyravin::ScaleType::Linear, 2, ""));
    second.attachValueLabel(&label, decibels);
    EXPECT_EQ(label.attachedSlider, &second);
    first.setValue(1.0, juce::sendNotificationSync);
    EXPECT_EQ(label.getText(), "-12.0 dB") << "the first slider no longer reaches the label";
    second.setValue(1.0, juce::sendNotificationSync);
    EXPECT_EQ(label.getText(), "12.0 dB");

    juce::Slider skewed;
    skewed.setRange(10.0, 20.0, 0.5);
    skewed.setSkewFactor(0.3);
    // Normalising uses the plain share of the range and ignores the skew: 15 lies halfway between
    // 10 and 20 and gives 0.5, whereas the skewed slider position would be 0.5 to the power 0.3,
    // about 0.81.
    for (const auto& [value, expected] : {std::pair{15.0, 0.5}, std::pair{10.0, 0.0}, std::pair{20.0, 1.0}})
    {
        skewed.setValue(value, juce::dontSendNotification);
        EXPECT_EQ(Widgets::toNormalizedValue<double>(skewed), expected);
    }
}
