#include "ScaledLength.h"
#include "ScriptedDialogs.h"
#include "ViewsFixture.h"
#include "graphics/views/FooterComponent.h"

#include <cmath>

using Session = KavaroAudioApplication::Metadata::Session;
using ViewsTest::Application;

namespace
{
using Footer = ViewsTest::FooterWindow;

using PyravinTest::roundHalfEven;
} // namespace

// Knobs, buttons, captions and meters at their centres, at every size.
TEST(Footer, LayoutAtReferenceAndScaledSizes)
{
    Application app;
    Footer f(app);
    auto& footer = f.footer;
    struct Place
    {
        juce::Component* control;
        int x, y;
    } places[] = {{&footer.inputLevelListenerButton, 210, 808},
                  {&footer.inputKnob, 160, 830},
                  {&footer.inputCaption, 160, 880},
                  {&footer.gateKnob, 320, 830},
                  {&footer.gateCaption, 320, 880},
                  {&footer.tunerButton, 480, 830},
                  {&footer.tunerCaption, 480, 880},
                  {&footer.stompsButton, 640, 830},
                  {&footer.stompsCaption, 640, 880},
                  {&footer.ampButton, 800, 830},
                  {&footer.ampCaption, 800, 880},
                  {&footer.cabButton, 960, 830},
                  {&footer.cabCaption, 960, 880},
                  {&footer.effectsButton, 1120, 830},
                  {&footer.effectsCaption, 1120, 880},
                  {&footer.midiSettingsButton, 1280, 830},
                  {&footer.midiCaption, 1280, 880},
                  {&footer.outputKnob, 1440, 830},
                  {&footer.outputCaption, 1440, 880},
                  {&footer.inputMeterLeft, 40, 830},
                  {&footer.inputMeterRight, 51, 830},
                  {&footer.outputMeterLeft, 1549, 830},
                  {&footer.outputMeterRight, 1560, 830},
                  {&footer.tunerMini, 480, 830},
                  {&footer.tuner, 800, 450}};
    for (const int height : {900, 675, 450})
    {
        SCOPED_TRACE(height);
        footer.setSize(height * 16 / 9, height);
        const double r = height / 900.0;
        for (const auto& p : places)
        {
            const auto centre = p.control->getBoundsInParent().toFloat().getCentre();
            EXPECT_NEAR(centre.x, roundHalfEven(p.x * r), 1.0) << p.x << "," << p.y;
            EXPECT_NEAR(centre.y, roundHalfEven(p.y * r), 1.0) << p.x << "," << p.y;
        }
        EXPECT_EQ(footer.inputMeterLeft.getHeight(), roundHalfEven(112 * r));
        EXPECT_EQ(footer.inputCaption.getWidth(), roundHalfEven(120 * r));
        EXPECT_FLOAT_EQ(footer.cabCaption.getFont().getHeight(), static_cast<float>(16 * r));
        EXPECT_NEAR(footer.gateValueLabel.getBounds().getCentreY(), roundHalfEven(766 * r), 1);
    }
}

// The value labels' texts through the knobs' mappers.
TEST(Footer, ValueLabelTexts)
{
    Application app;
    Footer f(app);
    struct Case
    {
        FilmStripKnob* knob;
        KnobListeningValueLabel* label;
        double value;
        const char* text;
    } cases[] = {{&f.footer.inputKnob, &f.footer.inputValueLabel, 0.0, "-12.0 dB"},
                 {&f.footer.inputKnob, &f.footer.inputValueLabel, 0.5, "0.0 dB"},
                 {&f.footer.inputKnob, &f.footer.inputValueLabel, 1.0, "12.0 dB"},
                 {&f.footer.outputKnob, &f.footer.outputValueLabel, 0.75, "12.0 dB"},
                 {&f.footer.gateKnob, &f.footer.gateValueLabel, 0.0, "OFF"},
                 {&f.footer.gateKnob, &f.footer.gateValueLabel, 0.5, "-46.0 dB"},
                 {&f.footer.gateKnob, &f.footer.gateValueLabel, 1.0, "0.0 dB"}};
    for (const auto& c : cases)
    {
        c.knob->setValue(c.value == 0.5 ? 0.4 : 0.5, juce::dontSendNotification);
        c.knob->setValue(c.value, juce::sendNotificationSync);
        c.label->synchronizeValue();
        EXPECT_EQ(c.label->getText(), c.text) << c.value;
    }
    // The input knob wrote "InputLevel"; an integer 1 stored shows the knob at its top.
    app.application().setSessionMetadataValue(Session::InputLevel, Pyravin::Variant(1));
    f.footer.idle(true);
    EXPECT_DOUBLE_EQ(f.footer.inputKnob.getValue(), 1.0);
}

// The meter curve: inputs full at a peak of 3, outputs at 1; low levels lifted.
TEST(Footer, MeterLevels)
{
    struct Case
    {
        float peak, fullScale, expected;
    } cases[] = {{0.1f, 1.0f, 0.5f}, {0.3f, 3.0f, 0.5f}, {1.0f, 1.0f, 1.0f}, {5.0f, 1.0f, 1.0f},
                 {3.0f, 3.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 0.9f}, {-1.0f, 1.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(FooterComponent::meterCurve(c.peak, c.fullScale), c.expected, 1e-6) << c.peak;

    // Through the application: a block at 0.15 is 0.3 after the input gain of 2 (0 dB "InputLevel"), so the
    // input meter stands at half height; the output follows whatever the chain made of it.
    Application app;
    Footer f(app);
    app.processor->prepareToPlay(48000.0, 256);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    for (int i = 0; i < 256; ++i)
        buffer.setSample(0, i, 0.15f), buffer.setSample(1, i, 0.15f);
    app.processor->processBlock(buffer, midi);
    f.footer.idle(true);
    EXPECT_NEAR(f.footer.inputMeterLeft.getValue(), 0.5, 1.0 / 48);
    EXPECT_NEAR(f.footer.outputMeterLeft.getValue(),
                std::round(FooterComponent::meterCurve(app.application().getMeterLevel(2), 1.0f) * 48) / 48,
                1e-6);
    app.processor->releaseResources();
}

// The first click on a section button shows its view; the next ones switch the section off and on.
TEST(Footer, SectionButtons)
{
    Application app;
    Footer f(app);
    auto& footer = f.footer;
    f.window.view = 1;
    app.set(1, 1.0f);
    footer.buttonClicked(&footer.stompsButton);
    EXPECT_EQ(f.window.view, 0);
    EXPECT_FLOAT_EQ(app.value(1), 1.0f);
    footer.buttonClicked(&footer.stompsButton);
    EXPECT_FLOAT_EQ(app.value(1), 0.0f);
    footer.idle(true);
    EXPECT_FLOAT_EQ(footer.stompsButton.getAlpha(), 0.4f);
    EXPECT_TRUE(footer.stompsButton.getToggleState());
    EXPECT_FALSE(footer.ampButton.getToggleState());
    footer.buttonClicked(&footer.stompsButton);
    EXPECT_FLOAT_EQ(app.value(1), 1.0f);

    struct Case
    {
        juce::Button* button;
        int view, parameter;
    } cases[] = {{&footer.ampButton, 1, 2}, {&footer.cabButton, 2, 3}, {&footer.effectsButton, 3, 4}};
    for (const auto& c : cases)
    {
        app.set(c.parameter, 0.5f);
        footer.buttonClicked(c.button);
        EXPECT_EQ(f.window.view, c.view);
        footer.idle(true);
        EXPECT_FLOAT_EQ(c.button->getAlpha(), 1.0f); // 0.5 counts as on
        footer.buttonClicked(c.button);
        EXPECT_FLOAT_EQ(app.value(c.parameter), 0.0f);
    }
}

// The tuner runs only while one of its views is on screen; the mini tuner follows the stored wish.
TEST(Footer, TunerStatusFollowsTheTunerViews)
{
    Application app;
    Footer f(app);
    auto& footer = f.footer;
    auto& tuner = app.application().getTuner();
    footer.idle(true);
    EXPECT_LT(tuner.getParameterValue(0), 0.5f);
    footer.buttonClicked(&footer.tunerButton);
    EXPECT_TRUE(footer.tuner.isShowing());
    footer.idle(true);
    EXPECT_GE(tuner.getParameterValue(0), 0.5f);
    EXPECT_TRUE(footer.tunerButton.getToggleState());
    footer.changeTunerVisibility();
    footer.idle(true);
    EXPECT_LT(tuner.getParameterValue(0), 0.5f);

    app.application().setSessionMetadataValue(Session::TunerMiniVisibility, Pyravin::Variant(true));
    footer.idle(true);
    EXPECT_TRUE(footer.tunerMini.isVisible());
    footer.idle(true); // the mini tuner is a tuner view too, from the tick after it appeared
    EXPECT_GE(tuner.getParameterValue(0), 0.5f);
    footer.changeTunerVisibility();
    footer.idle(true);
    EXPECT_FALSE(footer.tunerMini.isVisible());
    footer.changeTunerVisibility();
    footer.idle(true);
    EXPECT_TRUE(footer.tunerMini.isVisible());
    footer.toggleMiniTuner();
    EXPECT_FALSE(footer.tunerMini.isVisible());
    EXPECT_FALSE(app.application().getSessionMetadataValue(Session::TunerMiniVisibility).boolValue());
}

// "MIDI Learn - Global" on the output knob arms the learn and the alert shows; a CC completes the binding,
// the alert closes and the MIDI settings tables reload.
TEST(Footer, MidiLearnOnTheOutputKnob)
{
    Application app;
    Footer f(app);
    auto& footer = f.footer;
    PyravinTest::ScriptedDialogs dialogs;
    dialogs.menuPicks = {"MIDI Learn - Global"};
    footer.outputKnob.showConfigurationPopup();
    auto* handler = app.application().getMidiLearnHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_TRUE(handler->isLearning());
    footer.idle(true);
    EXPECT_TRUE(footer.midiLearnAlert.isCurrentlyModal(true));

    app.processor->prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 20, 100), 0);
    app.processor->processBlock(buffer, midi);
    app.application().dispatchHandOvers(); // the learn completes on the message thread
    PyravinTest::dispatchPendingMessages();
    EXPECT_FALSE(handler->isLearning());
    footer.idle(true);
    PyravinTest::dispatchPendingMessages();
    EXPECT_FALSE(footer.midiLearnAlert.isCurrentlyModal(false));
    EXPECT_FALSE(footer.midiLearnAlert.isVisible());
    ASSERT_EQ(footer.midiSettings.globalTable.getNumRows(), 1) << "the tables reloaded";
    EXPECT_EQ(footer.midiSettings.globalTable.getEntry(0).getMessageName().toStdString(), "CC # 20");
    app.processor->releaseResources();

    // A cancelled learn stops learning and leaves the tables alone.
    dialogs.menuPicks = {"MIDI Learn - Preset"};
    footer.gateKnob.showConfigurationPopup();
    EXPECT_TRUE(handler->isLearning());
    footer.idle(true);
    footer.midiLearnAlert.exitModalState(1);
    PyravinTest::dispatchPendingMessages();
    EXPECT_FALSE(handler->isLearning());
    EXPECT_EQ(footer.midiSettings.presetTable.getNumRows(), 0);
}
