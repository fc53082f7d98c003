// What the panels do beyond their tables: the frame's gestures and safe answers, the reset, the channel
// buttons and lamps, SharpCap, the delay's time display and Tap, the value labels' texts and the layout at
// two sizes.

#include "EditorTestSupport.h"
#include "FakeAudioApplication.h"
#include "graphics/modules/amplifiers/DidurarivOvizudAvurazoroComponent.h"
#include "graphics/modules/amplifiers/MarshallJCM800HotModV2Component.h"
#include "graphics/modules/amplifiers/VudaveDuzederComponent.h"
#include "graphics/modules/effects/DigitalDelayComponent.h"
#include "graphics/modules/effects/DigitalReverbComponent.h"
#include "graphics/modules/effects/MarrowindGEQ10Component.h"
#include "graphics/modules/stompboxes/BossGE7Component.h"
#include "pyravin_gui_basics/editors/AudioApplicationEditor.h"

#include <limits>

using Kavaro::Model;

namespace
{
// The cast is to a reference, so a model whose panel is of another class throws std::bad_cast here
// instead of handing back a null the test would go on to use.
template <typename Panel>
Panel& panelAs(const KavaroModule::Instance& instance)
{
    return dynamic_cast<Panel&>(EditorTest::panelOf(instance));
}

// Gives the text the label shows for a slider value. The slider moves without notifying its
// listeners, so the label has to be synchronized by hand before its text is read.
std::string textAt(juce::Slider& slider, KnobListeningValueLabel& label, double value)
{
    slider.setValue(value, juce::dontSendNotification);
    label.synchronizeValue();
    return label.getText().toStdString();
}
} // namespace

TEST(EditorFrame, SettersFailBeforeTheProcessorsAndWhenOneRefuses)
{
    // Built without a slot instance, the panel has no processors to reach: setting reports a
    // failure and reading answers 0.
    MarshallJCM800HotModV2Component alone(nullptr);
    EXPECT_FALSE(alone.setAudioProcessorParameterValue(1, 0.5f, true).isSuccess());
    EXPECT_EQ(alone.getAudioProcessorParameterValue(1), 0.0f);

    // The reverb's first processor keeps "Early Reflections" (6) locked, the second does not.
    auto instance = EditorTest::makeInstance(Model::DigitalReverb);
    KavaroModuleEditor& panel = EditorTest::panelOf(*instance);
    EditorTest::MessageLog log;
    log.listenTo(panel);
    // The value is read before the attempt, because the second processor would accept 0.9 by
    // itself. The first one's refusal must leave it as it was, and the listener must hear nothing
    // of the attempt.
    const float second = instance->getProcessor(1).getParameterValue(6);
    EXPECT_FALSE(panel.setAudioProcessorParameterValue(6, 0.9f, true).isSuccess());
    EXPECT_EQ(instance->getProcessor(1).getParameterValue(6), second) << "set on neither";
    EXPECT_TRUE(log.events.empty());
    log.stopListening();
}

TEST(EditorFrame, ADragIsOneGestureAndAClickFramesItsValue)
{
    auto instance = EditorTest::makeInstance(Model::MarshallJCM800HotModV2);
    auto& panel = panelAs<MarshallJCM800HotModV2Component>(*instance);
    EditorTest::MessageLog log;
    log.listenTo(panel);
    // The point is the gain knob's centre at the panel's reference size. A drag gives at least
    // three events, a begin, one or more values and an end, and however many values lie between,
    // there is a single begin.
    EditorTest::dragAt(panel, 989, 613, -40.0f);
    ASSERT_GE(log.events.size(), 3u);
    EXPECT_EQ(log.events.front(), "begin 1");
    EXPECT_EQ(log.events.back(), "end 1");
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "begin 1"), 1);

    log.events.clear();
    EditorTest::click(panel.hotModGainSwitch);
    EXPECT_EQ(log.events, (std::vector<std::string>{"begin 7", "value 7 1.0000", "end 7"}));
    log.events.clear();
    EditorTest::click(panel.hotModGainIndicator);
    EXPECT_TRUE(log.events.empty()) << "a lamp takes no clicks";

    // The reset reports one "defaults" event, not a gesture for each parameter. It undoes both
    // earlier steps: parameter 7, which the click set to 1, is 0 again, and parameter 1, which the
    // drag moved, is back at 0.6. Each is read from a different processor.
    panel.resetButton.onClick();
    EXPECT_EQ(log.events, std::vector<std::string>{"defaults"});
    EXPECT_EQ(instance->getProcessor(0).getParameterValue(7), 0.0f);
    EXPECT_FLOAT_EQ(instance->getProcessor(1).getParameterValue(1), 0.6f);
    log.stopListening();
}

TEST(VereRuzirir, LabelsAndLayoutAtTwoSizes)
{
    auto instance = EditorTest::makeInstance(Model::MarshallJCM800HotModV2);
    auto& panel = panelAs<MarshallJCM800HotModV2Component>(*instance);
    EXPECT_EQ(textAt(panel.gainKnob, panel.gainLabel, 0.0), "0.0");
    EXPECT_EQ(textAt(panel.gainKnob, panel.gainLabel, 0.5), "5.0");
    EXPECT_EQ(textAt(panel.gainKnob, panel.gainLabel, 1.0), "10.0");

    // Taken before the first resize, as the measure for the half-size check further down. That
    // size is reached by way of 1200 by 675, so a scale applied on top of the previous one would
    // miss it.
    const juce::Rectangle<int> natural = panel.gainKnob.getBounds();
    // The scale is 675 / 900 = 0.75, which takes the knob's reference centre (989, 613) to about
    // (742, 460).
    panel.setSize(1200, 675);
    EXPECT_EQ(panel.gainLabel.getBounds(), juce::Rectangle<int>(712, 415, 60, 24));
    const auto seen = panel.gainKnob.getBoundsInParent();
    EXPECT_NEAR(seen.getCentreX(), 742, 1);
    EXPECT_NEAR(seen.getCentreY(), 460, 1);
    panel.setSize(800, 450);
    panel.setSize(800, 450);
    EXPECT_NEAR(panel.gainKnob.getWidth(), natural.getWidth() * 0.5, 1.0);
    EXPECT_NEAR(panel.gainKnob.getBoundsInParent().getCentreX(), 494, 1);
    EXPECT_NEAR(panel.resetButton.getBoundsInParent().getCentreX(), 136, 1);
    // The width alone would give a scale of 1.25 and put the centre near 1236; the height of 900
    // gives 1, so it stays at 989.
    panel.setSize(2000, 900);
    EXPECT_NEAR(panel.gainKnob.getBoundsInParent().getCentreX(), 989, 1) << "only the height counts";
}

TEST(DodudOridud, ChannelButtonsLampsAndMidCut)
{
    struct Case
    {
        float value;
        int channel;
    };
    // Each boundary belongs to the channel above it: exactly 1/3 is channel 1 and exactly 2/3 is
    // channel 2, while the nearest float below each, from nextafter, still falls in the channel
    // beneath.
    const float third = 1.0f / 3.0f, twoThirds = 2.0f / 3.0f;
    for (const Case& c :
         {Case{0.0f, 0}, Case{0.5f, 1}, Case{1.0f, 2}, Case{third, 1}, Case{std::nextafter(third, 0.0f), 0},
          Case{twoThirds, 2}, Case{std::nextafter(twoThirds, 0.0f), 1}})
        EXPECT_EQ(VudaveDuzederComponent::channelOf(c.value), c.channel) << c.value;

    auto instance = EditorTest::makeInstance(Model::VudaveDuzeder);
    auto& panel = panelAs<VudaveDuzederComponent>(*instance);
    EditorTest::MessageLog log;
    log.listenTo(panel);
    // The handlers are called directly, without a mouse event. Channel 3 writes 1.0 and channel 2
    // writes 0.5, each as a complete gesture; reading one from the second processor and the other
    // from the first shows that the writes reach both.
    panel.channel3Button.onClick();
    EXPECT_EQ(instance->getProcessor(1).getParameterValue(1), 1.0f);
    panel.channel2Button.onClick();
    EXPECT_EQ(instance->getProcessor(0).getParameterValue(1), 0.5f);
    EXPECT_EQ(log.events, (std::vector<std::string>{"begin 1", "value 1 1.0000", "end 1", "begin 1",
                                                    "value 1 0.5000", "end 1"}));
    EXPECT_EQ(panel.midCutIntensityKnob.getDoubleClickReturnValue(), 0.0) << "the slot's default of index 18";
    EXPECT_EQ(panel.midCutLevelKnob.getDoubleClickReturnValue(), 0.5);
    EXPECT_EQ(panel.midCutSwitch.getTitle(), "Parameter 17");
    log.stopListening();
}

TEST(DidurarivOvizudAvurazoro, SharpCapWrapsAndLampsFollowTheChannel)
{
    EXPECT_EQ(DidurarivOvizudAvurazoroComponent::channelOf(0.49f), 0);
    EXPECT_EQ(DidurarivOvizudAvurazoroComponent::channelOf(std::nextafter(0.5f, 0.0f)), 0);
    EXPECT_EQ(DidurarivOvizudAvurazoroComponent::channelOf(0.5f), 1);
    EXPECT_EQ(DidurarivOvizudAvurazoroComponent::channelOf(1.0f), 1);

    auto instance = EditorTest::makeInstance(Model::DidurarivOvizudAvurazoro);
    auto& panel = panelAs<DidurarivOvizudAvurazoroComponent>(*instance);
    auto& sharpCap = panel.sharpCapSwitch;
    panel.idle(true);
    std::vector<float> seen;
    // The switch has three positions, in the middle of each third of the range: 1/6, 1/2 and 5/6.
    // Each click adds 1/3, and from 5/6 it returns to 1/6, so four clicks from 1/2 pass through
    // the wrap and end at 5/6 again.
    for (int i = 0; i < 4; ++i)
    {
        sharpCap.mouseUp(PyravinTest::mouseEventOn(sharpCap, {2.0f, 2.0f}, juce::ModifierKeys()));
        seen.push_back(instance->getProcessor(1).getParameterValue(23));
    }
    EXPECT_NEAR(seen[0], 5.0f / 6.0f, 1e-6f) << "from the default 1/2";
    EXPECT_NEAR(seen[1], 1.0f / 6.0f, 1e-6f) << "wraps after the third";
    EXPECT_NEAR(seen[2], 0.5f, 1e-6f);
    EXPECT_NEAR(seen[3], 5.0f / 6.0f, 1e-6f);
    EXPECT_FALSE(panel.isGreenStyle()) << "without an application: purple";
    EXPECT_EQ(panel.styleButton.getWidth(), 304);
    panel.setSize(800, 450);
    // Half the reference size halves the button's width as well, from 304 to 152.
    EXPECT_EQ(panel.styleButton.getBounds(), juce::Rectangle<int>(324, 180, 152, 28));
}

TEST(DigitalDelay, TimeOrTempoFollowsSyncAndTapSetsTheTime)
{
    auto instance = EditorTest::makeInstance(Model::DigitalDelay);
    auto& panel = panelAs<DigitalDelayComponent>(*instance);
    PyravinTest::FakeAudioApplication host(4);
    Pyravin::juce_ext::AudioApplicationEditor master(host, "Main");
    // The panel now refers to an editor declared after the slot instance and therefore destroyed
    // before it, which is why the test's last line detaches the panel again.
    panel.setMasterEditor(&master);

    EXPECT_EQ(textAt(panel.delayTempoKnob, panel.delayTempoLabel, 0.0), "1/32 T");
    EXPECT_EQ(textAt(panel.delayTempoKnob, panel.delayTempoLabel, 0.5), "1/4");
    EXPECT_EQ(textAt(panel.delayTempoKnob, panel.delayTempoLabel, 1.0), "2 D");
    EXPECT_EQ(textAt(panel.delayTimeKnob, panel.delayTimeLabel, 1.0), "2000 ms");
    EXPECT_EQ(textAt(panel.modulationRateKnob, panel.modulationRateLabel, 1.0), "10.0 Hz");
    EXPECT_EQ(textAt(panel.hpfKnob, panel.hpfLabel, 0.0), "20 Hz");
    EXPECT_EQ(textAt(panel.lpfKnob, panel.lpfLabel, 0.0), "0.8 KHz");
    EXPECT_EQ(textAt(panel.wetLevelKnob, panel.wetLevelLabel, 0.5), "50.0 %");

    struct Case
    {
        float sync;
        bool tempoShown;
    };
    // Sync counts as on from 0.5 upwards. The off case comes last on purpose of the checks below:
    // it leaves the delay time showing and the Tap button enabled.
    for (const Case& c : {Case{1.0f, true}, Case{0.5f, true}, Case{0.49f, false}})
    {
        // The parameter is written straight to the processor, so the panel learns of it in the
        // forced idle step that follows.
        instance->getProcessor(0).setParameterValue(3, c.sync);
        panel.idle(true);
        EXPECT_EQ(panel.delayTempoKnob.isVisible(), c.tempoShown);
        EXPECT_EQ(panel.delayTempoLabel.isVisible(), c.tempoShown);
        EXPECT_EQ(panel.delayTimeKnob.isVisible(), !c.tempoShown);
        EXPECT_EQ(panel.delayTimeLabel.isVisible(), !c.tempoShown);
        EXPECT_EQ(panel.tapButton.isEnabled(), !c.tempoShown);
        EXPECT_FLOAT_EQ(panel.tapButton.getAlpha(), c.tempoShown ? 0.4f : 1.0f);
    }

    // One tap history for every delay panel: a pause beyond 3000 ms starts each run afresh.
    std::int64_t t = 1'000'000'000;
    const auto delayTime = [&] { return instance->getProcessor(1).getParameterValue(1); };
    const float before = delayTime();
    // The jump of 10000 ms ends any earlier run, so this is a first tap. The time is set from the
    // third tap on: 500 ms apart gives (500 - 1) / (2000 - 1), about 0.25.
    panel.tapAt(t += 10000);
    panel.tapAt(t += 500);
    EXPECT_EQ(delayTime(), before) << "two taps change nothing";
    panel.tapAt(t += 500);
    EXPECT_FLOAT_EQ(delayTime(), 499.0f / 1999.0f) << "500 ms on the range 1 to 2000 ms";
    // A gap of exactly 3000 ms still continues the run. Its position would be 2999 / 1999, about
    // 1.5, which is limited to the end of the range.
    panel.tapAt(t += 10000);
    panel.tapAt(t += 3000);
    panel.tapAt(t += 3000);
    EXPECT_FLOAT_EQ(delayTime(), 1.0f) << "3000 ms apart is accepted and limited to 1";
    auto other = EditorTest::makeInstance(Model::DigitalDelay);
    auto& otherPanel = panelAs<DigitalDelayComponent>(*other);
    // This panel taps just twice here, 2000 ms apart, and two taps set nothing. With the other
    // panel's tap between them the run has three, 1000 ms apart, which gives 999 / 1999.
    panel.tapAt(t += 10000);
    otherPanel.tapAt(t += 1000);
    panel.tapAt(t += 1000);
    EXPECT_FLOAT_EQ(delayTime(), 999.0f / 1999.0f) << "the other panel's tap counts";
    EXPECT_EQ(panel.tapButton.getMidiLearnData().tap, true);
    EXPECT_EQ(panel.tapButton.getMidiLearnData().max, 2000.0f);
    panel.setMasterEditor(nullptr);
}

TEST(EffectAndPedalPanels, LabelTextsAndDoubledSize)
{
    auto eq = EditorTest::makeInstance(Model::MarrowindGEQ10);
    auto& geq = panelAs<MarrowindGEQ10Component>(*eq);
    EXPECT_EQ(textAt(geq.faders[0], geq.faderLabels[0], 0.5), "0.0 dB");
    EXPECT_EQ(textAt(geq.faders[10], geq.faderLabels[10], 0.0), "-12.0 dB");
    // The percentage is rounded to a whole number, so 99.6 already reads as 100.
    EXPECT_EQ(textAt(geq.subLowsKnob, geq.subLowsLabel, 0.996), "100 %");
    // A fader's place in the array is not its parameter index: the one at 10 is bound to parameter
    // 13.
    EXPECT_EQ(geq.getBinding(geq.faders[10]), 13);

    auto reverb = EditorTest::makeInstance(Model::DigitalReverb);
    auto& rev = panelAs<DigitalReverbComponent>(*reverb);
    // The top of this range, 22.05 KHz, is shown rounded to one decimal.
    EXPECT_EQ(textAt(rev.lpfKnob, rev.lpfLabel, 1.0), "22.1 KHz") << "the reverb's 22050 Hz";
    EXPECT_EQ(textAt(rev.hpfKnob, rev.hpfLabel, 0.0), "10 Hz");

    auto pedal = EditorTest::makeInstance(Model::BossGE7);
    auto& ge7 = panelAs<BossGE7Component>(*pedal);
    EXPECT_EQ(textAt(ge7.faders[7], ge7.labels[7], 1.0), "15.0 dB");
    // Read before the resize, since the doubled size of 1066 is checked against it.
    const int naturalHeight = ge7.faders[0].getHeight();
    ge7.setSize(1066, 1066);
    EXPECT_NEAR(ge7.faders[0].getBoundsInParent().getCentreX(), 322, 1);
    EXPECT_NEAR(ge7.faders[0].getBoundsInParent().getCentreY(), 348, 1);
    EXPECT_EQ(ge7.faders[0].getHeight(), naturalHeight * 2);
    EXPECT_EQ(ge7.labels[7].getBounds().getCentre(), juce::Point<int>(742, 152));
    EXPECT_EQ(ge7.labels[7].getWidth(), 60);
    EXPECT_TRUE(ge7.footswitch.showsDownState);
    EXPECT_FALSE(ge7.powerLed.isEnabled());
}
