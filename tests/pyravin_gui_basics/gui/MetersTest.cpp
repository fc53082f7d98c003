/*
 * Checks two meters that round their value to a fixed number of steps and repaint when the step
 * changes. A recorder installed as the component's cached image collects the requested repaint
 * areas, so the tests can count them. Painted pixels then confirm that the drawing agrees with the
 * stored value.
 */
#include "GuiTestEnvironment.h"
#include "pyravin_gui_basics/meters/VectorSimpleTunerMeterV2.h"
#include "pyravin_gui_basics/meters/VectorVerticalMeter.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour green(0xff20c040);
const juce::Colour black(0xff000000);
} // namespace

TEST(VectorVerticalMeter, QuantisesAndRepaintsOnlyTheChangedBand)
{
    struct Case
    {
        float level;
        double shown;
    };
    // With 48 steps, 0.51 * 48 = 24.48 rounds to 24, which is 0.5. The pair around 0.0104
    // straddles half a step: 0.4992 rounds down and 0.504 rounds up. Input outside 0 to 1 is
    // clamped.
    const Case cases[] = {{0.51f, 0.5}, {0.0104f, 0.0}, {0.0105f, 1.0 / 48.0}, {1.7f, 1.0}, {-0.3f, 0.0}};
    for (const auto& c : cases)
    {
        VectorVerticalMeter meter(green, black, 48, {});
        meter.setValue(c.level);
        EXPECT_NEAR(meter.getValue(), c.shown, 1e-12) << c.level;
    }

    VectorVerticalMeter meter(green, black, 48, {});
    meter.setBounds(0, 0, 10, 96);
    meter.setVisible(true);
    // The component takes ownership of the recorder, so the test keeps a plain pointer and must
    // not use it once the cached image is replaced.
    auto* recorder = new PyravinTest::RepaintRecorder();
    meter.setCachedComponentImage(recorder);
    recorder->areas.clear();
    meter.setValue(0.5f);
    meter.setValue(0.505f); // same step: no repaint
    ASSERT_EQ(recorder->areas.size(), 1);
    // Band from the new top 48 less half a pixel down over 48 + 1 rows: y round(47.5) = 48 (ties to even).
    EXPECT_EQ(recorder->areas[0], juce::Rectangle<int>(0, 48, 10, 48));
    // The bar's top moves from row 48 to row 72 of 96, so the 24 rows between them are repainted.
    meter.setValue(0.25f);
    ASSERT_EQ(recorder->areas.size(), 2);
    EXPECT_EQ(recorder->areas[1], juce::Rectangle<int>(0, 48, 10, 24));

    meter.setCachedComponentImage(nullptr);
    const auto image = PyravinTest::paintToImage(meter);
    EXPECT_EQ(image.getPixelAt(5, 95), green);
    EXPECT_EQ(image.getPixelAt(5, 73), green);
    EXPECT_EQ(image.getPixelAt(5, 71), black);
    EXPECT_TRUE(meter.isOpaque());
    EXPECT_FALSE(VectorVerticalMeter(green, juce::Colours::transparentBlack, 48, {}).isOpaque());
}

TEST(VectorSimpleTunerMeterV2, DotPositionAndInTuneColour)
{
    struct Case
    {
        int width;
        float value;
        float dotLeft;
        bool inTune;
    };
    // The dot is centred on value * width, 9.5 to the right of its left edge: 0.6 * 300 - 9.5 =
    // 170.5. At the ends it is held inside the meter, at 0.5 and 280.5. With 400 steps, 0.5012
    // rounds to step 200, exactly the middle.
    const Case cases[] = {
        {300, 0.5012f, 140.5f, true}, {300, 0.6f, 170.5f, false},   {300, 0.0f, 0.5f, false},
        {300, 1.0f, 280.5f, false},   {1000, 0.46f, 450.5f, false},
    };
    for (const auto& c : cases)
    {
        VectorSimpleTunerMeterV2 meter(juce::Colours::red, 400, {});
        meter.setSize(c.width, 20);
        meter.setValue(c.value);
        EXPECT_NEAR(meter.getDotLeft(), c.dotLeft, 1e-3) << c.width << " at " << c.value;
        EXPECT_EQ(meter.isInTune(), c.inTune);
        const auto image = PyravinTest::paintToImage(meter);
        const auto dot = image.getPixelAt(static_cast<int>(c.dotLeft + 9.5f), 10);
        EXPECT_EQ(dot, c.inTune ? juce::Colours::limegreen : juce::Colours::red);
    }

    VectorSimpleTunerMeterV2 meter(juce::Colours::red, 400, {});
    meter.setSize(300, 20);
    meter.setVisible(true);
    auto* recorder = new PyravinTest::RepaintRecorder();
    meter.setCachedComponentImage(recorder);
    recorder->areas.clear();
    meter.setValue(0.5f);
    meter.setValue(0.5012f);
    // The one recorded repaint comes from 0.5, since 0.5012 falls on the same step and setting
    // this background adds none.
    meter.setBackgroundColour(juce::Colours::transparentBlack);
    EXPECT_EQ(recorder->areas.size(), 1) << "only a change of step repaints";
}
