// Pictures of the whole window at both ends of its size range, written beside the test program
// (window-1600x900.png, window-800x450.png) for a look by eye, with a few pixels checked.

#include "KavaroWindowFixture.h"
#include "window/WindowTestAccess.h"

#include <gtest/gtest.h>

namespace
{
using Access = KavaroAudioApplicationEditorAccess;

class WindowSnapshot : public PyravinTest::KavaroWindowFixture
{
};
} // namespace

TEST_F(WindowSnapshot, BothSizesArePaintedWithTheGeneratedArt)
{
    start(true, 1.0);
    for (const int height : {900, 450})
    {
        window->setSize(height * 16 / 9, height);
        tick();
        const juce::Image image = PyravinTest::paintToImage(*window);
        const juce::File file = juce::File(PYRAVIN_TEST_BINARY_DIR)
                                    .getChildFile("window-" + juce::String(image.getWidth()) + "x" +
                                                  juce::String(image.getHeight()) + ".png");
        file.deleteFile();
        juce::FileOutputStream stream(file);
        ASSERT_TRUE(stream.openedOk());
        juce::PNGImageFormat().writeImageToStream(image, stream);

        // The background covers the window: no transparent pixel in its corners or centre.
        for (const auto point : {juce::Point<int>(2, image.getHeight() - 2),
                                 juce::Point<int>(image.getWidth() / 2, image.getHeight() / 2),
                                 juce::Point<int>(image.getWidth() - 2, 2)})
            EXPECT_EQ(image.getPixelAt(point.x, point.y).getAlpha(), 255) << point.toString();
        // The logo is drawn at the top left.
        const auto logo = Access::logo(*window).getBounds();
        bool logoDrawn = false;
        const juce::Colour background = image.getPixelAt(logo.getRight() + 40, 4);
        for (int x = logo.getX(); x < logo.getRight() && !logoDrawn; x += 2)
            for (int y = logo.getY(); y < logo.getBottom() && !logoDrawn; y += 2)
                logoDrawn = image.getPixelAt(x, y) != background;
        EXPECT_TRUE(logoDrawn);
    }
}
