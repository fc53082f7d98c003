// Where the window goes on the screens present: the rule alone, without a display.

#include "standalone/WindowPlacement.h"

#include <gtest/gtest.h>

using Rect = juce::Rectangle<int>;

TEST(WindowPlacementFaults, TheWindowLandsOnAPresentDisplay)
{
    const juce::Array<Rect> one{Rect(0, 0, 1920, 1080)};
    const juce::Array<Rect> two{Rect(0, 0, 1920, 1080), Rect(1920, 0, 1920, 1080)};
    struct Case
    {
        const char* what;
        Rect window;
        juce::Array<Rect> areas;
        juce::Point<int> expected;
    };
    // On one screen a 1200 x 705 window can start at most at x = 1920 - 1200 = 720 and y = 1080 -
    // 705 = 375, so (5000, 100) becomes (720, 100). With two displays, the one holding more of the
    // window wins: at x = 1500 it has 420 columns on the first and 780 on the second, so it moves
    // to 1920. A window larger than the screen goes to the top left corner.
    const Case cases[] = {
        {"a stored x of 5000", {5000, 100, 1200, 705}, one, {720, 100}},
        {"a position on a monitor since unplugged", {2500, 300, 1200, 705}, one, {720, 300}},
        {"far above and left of every screen", {-4000, -3000, 1200, 705}, one, {0, 0}},
        {"the resize step from 1200 x 705 at (360, 188)", {360, 188, 1600, 930}, one, {320, 150}},
        {"already inside", {360, 188, 1200, 705}, one, {360, 188}},
        {"partly left of the screen", {-100, 40, 1200, 705}, one, {0, 40}},
        {"larger than the screen: its corner stays in reach", {300, 200, 2000, 1200}, one, {0, 0}},
        {"running off the second display", {3000, 500, 1200, 705}, two, {2640, 375}},
        {"across both displays, mostly on the first", {1000, 100, 1200, 705}, two, {720, 100}},
        {"across both displays, mostly on the second", {1500, 100, 1200, 705}, two, {1920, 100}},
        {"no display known", {5000, 100, 1200, 705}, {}, {5000, 100}},
    };
    for (const Case& c : cases)
    {
        const Rect placed = WindowPlacement::keepOnDisplays(c.window, c.areas);
        EXPECT_EQ(placed.getPosition(), c.expected) << c.what;
        // The size must come back unchanged even when it exceeds the display; only the position
        // may give way.
        EXPECT_EQ(placed.getWidth(), c.window.getWidth()) << c.what;
        EXPECT_EQ(placed.getHeight(), c.window.getHeight()) << c.what;
    }
}
