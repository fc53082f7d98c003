/*
 * Checks the small tuner display first alone, then inside the footer that owns it. The first test
 * resizes a bare component and compares its meter and note label with fixed rectangles. The second
 * switches the display on through a session value, feeds a tone through the audio processor, and
 * calls the footer's idle step so the display picks up the result. It then clicks through the
 * display and follows its visibility as the full tuner opens and closes.
 */
#include "TunerPopupsFixture.h"
#include "graphics/popups/TunerMiniComponent.h"

using Session = KavaroAudioApplication::Metadata::Session;
using TunerPopupsTest::centreOf;
using TunerPopupsTest::roundHalfEven;
using ViewsTest::Application;

TEST(TunerMini, LayoutAtReferenceAndScaledSizes)
{
    Application app;
    TunerMiniComponent mini(app.application());
    EXPECT_EQ(mini.getName(), "TunerMiniView");
    EXPECT_FALSE(mini.isCurrentlyModal());
    struct Case
    {
        // Height comes before width here, the reverse of the order setSize takes.
        int height, width;
        juce::Rectangle<int> meter, note;
        float fontHeight;
    } cases[] = {{92, 64, {4, 3, 57, 12}, {10, 24, 44, 44}, 34.0f},
                 {69, 48, {3, 2, 43, 9}, {7, 18, 33, 33}, 25.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.height);
        mini.setSize(c.width, c.height);
        // Centres may be a pixel off because positions and sizes are rounded to whole pixels; the
        // sizes checked below must match exactly.
        EXPECT_NEAR(centreOf(mini.tunerMeter).x, c.meter.toFloat().getCentreX(), 1.0);
        EXPECT_NEAR(centreOf(mini.tunerMeter).y, c.meter.toFloat().getCentreY(), 1.0);
        EXPECT_EQ(mini.tunerMeter.getWidth(), c.meter.getWidth());
        EXPECT_EQ(mini.tunerMeter.getHeight(), c.meter.getHeight());
        EXPECT_NEAR(centreOf(mini.noteLabel).x, c.note.toFloat().getCentreX(), 1.0);
        EXPECT_NEAR(centreOf(mini.noteLabel).y, c.note.toFloat().getCentreY(), 1.0);
        EXPECT_EQ(mini.noteLabel.getWidth(), c.note.getWidth());
        EXPECT_FLOAT_EQ(mini.noteLabel.getFont().getHeight(), c.fontHeight);
    }
}

// In the footer at the default window scale: 48 x 69 on the tuner button; it shows the note and the ball of
// what is played, takes no click and never becomes modal.
TEST(TunerMini, ShowsTheNoteAndLetsClicksThroughToTheTunerButton)
{
    Application app;
    TunerPopupsTest::FooterWindow f(app, 1200, 675);
    auto& footer = f.footer;
    auto& mini = footer.tunerMini;
    app.application().setSessionMetadataValue(Session::TunerMiniVisibility, Pyravin::Variant(true));
    footer.idle(true);
    footer.idle(true);
    ASSERT_TRUE(mini.isShowing());
    // A window 675 high is 0.75 of the 900 reference, so 64 x 92 becomes 48 x 69.
    EXPECT_EQ(mini.getWidth(), 48);
    EXPECT_EQ(mini.getHeight(), 69);
    EXPECT_FALSE(mini.isCurrentlyModal());
    EXPECT_EQ(mini.noteLabel.getText(), "") << "nothing heard yet";
    EXPECT_FLOAT_EQ(mini.tunerMeter.getValue(), 0.0f);

    // The tone is 20 cents above E. The meter spans 100 cents with the note at 0.5, so the ball
    // belongs at 0.5 + 20 / 100 = 0.7.
    TunerPopupsTest::playSine(*app.processor, 329.63 * std::pow(2.0, 20.0 / 1200.0), 0.5);
    // The meter approaches its reading over repeated idle steps, so it needs many of them before
    // its value is compared.
    for (int i = 0; i < 200; ++i)
        footer.idle(true);
    EXPECT_EQ(mini.noteLabel.getText(), "E");
    EXPECT_NEAR(mini.tunerMeter.getValue(), 0.7f, 0.011f);
    EXPECT_FALSE(mini.tunerMeter.isInTune());

    // A real click through the window's peer, at the mini tuner's centre, lands on the tuner button.
    const auto centre = mini.getBounds().getCentre();
    EXPECT_EQ(footer.getComponentAt(centre), &footer.tunerButton);
    auto* peer = f.window.getPeer();
    ASSERT_NE(peer, nullptr);
    // The peer takes positions relative to its window, so the footer's point is converted first.
    const auto at = f.window.getLocalPoint(&footer, centre).toFloat();
    const auto now = juce::Time::currentTimeMillis();
    // The peer gets button states rather than clicks: a move with no button, a press 10 ms later,
    // then a release, which is the same position with the button gone from the modifiers.
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                           juce::MouseInputSource::defaultPressure, 0.0f, now);
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                           juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                           juce::MouseInputSource::defaultPressure, 0.0f, now + 10);
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                           juce::MouseInputSource::defaultPressure, 0.0f, now + 60);
    PyravinTest::dispatchPendingMessages();
    EXPECT_TRUE(footer.tuner.isShowing()) << "the tuner button opened the tuner";
    footer.idle(true);
    EXPECT_FALSE(mini.isVisible()) << "the popup hides the mini tuner";
    // This call is a toggle: with the tuner open it closes it, and the next idle step brings the
    // mini tuner back because the session value is still true.
    footer.changeTunerVisibility();
    footer.idle(true);
    EXPECT_TRUE(mini.isVisible());
}
