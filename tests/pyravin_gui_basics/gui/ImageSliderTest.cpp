/*
 * Checks where an image-based slider draws its thumb and how it answers special mouse gestures.
 * Thumb positions are verified twice, through the reported bounds and through a pixel of the
 * painted image. The gesture test calls the mouse handlers directly, and its order matters: the
 * same click is sent first without a value label, then with one attached.
 */
#include "pyravin_gui_basics/controls/ImageSlider.h"
#include "CodedFilmStrip.h"
#include "GuiTestEnvironment.h"
#include "pyravin_gui_basics/controls/KnobListeningValueLabel.h"

#include <gtest/gtest.h>

using MK = juce::ModifierKeys;

TEST(ImageSlider, PlacesItsThumbByValue)
{
    struct Case
    {
        juce::Slider::SliderStyle style;
        juce::Rectangle<int> size;
        double value;
        juce::Rectangle<int> thumb;
    };
    const auto vertical = juce::Slider::LinearVertical;
    const auto horizontal = juce::Slider::LinearHorizontal;
    // The thumb fills the slider's width or height across its travel, and the value spreads over
    // the length that the thumb leaves free. A height of 240 leaves 240 - 30 = 210, so 0.5 lands
    // at 105 and 1.0 at the top. At 20 x 120 the thumb is 15 high, and half of the remaining 105
    // is 52.5, expected as 52.
    const Case cases[] = {
        {vertical, {0, 0, 40, 240}, 1.0, {0, 0, 40, 30}},
        {vertical, {0, 0, 40, 240}, 0.5, {0, 105, 40, 30}},
        {vertical, {0, 0, 40, 240}, 0.0, {0, 210, 40, 30}},
        {vertical, {0, 0, 20, 120}, 0.5, {0, 52, 20, 15}},
        {horizontal, {0, 0, 240, 30}, 0.0, {0, 0, 40, 30}},
        {horizontal, {0, 0, 240, 30}, 1.0, {200, 0, 40, 30}},
    };
    // The thumb image is 80 x 60, so its aspect ratio maps 40 wide to 30 high.
    const auto thumb = PyravinTest::codedFilmStrip(1, 80, 60);
    for (const auto& c : cases)
    {
        ImageSlider fader(thumb, 240, c.style, {});
        fader.setSize(c.size.getWidth(), c.size.getHeight());
        fader.setValue(c.value, juce::dontSendNotification);
        EXPECT_EQ(fader.getThumbBounds(), c.thumb) << c.value;
        const auto image = PyravinTest::paintToImage(fader);
        EXPECT_EQ(PyravinTest::frameOf(image.getPixelAt(c.thumb.getCentreX(), c.thumb.getCentreY())), 0);
    }
    // Without a setSize call the slider takes the image's width, 80, and the length passed to the
    // constructor, 240.
    ImageSlider fader(thumb, 240, vertical, {});
    EXPECT_EQ(fader.getWidth(), 80);
    EXPECT_EQ(fader.getHeight(), 240);
}

TEST(ImageSlider, CommandRightClickOpensTheEditorAndDoubleClickResets)
{
    juce::Component parent;
    parent.setSize(200, 300);
    ImageSlider fader(PyravinTest::codedFilmStrip(1, 80, 60), 240, juce::Slider::LinearVertical, {});
    KnobListeningValueLabel label;
    parent.addAndMakeVisible(fader);
    parent.addChildComponent(label);
    const juce::Point<float> p(10.0f, 10.0f);

    fader.mouseDown(PyravinTest::mouseEventOn(
        fader, p, MK(MK::rightButtonModifier | MK::commandModifier | MK::shiftModifier), 1, p));
    EXPECT_FALSE(label.isVisible()) << "no label attached yet: swallowed";
    fader.attachValueLabel(
        &label, Pyravin::ParameterTextToValueMapper<double>(0.0, 1.0, Pyravin::ScaleType::Linear, 2, ""));
    fader.mouseDown(PyravinTest::mouseEventOn(
        fader, p, MK(MK::rightButtonModifier | MK::commandModifier | MK::shiftModifier), 1, p));
    EXPECT_TRUE(label.isBeingEdited());
    label.hideEditor(true);

    fader.setValue(0.9, juce::dontSendNotification);
    fader.mouseDoubleClick(PyravinTest::mouseEventOn(fader, p, MK(MK::rightButtonModifier), 2, p));
    // The right double-click leaves 0.9 in place, while the left one returns to 0.5, a default
    // that the test never sets itself.
    EXPECT_EQ(fader.getValue(), 0.9);
    fader.mouseDoubleClick(PyravinTest::mouseEventOn(fader, p, MK(MK::leftButtonModifier), 2, p));
    EXPECT_EQ(fader.getValue(), 0.5);
}
