/*
 * Tests how a helper places and scales child components when their window departs from a reference
 * size. The helper remembers a child's size, and later placement calls work from that size and the
 * current window, so they have to be repeated after each resize. The first test compares the
 * results at three window sizes, and the second covers children and helpers that are destroyed in
 * either order.
 */
#include "pyravin_gui_basics/layout/ComponentResizeHelper.h"
#include "GuiTestEnvironment.h"

#include <gtest/gtest.h>

using Pyravin::juce_ext::ComponentResizeHelper;

TEST(ComponentResizeHelper, PlacesChildrenAtThreeWindowSizes)
{
    struct Case
    {
        int width;
        int height;
        juce::Rectangle<int> view;    // setPosition (0, 0), remembered 1600 x 790
        juce::Rectangle<int> shifted; // setPosition (101, 0), remembered 36 x 36
        juce::Rectangle<int> centred; // setCenter (36, 54), remembered 36 x 36
        juce::Rectangle<int> middle;  // centerInParent (0, 0), remembered 36 x 36
        float labelFont;              // resizeLabelFont (16)
    };
    // At 1200 x 675 the scale is 0.75 and fractions are dropped for sizes and positions: 790 gives
    // 592 and 101 gives 75. At 2000 x 900 the ratios are 1.25 across and 1 down. Sizes and the
    // font take the smaller, so 36 stays 36. The x of setPosition follows the width, 101 to 126,
    // while setCenter and centerInParent keep to the smaller ratio, giving 36 - 18 = 18 and 800 -
    // 18 = 782.
    const Case cases[] = {
        {1600, 900, {0, 0, 1600, 790}, {101, 0, 36, 36}, {18, 36, 36, 36}, {782, 432, 36, 36}, 16.0f},
        {1200, 675, {0, 0, 1200, 592}, {75, 0, 27, 27}, {14, 27, 27, 27}, {587, 325, 27, 27}, 12.0f},
        {2000, 900, {0, 0, 1600, 790}, {126, 0, 36, 36}, {18, 36, 36, 36}, {782, 432, 36, 36}, 16.0f},
    };
    for (const auto& c : cases)
    {
        juce::Component editor;
        editor.setSize(1600, 900);
        juce::Component view, shifted, centred, middle;
        juce::Label label;
        for (auto* child : {&view, &shifted, &centred, &middle})
            editor.addAndMakeVisible(child);
        // The children get their sizes before associateComponent, because that call remembers the
        // size they have at that moment.
        view.setSize(1600, 790);
        for (auto* child : {&shifted, &centred, &middle})
            child->setSize(36, 36);
        ComponentResizeHelper helper(&editor, 1600, 900);
        for (auto* child : {&view, &shifted, &centred, &middle})
            helper.associateComponent(*child);

        editor.setSize(c.width, c.height);
        centred.setSize(50, 50); // later sizes are not remembered
        helper.setPosition(view, 0, 0);
        helper.setPosition(shifted, 101, 0);
        helper.setCenter(centred, 36, 54);
        helper.centerInParent(middle, 0, 0);
        helper.resizeLabelFont(label, 16.0f);
        EXPECT_EQ(view.getBounds(), c.view) << c.width << " x " << c.height;
        EXPECT_EQ(shifted.getBounds(), c.shifted);
        EXPECT_EQ(centred.getBounds(), c.centred);
        EXPECT_EQ(middle.getBounds(), c.middle);
        EXPECT_EQ(label.getFont().getHeight(), c.labelFont);
    }
}

TEST(ComponentResizeHelper, ForgetsDeletedChildrenAndDetachesFromLiveOnes)
{
    juce::Component editor;
    editor.setSize(533, 533);
    // The helper and one child are held by pointers so that each can be destroyed while the others
    // still live.
    auto helper = std::make_unique<ComponentResizeHelper>(&editor, 533, 533);
    auto doomed = std::make_unique<juce::Component>();
    juce::Component survivor, neverPlaced;
    for (auto* child : {doomed.get(), &survivor, &neverPlaced})
        editor.addAndMakeVisible(child);
    // This child is never associated explicitly: its first setCenter call remembers it, here at 0
    // x 0.
    survivor.setSize(0, 0);
    helper->setCenter(survivor, 10, 10);
    helper->setCenter(*doomed, 10, 10);
    neverPlaced.setSize(8, 8);
    helper->setCenterPreservingSize(neverPlaced, 100, 100);
    EXPECT_FALSE(helper->isRemembered(neverPlaced));
    // The size of 8 is kept and half of it is taken from the centre: 100 - 4 = 96.
    EXPECT_EQ(neverPlaced.getBounds(), juce::Rectangle<int>(96, 96, 8, 8));
    helper->centerInParent(neverPlaced, 0, 0);
    EXPECT_EQ(neverPlaced.getBounds().getCentre(), juce::Point<int>(266, 266));

    const void* address = doomed.get();
    // The helper remembers this child from setCenter. Its entry must go when the child is deleted,
    // or a new component at the same address would take over the old size.
    doomed.reset();
    EXPECT_FALSE(helper->isRemembered(*static_cast<const juce::Component*>(address)));
    editor.setSize(1066, 1066);
    helper->setCenter(survivor, 10, 10);
    EXPECT_EQ(survivor.getWidth(), 0) << "a child remembered at 0 x 0 stays 0 x 0";
    helper.reset();
    survivor.setSize(5, 5); // no listener points at the destroyed helper any more
    SUCCEED();
}
