// The window ticking at 30 Hz and its header in use while the application's blocks run on a thread marked as
// the audio thread: that thread allocates nothing and takes no lock. Also reports the idle step's time and
// the audio real-time factor with and without the window.

#include "../../../../tools/render/AudioThreadProbe.h"
#include "KavaroWindowFixture.h"
#include "engine/application/KavaroProgramLayout.h"
#include "graphics/views/cabinet/CabinetComponent.h"
#include "window/WindowTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

namespace
{
using Access = KavaroAudioApplicationEditorAccess;
using Clock = std::chrono::steady_clock;
using Probe = Pyravin::Render::AudioThreadProbe;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

/** Runs the processor's blocks on a thread of its own, marked as the audio thread, as fast as it can; each
    block's MIDI, when given, comes from midiForBlock (block number from 0), written into a buffer that holds
    room for it before counting starts. */
class AudioThread
{
public:
    using MidiSource = std::function<void(juce::MidiBuffer&, int64_t)>;

    explicit AudioThread(juce::AudioProcessor& processor, MidiSource midiForBlock = {})
        : processor(processor), midiForBlock(std::move(midiForBlock))
    {
        midi.ensureSize(1024);
        buffer.setSize(2, blockSize);
        worker = std::thread([this] { run(); });
        while (!started.load())
            std::this_thread::yield();
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        running.store(false);
        if (worker.joinable())
            worker.join();
    }

    int64_t allocations = 0, locks = 0, blocks = 0;
    double secondsInBlocks = 0.0;

    /** Seconds of audio per second of processing. */
    double realTimeFactor() const { return blocks * blockSize / sampleRate / secondsInBlocks; }

private:
    void run()
    {
        // The first blocks take the tempo and settings over (which posts work to the message thread); the
        // probe counts from the settled state on.
        for (int i = 0; i < 8; ++i)
            processor.processBlock(buffer, midi);
        Probe::setAudioThread(true);
        Probe::reset();
        started.store(true);
        float phase = 0.0f;
        while (running.load())
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample(c, i, 0.3f * std::sin(phase + 0.05f * i));
            phase += 0.05f * blockSize;
            if (midiForBlock)
            {
                midi.clear();
                midiForBlock(midi, blocks);
            }
            const auto begin = Clock::now();
            processor.processBlock(buffer, midi);
            secondsInBlocks += std::chrono::duration<double>(Clock::now() - begin).count();
            ++blocks;
        }
        allocations = Probe::getAllocations();
        locks = Probe::getLockAcquisitions();
        Probe::setAudioThread(false);
    }

    juce::AudioProcessor& processor;
    MidiSource midiForBlock;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::atomic<bool> running{true};
    std::atomic<bool> started{false};
    std::thread worker;
};

class WindowRealTime : public PyravinTest::KavaroWindowFixture
{
};

class WindowRealTimeFaults : public PyravinTest::KavaroWindowFixture
{
};
} // namespace

TEST_F(WindowRealTime, AudioThreadAllocatesAndLocksNothingWhileTheWindowTicksAndItsHeaderIsUsed)
{
    ASSERT_TRUE(Probe::isActive());
    start(true, 1.0);
    window->setSize(1600, 900);
    filter->prepareToPlay(sampleRate, blockSize);
    ASSERT_NE(application().getController().insertModule(Kavaro::Model::Value(5), 4), nullptr);

    // Without the window ticking: the chain alone, for the comparison.
    double withoutWindow = 0.0;
    {
        AudioThread audio(*filter);
        std::this_thread::sleep_for(std::chrono::seconds(2));
        audio.stop();
        withoutWindow = audio.realTimeFactor();
        EXPECT_EQ(audio.allocations, 0);
        EXPECT_EQ(audio.locks, 0);
    }

    PyravinTest::dispatchPendingMessages();
    AudioThread audio(*filter);
    std::vector<double> idleMs;
    const auto end = Clock::now() + std::chrono::seconds(5);
    int tickCount = 0;
    const int routings[] = {2, 3, 1};
    while (Clock::now() < end)
    {
        const auto tickStart = Clock::now();
        const auto begin = Clock::now();
        window->timerCallback();
        idleMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());

        // The header in use: the routing selector and lock, undo and redo, the preset menu, the size step. (A
        // tempo change is handed from the audio thread to the message thread by a posted call, which
        // allocates and locks; see TempoChangesFromTheHeaderReachTheChainWithoutAllocating.)
        switch (tickCount % 10)
        {
        case 1:
            window->refreshPresetSelector(false);
            break;
        case 2:
            window->setActiveView(
                static_cast<KavaroAudioApplicationEditor::View::Value>((tickCount / 10) % 4));
            break;
        case 5:
            Access::routingSelector(*window).setSelectedId(routings[(tickCount / 10) % 3],
                                                           juce::sendNotificationSync);
            break;
        case 6:
            Access::undoButton(*window).triggerClick();
            break;
        case 7:
            Access::redoButton(*window).triggerClick();
            break;
        case 8:
            Access::routingLockButton(*window).triggerClick();
            break;
        case 9:
            if ((tickCount / 10) % 5 == 4)
            {
                window->stepWindowSize();
                window->setSize(1600, 900);
            }
            break;
        default:
            break;
        }
        PyravinTest::dispatchPendingMessages();
        ++tickCount;
        std::this_thread::sleep_until(tickStart + std::chrono::milliseconds(33));
    }
    audio.stop();

    EXPECT_GT(audio.blocks, 100);
    EXPECT_EQ(audio.allocations, 0);
    EXPECT_EQ(audio.locks, 0);

    double sum = 0.0;
    for (double ms : idleMs)
        sum += ms;
    std::sort(idleMs.begin(), idleMs.end());
    std::printf("[window figures] idle step: %zu ticks, mean %.3f ms, median %.3f ms, worst %.3f ms\n",
                idleMs.size(), sum / idleMs.size(), idleMs[idleMs.size() / 2], idleMs.back());
    std::printf("[window figures] audio real-time factor (48 kHz, block %d, amplifier in slot 4): "
                "without the window %.1fx, with the window ticking %.1fx\n",
                blockSize, withoutWindow, audio.realTimeFactor());
    filter->releaseResources();
}

// A tempo typed or tapped in the header reaches the chain through the play head; the block that meets it
// hands it to the message thread through the lock-free hand-over queue, with no allocation and no lock.
TEST_F(WindowRealTime, TempoChangesFromTheHeaderReachTheChainWithoutAllocating)
{
    start(true, 1.0);
    filter->prepareToPlay(sampleRate, blockSize);
    PyravinTest::dispatchPendingMessages();
    AudioThread audio(*filter);
    int64_t tapTime = 50000000;
    const char* tempos[] = {"100", "97.5", "abc", "140"};
    for (int i = 0; i < 60; ++i)
    {
        if (i % 3 == 0)
            Access::bpmLabel(*window).setText(tempos[(i / 3) % 4], juce::sendNotificationSync);
        else
            window->tapTempo(tapTime += 500);
        window->timerCallback();
        PyravinTest::dispatchPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
    audio.stop();
    EXPECT_EQ(audio.allocations, 0);
    EXPECT_EQ(audio.locks, 0);
    filter->releaseResources();
}

// MIDI controllers bound to "Output Level" and to cabinet 1's microphone distance move both in every block,
// while the window ticks at 30 Hz on the cabinet view and the user drags cabinet 1's microphone (moving it,
// and with Ctrl its distance: the message thread rebuilds the microphone's kernel while it tells the
// parameter's listeners). The blocks store the values and leave the host's notification to the message
// thread: the audio thread allocates nothing and takes no lock.
TEST_F(WindowRealTimeFaults, ControllersOnParametersWhileTheWindowTicksAndTheMicrophoneIsDragged)
{
    ASSERT_TRUE(Probe::isActive());
    using Index = KavaroProgramLayout::Index;
    constexpr int outputController = 20, distanceController = 21;
    const int micDistance = Index::firstCabinet1 + 2; // "Mic Z Position" of cabinet 1
    start(true, 1.0);
    window->setSize(1600, 900);
    window->setActiveView(KavaroAudioApplicationEditor::View::Cab);
    filter->prepareToPlay(sampleRate, blockSize);

    auto* learning = application().getMidiLearnHandler();
    ASSERT_NE(learning, nullptr);
    for (const auto& [target, number] :
         {std::pair{int{Index::outputLevel}, outputController}, std::pair{micDistance, distanceController}})
    {
        learning->startLearningLoop({Pyravin::MidiBinding::Type::Preset, target,
                                     Pyravin::MidiMessageType::None, -1, 0.0f, 1.0f, Pyravin::Variant(),
                                     false},
                                    nullptr);
        learning->saveCurrentLearning({Pyravin::MidiMessageType::ControlChange, static_cast<uint8_t>(number)},
                                      true);
        ASSERT_TRUE(learning->hasCCBinding(static_cast<uint8_t>(number)));
    }
    PyravinTest::dispatchPendingMessages();

    auto& cabinet = dynamic_cast<CabinetComponent&>(Access::cabinetView(*window));
    auto& pad = cabinet.cabinet(0).micPositioner;
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys leftCtrl(juce::ModifierKeys::leftButtonModifier |
                                      juce::ModifierKeys::ctrlModifier);

    AudioThread audio(
        *filter,
        [](juce::MidiBuffer& midi, int64_t block)
        {
            const auto value = static_cast<juce::uint8>((block * 5) % 128);
            const juce::uint8 output[] = {0xB0, outputController, value};
            const juce::uint8 distance[] = {0xB0, distanceController, static_cast<juce::uint8>(127 - value)};
            midi.addEvent(output, 3, 0);
            midi.addEvent(distance, 3, blockSize / 2);
        });
    // 90 ticks (3 s at 30 Hz, longer on a busy machine): five drags, three of them without Ctrl.
    int movedByDrags = 0;
    for (int tick = 0; tick < 90; ++tick)
    {
        const auto tickStart = Clock::now();
        // A drag every 20 ticks: 8 ticks of movement from the pad's centre, every other drag with Ctrl.
        const int phase = tick % 20;
        const auto modifiers = tick % 40 < 20 ? left : leftCtrl;
        const juce::Point<float> centre(pad.getWidth() / 2.0f, pad.getHeight() / 2.0f);
        if (phase == 0)
        {
            application().setHostParameterValueNotifyingHost(Index::firstCabinet1, 0.5f);
            application().setHostParameterValueNotifyingHost(Index::firstCabinet1 + 1, 0.5f);
            window->timerCallback();
            pad.mouseDown(PyravinTest::mouseEventOn(pad, centre, modifiers, 1, centre));
        }
        else if (phase < 9)
            pad.mouseDrag(PyravinTest::mouseEventOn(
                pad, centre + juce::Point<float>(3.0f * phase, 2.0f * phase), modifiers, 1, centre));
        else if (phase == 9)
        {
            pad.mouseUp(PyravinTest::mouseEventOn(pad, centre, {}, 1, centre));
            if (application().getHostParameterValue(Index::firstCabinet1) != 0.5f)
                ++movedByDrags;
        }
        window->timerCallback();
        application().dispatchHandOvers();
        PyravinTest::dispatchPendingMessages();
        std::this_thread::sleep_until(tickStart + std::chrono::milliseconds(33));
    }
    audio.stop();

    EXPECT_GT(audio.blocks, 100);
    EXPECT_GT(movedByDrags, 0);
    EXPECT_EQ(audio.allocations, 0);
    EXPECT_EQ(audio.locks, 0);
    // The controllers' last values reached the program (through the message thread) and the parameters.
    application().dispatchHandOvers();
    const float lastOutput = static_cast<float>(((audio.blocks - 1) * 5) % 128) / 127.0f;
    EXPECT_NEAR(application().getHostParameterValue(Index::outputLevel), lastOutput, 1e-4f);
    EXPECT_NEAR(application().getCurrentProgram().getParameterValue(Index::outputLevel), lastOutput, 1e-4f);
    filter->releaseResources();
}
