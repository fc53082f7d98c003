// A MIDI controller bound to a host parameter while the host's own parameter objects hold the values (the
// JUCE bridge's connection): inside a block the value is stored there and applied, and the host's listeners,
// whose notification locks, hear of it on the message thread only.

#include "engine/application/KavaroAudioApplication.h"
#include "engine/application/KavaroProgramLayout.h"
#include "pyravin_audio/application/MidiEvent.h"
#include "pyravin_core/threads/AudioThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using Pyravin::MidiEvent;
using Layout = KavaroProgramLayout;

/** The host's parameter objects as the JUCE bridge has them: atomic values, a notifying setter that reports
    back to the application on the calling thread, and the message thread's notification. Records which
    thread called what. */
class RecordingHostConnection : public Pyravin::AudioApplication::HostParameterConnection
{
public:
    explicit RecordingHostConnection(Pyravin::AudioApplication& application)
        : application(application), values(static_cast<size_t>(application.getNumHostParameters()))
    {
        for (int i = 0; i < application.getNumHostParameters(); ++i)
            values[static_cast<size_t>(i)].store(application.getHostParameterValue(i));
        application.connectHostParameters(this);
    }
    ~RecordingHostConnection() override { application.connectHostParameters(nullptr); }

    float getValue(int index) const override { return values[static_cast<size_t>(index)].load(); }
    void setValue(int index, float value) override { values[static_cast<size_t>(index)].store(value); }
    void setValueNotifyingHost(int index, float value) override
    {
        if (Pyravin::AudioThread::isCurrent())
            notifyingCallsInBlocks.fetch_add(1);
        setValue(index, value);
        application.parameterValueChanged(index, value);
    }
    void notifyHost(int index, float value) override
    {
        if (Pyravin::AudioThread::isCurrent())
            notifyingCallsInBlocks.fetch_add(1);
        else
            notifications.emplace_back(index, value); // the message thread's own list
    }
    void beginGesture(int index) override { application.parameterGestureChanged(index, true); }
    void endGesture(int index) override { application.parameterGestureChanged(index, false); }

    std::atomic<int> notifyingCallsInBlocks{0};
    std::vector<std::pair<int, float>> notifications;

private:
    Pyravin::AudioApplication& application;
    std::vector<std::atomic<float>> values;
};

/** The application (no cabinets needed: the bound parameters are the output level and the gate threshold)
    at 48 kHz, block 64, with controllers learnt for parameters. */
struct ConnectedApplication
{
    ConnectedApplication() { application->prepareToPlay(48000.0, 64); }

    /** Binds the controller number (channel 1) to the parameter by a learn completed in a block. */
    void learnController(int parameterIndex, int controllerNumber)
    {
        application->enableMidiLearn(0, parameterIndex, 0.0f, 1.0f, Pyravin::Variant(), false, nullptr);
        const auto learn = MidiEvent::controller(1, controllerNumber, 64);
        playBlock(&learn, 1);
        application->dispatchPostedCalls();
    }

    void playBlock(const MidiEvent* events, int numEvents)
    {
        for (int i = 0; i < 64; ++i)
            left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] = 0.1f;
        float* channels[2] = {left.data(), right.data()};
        application->processBlock(channels, 1, 2, 64, events, numEvents);
    }

    std::unique_ptr<KavaroAudioApplication> application = std::make_unique<KavaroAudioApplication>(false);
    std::vector<float> left = std::vector<float>(64), right = std::vector<float>(64);
};

/** Plays a MIDI change inside a block once, at the moment the message thread tells the host of a value of
    the trigger index (the controller bringing a slot's host parameters up to a model just placed). */
class InterruptingHostConnection : public RecordingHostConnection
{
public:
    InterruptingHostConnection(KavaroAudioApplication& application, int triggerIndex,
                               Pyravin::MidiEvent change)
        : RecordingHostConnection(application), application(application), triggerIndex(triggerIndex),
          change(change)
    {
    }
    void setValueNotifyingHost(int index, float value) override
    {
        RecordingHostConnection::setValueNotifyingHost(index, value);
        interruptAt(index);
    }
    void notifyHost(int index, float value) override
    {
        RecordingHostConnection::notifyHost(index, value);
        interruptAt(index);
    }

private:
    void interruptAt(int index)
    {
        if (index != triggerIndex || Pyravin::AudioThread::isCurrent() || std::exchange(played, true))
            return;
        const Pyravin::AudioThread::Scope block;
        application.onMidiMessage(change);
    }

    KavaroAudioApplication& application;
    int triggerIndex;
    Pyravin::MidiEvent change;
    bool played = false;
};

float outputGainOf(float value)
{
    return std::pow(10.0f, (48.0f * value - 24.0f) * 0.05f);
}
} // namespace

// Controllers on "Output Level" inside blocks: the value is stored in the host's object and heard in the
// block itself; the host's notification (one per parameter, with the latest value) and the program's copy
// follow on the message thread.
TEST(HostParameterHandOverFaults, ABlockStoresTheValueAndTheHostHearsOfItOnTheMessageThread)
{
    ConnectedApplication rig;
    rig.learnController(Layout::Index::outputLevel, 40);
    rig.learnController(Layout::Index::noiseGateThreshold, 41);
    RecordingHostConnection host(*rig.application);

    const MidiEvent events[] = {MidiEvent::controller(1, 40, 0), MidiEvent::controller(1, 41, 127),
                                MidiEvent::controller(1, 40, 127)};
    rig.playBlock(events, 3);
    EXPECT_EQ(host.notifyingCallsInBlocks.load(), 0);
    EXPECT_TRUE(host.notifications.empty());
    EXPECT_EQ(host.getValue(Layout::Index::outputLevel), 1.0f);
    EXPECT_EQ(host.getValue(Layout::Index::noiseGateThreshold), 1.0f);
    EXPECT_FLOAT_EQ(rig.application->getOutputGain(), outputGainOf(1.0f));

    rig.application->dispatchHandOvers();
    const std::vector<std::pair<int, float>> expected = {{Layout::Index::noiseGateThreshold, 1.0f},
                                                         {Layout::Index::outputLevel, 1.0f}};
    EXPECT_EQ(host.notifications, expected);
    EXPECT_EQ(rig.application->getCurrentProgram().getParameterValue(Layout::Index::outputLevel), 1.0f);

    // Nothing new: nothing to tell. A change from the message thread itself still goes through the host.
    host.notifications.clear();
    rig.application->dispatchHandOvers();
    EXPECT_TRUE(host.notifications.empty());
    rig.application->setHostParameterValueNotifyingHost(Layout::Index::outputLevel, 0.5f);
    EXPECT_FLOAT_EQ(rig.application->getOutputGain(), 1.0f);
    EXPECT_EQ(rig.application->getCurrentProgram().getParameterValue(Layout::Index::outputLevel), 0.5f);
}

// The audio thread moves two bound parameters every block while the message thread empties the hand-over
// queue and turns the same parameters as a knob would: the host is told only on the message thread, and after
// the last block it has heard each parameter's final value. Run under ThreadSanitizer.
TEST(HostParameterHandOverFaults, ThreadSafetyOfBlockValuesAndMessageThreadNotifications)
{
    ConnectedApplication rig;
    rig.learnController(Layout::Index::outputLevel, 40);
    rig.learnController(Layout::Index::noiseGateThreshold, 41);
    RecordingHostConnection host(*rig.application);

    // The last block, which sets both to 1, waits until the message thread has stopped turning the knob.
    constexpr int numBlocks = 3000;
    std::atomic<int> blocks{0};
    std::atomic<bool> knobReleased{false};
    std::thread audio(
        [&]
        {
            std::vector<float> left(64), right(64);
            for (int b = 0; b < numBlocks; ++b)
            {
                if (b == numBlocks - 1)
                    while (!knobReleased.load())
                        std::this_thread::yield();
                for (int i = 0; i < 64; ++i)
                    left[static_cast<size_t>(i)] = right[static_cast<size_t>(i)] = 0.1f;
                const int value = b == numBlocks - 1 ? 127 : (b * 37) % 128;
                const MidiEvent events[] = {MidiEvent::controller(1, 40, value),
                                            MidiEvent::controller(1, 41, value)};
                float* channels[2] = {left.data(), right.data()};
                rig.application->processBlock(channels, 1, 2, 64, events, 2);
                blocks.fetch_add(1);
            }
        });
    for (int turn = 0; blocks.load() < numBlocks - 1; ++turn)
    {
        rig.application->dispatchHandOvers();
        rig.application->beginHostParameterGesture(Layout::Index::outputLevel);
        rig.application->setHostParameterValueNotifyingHost(Layout::Index::outputLevel,
                                                            static_cast<float>(turn % 10) / 10.0f);
        rig.application->endHostParameterGesture(Layout::Index::outputLevel);
        std::this_thread::yield();
    }
    knobReleased.store(true);
    audio.join();
    host.notifications.clear();
    rig.application->dispatchHandOvers();

    EXPECT_EQ(host.notifyingCallsInBlocks.load(), 0);
    const std::vector<std::pair<int, float>> expected = {{Layout::Index::noiseGateThreshold, 1.0f},
                                                         {Layout::Index::outputLevel, 1.0f}};
    EXPECT_EQ(host.notifications, expected);
    EXPECT_EQ(rig.application->getCurrentProgram().getParameterValue(Layout::Index::outputLevel), 1.0f);
    EXPECT_FLOAT_EQ(rig.application->getOutputGain(), outputGainOf(1.0f));
}

// A controller bound to a parameter of a slot moves while the controller copies what a model just placed
// plays into the slot's host parameters: the change reaches both processors, and the host parameter and the
// preset end with it.
TEST(HostParameterHandOverFaults, AMidiChangeDuringAModelPlacementReachesTheProcessors)
{
    constexpr int slot = 6;
    const int trigger = Layout::getSlotBlockStart(slot), bound = trigger + 1;
    ConnectedApplication rig;
    rig.learnController(bound, 42);
    const std::unique_ptr<KavaroModule::Instance> fresh(
        rig.application->getController().getModule(Kavaro::Model::DigitalDelay)->createInstance());
    ASSERT_EQ(fresh->getProcessor(0).getParameterFlags(1) & Pyravin::ParametricComponent::Flags::Locked, 0u);
    const float placed = fresh->getProcessor(0).getParameterValue(1);
    const float moved = placed > 0.5f ? 0.0f : 1.0f;
    InterruptingHostConnection host(*rig.application, trigger,
                                    MidiEvent::controller(1, 42, moved > 0.5f ? 127 : 0));

    KavaroModule::Instance* instance =
        rig.application->getController().insertModule(Kavaro::Model::DigitalDelay, slot);
    ASSERT_NE(instance, nullptr);
    rig.application->dispatchHandOvers();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(instance->getProcessor(i).getParameterValue(1), moved);
    EXPECT_EQ(host.getValue(bound), moved);
    EXPECT_EQ(rig.application->getHostParameterValue(bound), moved);
    EXPECT_EQ(rig.application->getCurrentProgram().getParameterValue(bound), moved);
}
