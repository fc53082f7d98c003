// Pictures of the main window with the tuner, the mini tuner and the input level listener open, at both ends
// of the window's size range (window-<popup>-<width>x<height>.png beside the test program), for a look by
// eye; a few pixels are checked.

#include "KavaroWindowFixture.h"
#include "TunerPopupsFixture.h"
#include "window/WindowTestAccess.h"

using Session = KavaroAudioApplication::Metadata::Session;

namespace
{
class TunerPopupsScreenshot : public PyravinTest::KavaroWindowFixture
{
protected:
    FooterComponent& footer()
    {
        return dynamic_cast<FooterComponent&>(KavaroAudioApplicationEditorAccess::footer(*window));
    }

    juce::Image snapshot(const juce::String& name)
    {
        const juce::Image image = PyravinTest::paintToImage(*window);
        const juce::File file = juce::File(PYRAVIN_TEST_BINARY_DIR)
                                    .getChildFile("window-" + name + "-" + juce::String(image.getWidth()) +
                                                  "x" + juce::String(image.getHeight()) + ".png");
        file.deleteFile();
        juce::FileOutputStream stream(file);
        EXPECT_TRUE(stream.openedOk());
        juce::PNGImageFormat().writeImageToStream(image, stream);
        return image;
    }
};

/** The window picture's pixel at a point of the popup (in the popup's coordinates). */
juce::Colour pixelOf(const juce::Image& image, juce::Component& popup, juce::Point<int> local,
                     juce::Component& window)
{
    const auto p = window.getLocalPoint(&popup, local);
    return image.getPixelAt(p.x, p.y);
}
} // namespace

TEST_F(TunerPopupsScreenshot, EachPopupOverTheWindowAtBothSizes)
{
    start(true, 1.0);
    auto& f = footer();
    // A tone a little sharp of A#, so the tuners show a sharp's name and a ball off the centre.
    f.changeTunerVisibility();
    tick();
    TunerPopupsTest::playSine(*filter, 440.0 * std::pow(2.0, 112.0 / 1200.0), 0.5);
    for (int i = 0; i < 200; ++i)
        tick();
    f.changeTunerVisibility();
    tick();

    for (const int height : {900, 450})
    {
        SCOPED_TRACE(height);
        window->setSize(height * 16 / 9, height);
        tick();

        f.buttonClicked(&f.tunerButton);
        tick();
        ASSERT_TRUE(f.tuner.isShowing());
        // Muted (as by a click, without the click's brief pressed look): the idle step shows it.
        application().getTuner().setParameterValue(KavaroAudioApplication::Tuner::muteParameter, 1.0f);
        tick();
        EXPECT_TRUE(f.tuner.muteButton.getToggleState());
        auto image = snapshot("tuner");
        // The mute button lit: its icon red on the dark panel.
        bool red = false;
        const auto mute = f.tuner.muteButton.getBounds();
        for (int x = mute.getX(); x < mute.getRight(); ++x)
            for (int y = mute.getY(); y < mute.getBottom(); ++y)
                if (const auto c = pixelOf(image, f.tuner, {x, y}, *window);
                    c.getRed() > 180 && c.getGreen() < 100)
                    red = true;
        EXPECT_TRUE(red);
        EXPECT_EQ(f.tuner.getHeight(), juce::roundToInt(331.0 * height / 900.0));
        EXPECT_EQ(f.tuner.noteLabel.getText(), "A#");
        // The dimmed window around the popup, the popup's own art inside it.
        const auto corner = image.getPixelAt(4, 4);
        EXPECT_LT(corner.getBrightness(), 0.2f);
        EXPECT_EQ(
            pixelOf(image, f.tuner, {f.tuner.getWidth() / 2, f.tuner.getHeight() / 2}, *window).getAlpha(),
            255);
        f.buttonClicked(&f.tunerButton);
        tick();

        f.buttonClicked(&f.inputLevelListenerButton);
        tick();
        ASSERT_TRUE(f.inputLevelListener.isShowing());
        image = snapshot("input-level");
        // The popup's background is the theme's white.
        const auto inside =
            pixelOf(image, f.inputLevelListener,
                    {f.inputLevelListener.getWidth() / 2, f.inputLevelListener.getHeight() - 6}, *window);
        EXPECT_GT(inside.getBrightness(), 0.9f) << inside.toDisplayString(false);
        f.inputLevelListener.closeButton.triggerClick();
        PyravinTest::dispatchPendingMessages();
        tick();
        ASSERT_FALSE(f.inputLevelListener.isVisible());

        application().setSessionMetadataValue(Session::TunerMiniVisibility, Pyravin::Variant(true));
        tick(3);
        ASSERT_TRUE(f.tunerMini.isShowing());
        image = snapshot("mini-tuner");
        EXPECT_EQ(f.tunerMini.noteLabel.getText(), "A#");
        const auto note = pixelOf(image, f.tunerMini,
                                  {f.tunerMini.noteLabel.getX() + 1, f.tunerMini.getHeight() / 2}, *window);
        EXPECT_GT(note.getBrightness(), 0.9f) << "the note's white field";
        application().setSessionMetadataValue(Session::TunerMiniVisibility, Pyravin::Variant(false));
        tick();
    }
}
