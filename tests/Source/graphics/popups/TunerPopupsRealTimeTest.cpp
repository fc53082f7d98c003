// The tuner, the mini tuner and the input level listener open and in use, ticked at 30 Hz by their footer,
// while the application's blocks run on a thread marked as the audio thread: that thread allocates nothing
// and takes no lock. The popups only read the tuner's and the input's atomics and change parameters and
// session values from the message thread.

#include "TunerPopupsFixture.h"
#include "render/AudioThreadProbe.h"

#include <atomic>
#include <chrono>
#include <thread>

using Pyravin::Render::AudioThreadProbe;
using Session = KavaroAudioApplication::Metadata::Session;
using ViewsTest::Application;

TEST(TunerPopupsRealTime, AudioThreadStaysCleanWhileThePopupsTickAndAreUsed)
{
    if (!AudioThreadProbe::isActive())
        GTEST_SKIP() << "the audio-thread probe is not linked in this build";
    Application app;
    app.processor->prepareToPlay(48000.0, 64);
    TunerPopupsTest::FooterWindow f(app);
    auto& footer = f.footer;
    // The first blocks settle the chain's settings on the audio thread before the probe counts.
    {
        juce::AudioBuffer<float> buffer(2, 64);
        juce::MidiBuffer midi;
        buffer.clear();
        for (int i = 0; i < 8; ++i)
            app.processor->processBlock(buffer, midi);
        PyravinTest::dispatchPendingMessages();
    }

    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::atomic<int64_t> allocations{0}, locks{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 64);
            juce::MidiBuffer midi;
            double phase = 0.0;
            AudioThreadProbe::reset();
            AudioThreadProbe::setAudioThread(true);
            while (running.load())
            {
                // A tone around A whose level swells, so the held peak keeps growing now and then.
                const float level = 0.2f + 0.15f * static_cast<float>(std::sin(0.002 * blocks.load()));
                for (int i = 0; i < 64; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 443.0 / 48000.0)
                {
                    const auto x = level * static_cast<float>(std::sin(phase));
                    buffer.setSample(0, i, x);
                    buffer.setSample(1, i, x);
                }
                app.processor->processBlock(buffer, midi);
                blocks.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            allocations.store(AudioThreadProbe::getAllocations());
            locks.store(AudioThreadProbe::getLockAcquisitions());
            AudioThreadProbe::setAudioThread(false);
        });

    const char* references[] = {"442", "abc", "1000", "440"};
    for (int tick = 0; tick < 150; ++tick)
    {
        const auto tickStart = std::chrono::steady_clock::now();
        const int phase = tick / 50;
        const int step = tick % 50;
        if (phase == 0)
        {
            if (step == 0)
                footer.changeTunerVisibility();
            else if (step % 10 == 3)
                footer.tuner.muteButton.triggerClick();
            else if (step % 10 == 6)
                footer.tuner.sensitivityKnob.setValue((step % 20) / 20.0, juce::sendNotificationSync);
            else if (step % 10 == 8)
            {
                footer.tuner.referenceEditor.setText(references[(step / 10) % 4], false);
                footer.tuner.applyReferenceEntry();
            }
            else if (step == 49)
                footer.tuner.closeButton.triggerClick();
        }
        else if (phase == 1)
        {
            if (step == 0)
                footer.buttonClicked(&footer.inputLevelListenerButton);
            else if (step % 12 == 6)
                footer.inputLevelListener.pickupTypeBox.setSelectedId(1 + (step / 12) % 3,
                                                                      juce::sendNotificationSync);
            else if (step == 49)
                footer.inputLevelListener.closeButton.triggerClick();
        }
        else if (step == 0)
            app.application().setSessionMetadataValue(Session::TunerMiniVisibility, Pyravin::Variant(true));
        footer.idle(false);
        PyravinTest::dispatchPendingMessages(5);
        std::this_thread::sleep_until(tickStart + std::chrono::milliseconds(33));
    }
    running.store(false);
    audio.join();

    EXPECT_GT(blocks.load(), 100);
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(locks.load(), 0);
    EXPECT_FALSE(footer.tuner.isVisible());
    EXPECT_FLOAT_EQ(
        app.application().getTuner().getParameterValue(KavaroAudioApplication::Tuner::muteParameter), 0.0f);
    EXPECT_TRUE(footer.tunerMini.isShowing());
    app.processor->releaseResources();
}
