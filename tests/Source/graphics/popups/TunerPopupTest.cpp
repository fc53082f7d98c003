#include "TunerPopupsFixture.h"
#include "graphics/popups/TunerComponent.h"

using Session = KavaroAudioApplication::Metadata::Session;
using TunerPopupsTest::centreOf;
using TunerPopupsTest::roundHalfEven;
using ViewsTest::Application;

namespace
{
constexpr int muteParameter = KavaroAudioApplication::Tuner::muteParameter;

/** Plays the tone with the tuner running and lets the popup's meter settle on it. */
void tuneTo(Application& app, TunerComponent& popup, double hz)
{
    app.application().getTuner().setParameterValue(KavaroAudioApplication::Tuner::statusParameter, 1.0f);
    TunerPopupsTest::playSine(*app.processor, hz, 0.5);
    for (int i = 0; i < 200; ++i)
        popup.idle(true);
}
} // namespace

// Every control at its reference centre, scaled with the popup's height; the note and reference texts keep
// their font heights while the captions scale.
TEST(TunerPopup, LayoutAtReferenceAndScaledSizes)
{
    Application app;
    TunerComponent popup(app.application());
    EXPECT_EQ(popup.getName(), "TunerView");
    EXPECT_EQ(popup.getWidth(), 1000);
    EXPECT_EQ(popup.getHeight(), 331);
    struct Place
    {
        juce::Component* control;
        int x, y, width, height;
    } places[] = {{&popup.titleLabel, 500, 24, 798, 32},      {&popup.closeButton, 976, 24, 28, 28},
                  {&popup.plusFiftyLabel, 900, 158, 80, 16},  {&popup.minusFiftyLabel, 100, 158, 80, 16},
                  {&popup.noteLabel, 500, 248, 160, 104},     {&popup.tunerMeter, 500, 121, 880, 45},
                  {&popup.muteButton, 120, 244, 56, 56},      {&popup.referenceEditor, 882, 244, 120, 60},
                  {&popup.muteLabel, 120, 304, 120, 16},      {&popup.sensitivityLabel, 306, 304, 120, 16},
                  {&popup.referenceLabel, 882, 304, 120, 16}, {&popup.sensitivityKnob, 306, 244, 0, 0}};
    // The reference size, and the default window scale 0.75 (the owner sizes the popup to 750 x 248).
    for (const auto& [width, height] : {std::pair{1000, 331}, std::pair{750, 248}})
    {
        SCOPED_TRACE(height);
        popup.setSize(width, height);
        const double r = height / 331.0;
        for (const auto& p : places)
        {
            EXPECT_NEAR(centreOf(*p.control).x, p.x * r, 1.0) << p.x << "," << p.y;
            EXPECT_NEAR(centreOf(*p.control).y, p.y * r, 1.0) << p.x << "," << p.y;
            if (p.width > 0)
            {
                EXPECT_EQ(p.control->getWidth(), roundHalfEven(p.width * r)) << p.x << "," << p.y;
                EXPECT_EQ(p.control->getHeight(), roundHalfEven(p.height * r)) << p.x << "," << p.y;
            }
        }
        // The knob is one film-strip frame drawn at two thirds.
        EXPECT_NEAR(popup.sensitivityKnob.getBoundsInParent().getWidth(), 128 * 0.666 * r, 1.5);
        EXPECT_FLOAT_EQ(popup.titleLabel.getFont().getHeight(), static_cast<float>(24 * r));
        EXPECT_FLOAT_EQ(popup.muteLabel.getFont().getHeight(), static_cast<float>(20 * r));
        EXPECT_FLOAT_EQ(popup.noteLabel.getFont().getHeight(), 40.0f);
        EXPECT_FLOAT_EQ(popup.referenceEditor.getFont().getHeight(), 28.0f);
    }

    // At half size the reference digits shrink to fit their field rather than being cut off.
    popup.setSize(500, 166);
    const juce::Font font = popup.referenceEditor.getFont();
    EXPECT_LT(font.getHeight(), 28.0f);
    EXPECT_LE(font.getStringWidthFloat("888"),
              popup.referenceEditor.getWidth() - 2 * popup.referenceEditor.getLeftIndent());
    EXPECT_LE(font.getHeight(), popup.referenceEditor.getHeight() - 2 * popup.referenceEditor.getTopIndent());
}

// Before any audio the tuner knows no frequency: no note, the ball at the left end. A tone on the note puts the
// ball in the ring in the in-tune colour; 25 cents sharp puts it three quarters along in the meter colour.
TEST(TunerPopup, BallInTuneAndOutOfTune)
{
    Application app;
    TunerComponent popup(app.application());
    popup.idle(true);
    EXPECT_EQ(popup.noteLabel.getText(), "");
    EXPECT_FLOAT_EQ(popup.tunerMeter.getValue(), 0.0f);

    struct Case
    {
        double hz;
        const char* note;
        float position;
        juce::Colour ball;
    } cases[] = {{440.0, "A", 0.5f, juce::Colours::limegreen},
                 {440.0 * std::pow(2.0, 25.0 / 1200.0), "A", 0.75f, juce::Colour(149, 149, 149)},
                 {82.41, "E", 0.5f, juce::Colours::limegreen},
                 {196.0 * std::pow(2.0, -30.0 / 1200.0), "G", 0.2f, juce::Colour(149, 149, 149)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hz);
        tuneTo(app, popup, c.hz);
        EXPECT_EQ(popup.noteLabel.getText(), c.note);
        EXPECT_NEAR(popup.tunerMeter.getValue(), c.position, 0.01f);
        const juce::Image image = PyravinTest::paintToImage(popup);
        const auto meter = popup.tunerMeter.getBoundsInParent();
        const int x = meter.getX() + roundHalfEven(meter.getWidth() * popup.tunerMeter.getValue());
        const int y = meter.getCentreY();
        const juce::Colour pixel = image.getPixelAt(x, y);
        EXPECT_NEAR(pixel.getRed(), c.ball.getRed(), 2) << pixel.toDisplayString(false);
        EXPECT_NEAR(pixel.getGreen(), c.ball.getGreen(), 2) << pixel.toDisplayString(false);
        EXPECT_NEAR(pixel.getBlue(), c.ball.getBlue(), 2) << pixel.toDisplayString(false);
        // The centre of the meter shows the art behind the ring, not a ball, when out of tune.
        const juce::Colour middle = image.getPixelAt(meter.getCentreX(), y);
        EXPECT_EQ(middle == pixel, c.position == 0.5f) << middle.toDisplayString(false);
    }
}

// Return in the reference field: a number is limited to 200 to 600 Hz; any other text leaves the reference
// as it was. The field shows the whole hertz either way.
TEST(TunerPopup, ReferenceEntries)
{
    Application app;
    TunerComponent popup(app.application());
    auto& tuner = app.application().getTuner();
    EXPECT_EQ(popup.referenceEditor.getText(), "440");
    struct Case
    {
        const char* typed;
        double expectedHz; // 0: unchanged
        const char* shown;
    } cases[] = {
        {"440", 440.0, "440"},   {"1000", 600.0, "600"}, {"100", 200.0, "200"},  {"-5", 200.0, "200"},
        {"441.7", 441.7, "441"}, {" 445", 445.0, "445"}, {"600", 600.0, "600"},  {"199.99", 200.0, "200"},
        {"", 0.0, "432"},        {"abc", 0.0, "432"},    {"440 Hz", 0.0, "432"}, {"450 ", 0.0, "432"},
        {"4,5", 0.0, "432"},     {"1e999", 0.0, "432"},  {"nan", 0.0, "432"},    {"inf", 0.0, "432"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        tuner.setCalibrationFrequency(432.0);
        popup.referenceEditor.setText(c.typed, false);
        EXPECT_TRUE(popup.referenceEditor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
        PyravinTest::dispatchPendingMessages();
        EXPECT_NEAR(tuner.getCalibrationFrequency(), c.expectedHz > 0.0 ? c.expectedHz : 432.0, 1e-3);
        EXPECT_EQ(popup.referenceEditor.getText(), c.shown);
    }
}

// The mute button drives the tuner's "Mute"; closing the popup (close button or the owner's toggle) or
// destroying it switches it off, and the next showing shows the button off.
TEST(TunerPopup, MuteIsClearedOnHidingAndOnDestruction)
{
    Application app;
    auto& tuner = app.application().getTuner();
    {
        TunerPopupsTest::FooterWindow f(app);
        auto& popup = f.footer.tuner;
        EXPECT_TRUE(popup.closeButton.isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::escapeKey)));
        EXPECT_EQ(popup.closeButton.getTitle(), "Close window");
        EXPECT_EQ(popup.muteButton.getTitle(), "Mute Audio Output");

        const std::function<void()> closers[] = {[&] { popup.closeButton.triggerClick(); },
                                                 [&] { f.footer.changeTunerVisibility(); },
                                                 [&] { f.footer.buttonClicked(&f.footer.tunerButton); }};
        for (const auto& close : closers)
        {
            f.footer.changeTunerVisibility();
            ASSERT_TRUE(popup.isShowing());
            EXPECT_TRUE(popup.isCurrentlyModal());
            popup.muteButton.triggerClick();
            PyravinTest::dispatchPendingMessages();
            EXPECT_TRUE(popup.muteButton.getToggleState());
            EXPECT_GE(tuner.getParameterValue(muteParameter), 0.5f);
            f.footer.idle(true);
            EXPECT_GE(tuner.getParameterValue(muteParameter), 0.5f) << "the idle step keeps it";

            close();
            PyravinTest::dispatchPendingMessages();
            EXPECT_FALSE(popup.isVisible());
            EXPECT_FLOAT_EQ(tuner.getParameterValue(muteParameter), 0.0f);
            f.footer.changeTunerVisibility();
            f.footer.idle(true);
            EXPECT_FALSE(popup.muteButton.getToggleState());
            f.footer.changeTunerVisibility();
        }

        f.footer.changeTunerVisibility();
        popup.muteButton.triggerClick();
        PyravinTest::dispatchPendingMessages();
        ASSERT_GE(tuner.getParameterValue(muteParameter), 0.5f);
    }
    EXPECT_FLOAT_EQ(tuner.getParameterValue(muteParameter), 0.0f) << "destroyed while shown and muted";

    auto popup = std::make_unique<TunerComponent>(app.application());
    tuner.setParameterValue(muteParameter, 1.0f);
    popup.reset();
    EXPECT_FLOAT_EQ(tuner.getParameterValue(muteParameter), 0.0f) << "destroyed while hidden";
}

// The knob is "TunerSensitivity", shown as 50 to 150 %; a value stored elsewhere reaches the knob on the
// idle step.
TEST(TunerPopup, SensitivityKnob)
{
    Application app;
    auto& application = app.application();
    application.setSessionMetadataValue(Session::TunerSensitivity, Pyravin::Variant(0.25));
    TunerComponent popup(application);
    EXPECT_DOUBLE_EQ(popup.sensitivityKnob.getValue(), 0.25);

    struct Case
    {
        double value;
        const char* text;
    } cases[] = {{0.0, "50 %"}, {0.5, "100 %"}, {1.0, "150 %"}, {0.123, "62 %"}};
    for (const auto& c : cases)
    {
        popup.sensitivityKnob.setValue(c.value, juce::sendNotificationSync);
        EXPECT_EQ(popup.sensitivityValueLabel.getText(), c.text);
        EXPECT_DOUBLE_EQ(application.getSessionMetadataValue(Session::TunerSensitivity).doubleValue(),
                         c.value);
    }

    popup.sensitivityKnob.setValue(0.9, juce::sendNotificationSync);
    popup.sensitivityKnob.mouseDoubleClick(PyravinTest::mouseEventOn(
        popup.sensitivityKnob, {10.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier, 2));
    PyravinTest::dispatchPendingMessages();
    EXPECT_DOUBLE_EQ(application.getSessionMetadataValue(Session::TunerSensitivity).doubleValue(), 0.5);
    EXPECT_EQ(popup.sensitivityValueLabel.getText(), "100 %");

    application.setSessionMetadataValue(Session::TunerSensitivity, Pyravin::Variant(0.8));
    popup.idle(true);
    PyravinTest::dispatchPendingMessages();
    // The knob takes the stored number as a 32-bit float and writes that back.
    EXPECT_NEAR(popup.sensitivityKnob.getValue(), 0.8, 1e-7);
    EXPECT_NEAR(application.getSessionMetadataValue(Session::TunerSensitivity).doubleValue(), 0.8, 1e-7);
    EXPECT_NEAR(application.getTuner().getParameterValue(KavaroAudioApplication::Tuner::sensitivityParameter),
                0.8f, 1e-6f);
}
