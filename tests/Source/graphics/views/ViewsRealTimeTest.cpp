/*
 * Runs audio processing on one thread while the test's own thread simulates mouse gestures and
 * times the idle steps of the cabinet view and the footer. The audio thread marks itself for the
 * probe, which counts allocations and lock acquisitions, and both counts must end at zero. The two
 * threads share an atomic stop flag and an atomic block counter besides the processor itself. The
 * audio thread has to be joined before the counts are read and the processor's resources released.
 */
#include "ViewsFixture.h"
#include "graphics/views/FooterComponent.h"
#include "graphics/views/cabinet/CabinetComponent.h"
#include "render/AudioThreadProbe.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

using Pyravin::Render::AudioThreadProbe;
using ViewsTest::Application;

namespace
{
// Hosts both views in one desktop window and always reports view 2 as active; requests to switch
// are ignored, so the setup stays the same for the whole run.
struct Window : juce::Component, FooterComponent::ViewHost
{
    int getActiveViewIndex() const override { return 2; }
    void setActiveViewIndex(int) override {}
};

struct Timing
{
    double total = 0.0, worst = 0.0;
    int ticks = 0;
    void add(double ms)
    {
        total += ms;
        worst = std::max(worst, ms);
        ++ticks;
    }
    // Yields 0 when nothing was timed, avoiding a division by zero.
    double mean() const { return ticks > 0 ? total / ticks : 0.0; }
};

double millisecondsOf(const std::function<void()>& step)
{
    const auto start = juce::Time::getHighResolutionTicks();
    step();
    return juce::Time::highResolutionTicksToSeconds(juce::Time::getHighResolutionTicks() - start) * 1000.0;
}
} // namespace

// The cabinet view and the footer tick at 30 Hz on the desktop while the audio thread plays a moving signal
// and the user drags knobs and the microphone: the audio thread allocates nothing and takes no lock. Prints
// the idle step's mean and worst time of both.
TEST(ViewsRealTime, AudioThreadStaysCleanWhileTheViewsTick)
{
    // Without the probe, zero counts would prove nothing, so the test skips instead of passing.
    if (!AudioThreadProbe::isActive())
        GTEST_SKIP() << "the audio-thread probe is not linked in this build";
    Application app;
    // Done before the audio thread starts, with the same block size of 64 that its buffer uses.
    app.processor->prepareToPlay(48000.0, 64);
    Window window;
    CabinetComponent cabinet(app.application(), "CabinetView");
    FooterComponent footer(app.application(), "Footer");
    window.addAndMakeVisible(cabinet);
    window.addAndMakeVisible(footer);
    window.setSize(1600, 900);
    cabinet.setSize(1600, 900);
    footer.setSize(1600, 900);
    window.addToDesktop(0);
    window.setVisible(true);
    app.application().setMetadataValue(KavaroAudioApplication::Metadata::CabsLinkDistance,
                                       Pyravin::Variant(true));
    app.application().setMetadataValue(KavaroAudioApplication::Metadata::CabsLinkHPF, Pyravin::Variant(true));

    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 64);
            juce::MidiBuffer midi;
            float phase = 0.0f;
            // The buffers are created before the thread is marked, which keeps their allocation
            // out of the watched stretch. The mark is cleared again before they are freed.
            AudioThreadProbe::reset();
            AudioThreadProbe::setAudioThread(true);
            while (running.load())
            {
                // The level swings between 0 and 1 about once every 628 blocks (2 pi / 0.01), so
                // the meters keep receiving changing values.
                const float level = 0.5f * (1.0f + std::sin(0.01f * blocks.load()));
                // The phase runs on across blocks, so the sine has no jumps at block borders.
                for (int i = 0; i < 64; ++i, phase += 0.05f)
                    for (int c = 0; c < 2; ++c)
                        buffer.setSample(c, i, level * std::sin(phase));
                app.processor->processBlock(buffer, midi);
                blocks.fetch_add(1);
                // A block of 64 samples at 48 kHz lasts about 1333 microseconds, so this pause
                // paces the loop close to real time.
                std::this_thread::sleep_for(std::chrono::microseconds(1300));
            }
            AudioThreadProbe::setAudioThread(false);
        });

    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys leftCtrl(juce::ModifierKeys::leftButtonModifier |
                                      juce::ModifierKeys::ctrlModifier);
    Timing cabinetTiming, footerTiming;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    for (int tick = 0; std::chrono::steady_clock::now() < end; ++tick)
    {
        // A gesture every tick: knob drags on both cabinets and a microphone drag, each over 10 ticks.
        const int phase = tick % 30;
        // The choice changes only every 30 ticks, so one knob gets the press, drag and release of
        // a gesture. Ticks 0 to 29 use the first cabinet's knob, ticks 30 to 59 the second's.
        auto& knob = tick / 30 % 2 == 0 ? cabinet.cabinet(0).hpfKnob : cabinet.cabinet(1).distanceKnob;
        const juce::Point<float> centre(knob.getWidth() / 2.0f, knob.getHeight() / 2.0f);
        auto& pad = cabinet.cabinet(0).micPositioner;
        const auto padCentre = juce::Point<float>(200, 200);
        if (phase == 0)
            knob.mouseDown(PyravinTest::mouseEventOn(knob, centre, left, 1, centre));
        else if (phase < 10)
            knob.mouseDrag(PyravinTest::mouseEventOn(knob, centre + juce::Point<float>(0, -4.0f * phase),
                                                     left, 1, centre));
        else if (phase == 10)
            knob.mouseUp(PyravinTest::mouseEventOn(knob, centre, {}, 1, centre));
        else if (phase == 11)
        {
            // Both parameters are set and an extra idle step runs before the press, so the view
            // can take in the values first. That step is not part of the timing.
            app.set(173, 0.5f), app.set(174, 0.5f);
            cabinet.idle(false);
            // The modifier alternates every 30 ticks and stays the same through a drag: plain at
            // tick 11, with Ctrl at tick 41. Phases 21 to 29 have no gesture.
            pad.mouseDown(
                PyravinTest::mouseEventOn(pad, padCentre, tick % 60 < 30 ? left : leftCtrl, 1, padCentre));
        }
        else if (phase < 20)
            pad.mouseDrag(
                PyravinTest::mouseEventOn(pad, padCentre + juce::Point<float>(3.0f * phase, 2.0f * phase),
                                          tick % 60 < 30 ? left : leftCtrl, 1, padCentre));
        else if (phase == 20)
            pad.mouseUp(PyravinTest::mouseEventOn(pad, padCentre, {}, 1, padCentre));

        cabinetTiming.add(millisecondsOf([&] { cabinet.idle(false); }));
        footerTiming.add(millisecondsOf([&] { footer.idle(false); }));
        // Handles messages posted by the gestures and idle steps; this thread runs no message loop
        // of its own meanwhile.
        PyravinTest::dispatchPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
    running.store(false);
    // A std::thread that is destroyed while still joinable terminates the program, and joining
    // also makes the counts below final.
    audio.join();

    // Four seconds at 1.3 ms allow roughly 3000 blocks at most, so this bound leaves room for slow
    // processing while still proving that audio ran.
    EXPECT_GT(blocks.load(), 1000);
    EXPECT_EQ(AudioThreadProbe::getAllocations(), 0);
    EXPECT_EQ(AudioThreadProbe::getLockAcquisitions(), 0);
    // Shows that the signal really travelled from the audio thread to the footer's meter.
    EXPECT_GT(footer.inputMeterLeft.getValue(), 0.0);
    std::cout << "cabinet view idle step: mean " << cabinetTiming.mean() << " ms, worst "
              << cabinetTiming.worst << " ms over " << cabinetTiming.ticks << " ticks\n"
              << "footer idle step: mean " << footerTiming.mean() << " ms, worst " << footerTiming.worst
              << " ms\n";
    RecordProperty("cabinetIdleMeanMs", juce::String(cabinetTiming.mean(), 4).toStdString());
    RecordProperty("footerIdleMeanMs", juce::String(footerTiming.mean(), 4).toStdString());
    window.removeFromDesktop();
    app.processor->releaseResources();
}
