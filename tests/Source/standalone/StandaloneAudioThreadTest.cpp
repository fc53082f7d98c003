#include "DummyJackServer.h"
#include "JackDeviceSetup.h"
#include "TempFolder.h"
#include "TestDocumentsFolder.h"
#include "ThreadCallProbe.h"
#include "juce_ext/AudioApplication.h"
#include "standalone/StandalonePluginHolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace juce
{
// JUCE's Linux message loop step: dispatches one pending message; false when none was waiting.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// The program's processor writes the bank it makes in place of none: into this process's own documents.
const bool documentsOfItsOwn = (PyravinTest::pointDocumentsAtATestFolder("standalone-test"), true);

using InOuts = StandalonePluginHolder::PluginInOuts;
using Probe = PyravinTest::ThreadCallProbe;

using PyravinTest::DummyJackServer;
using PyravinTest::jackSetup;

/** A second callback of the device manager: it runs on the device's thread right after the holder's, tells
    the probe's entry of that thread, and counts the blocks in which the device manager's own mixing buffer
    (as many channels as the block has outputs, one at least; it never shrinks) had to grow. */
class ThreadWitness : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext(const float* const*, int, float* const* outputs, int numOutputs,
                                          int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int channel = 0; channel < numOutputs; ++channel)
            std::fill_n(outputs[channel], numSamples, 0.0f);
        const int64_t mixingSamples = static_cast<int64_t>(std::max(numOutputs, 1)) * numSamples;
        if (mixingSamples > largestMixingSamples.load())
        {
            largestMixingSamples.store(mixingSamples);
            mixingBufferGrowths.fetch_add(1);
        }
        thread.store(Probe::callingThread());
        blocks.fetch_add(1);
    }
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<int> thread{-1};
    std::atomic<int> blocks{0};
    std::atomic<int64_t> largestMixingSamples{0};
    std::atomic<int> mixingBufferGrowths{0};
};

/** Dispatches messages until the holder has delivered at least count more blocks (bounded by 20 s). */
bool playBlocks(StandalonePluginHolder& holder, int count)
{
    const int64_t target = holder.blocksProcessed.load() + count;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (holder.blocksProcessed.load() < target)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

/** Dispatches messages until done() holds (bounded by 20 s). */
template <typename Condition>
bool dispatchUntil(Condition done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::atomic<int> serversStarted{0};

/** The program's holder and application (usage reporting and the service layer as the program builds them)
    on a JACK server of the test's own, with the witness among the device manager's callbacks before the
    device opens: the holder is built while the server is not up yet, and opens the device as the settings
    dialog does once the server runs. */
class HolderOnJack
{
public:
    HolderOnJack()
    {
        ::setenv("JACK_DEFAULT_SERVER", serverName.c_str(), 1);
        ::setenv("JACK_NO_START_SERVER", "1", 1);
        settings.setValue("audioSetup", jackSetup().get());
        settings.setValue("shouldMuteInput", false);
        holder = std::make_unique<StandalonePluginHolder>(&settings, false, juce::String(),
                                                          juce::Array<InOuts>{InOuts{1, 2}});
        holder->deviceManager.addAudioCallback(&witness);
        jack = std::make_unique<DummyJackServer>(serverName);
        // The server needs a moment to come up (longer on a loaded machine).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (holder->deviceManager.getCurrentAudioDevice() == nullptr &&
               std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            serverRestarts = jack->restartIfEnded();
            holder->reopenAudioDevice();
        }
    }

    ~HolderOnJack()
    {
        holder->deviceManager.removeAudioCallback(&witness);
        holder.reset();
    }

    bool isPlaying() const { return holder->deviceManager.getCurrentAudioDevice() != nullptr; }

    /** What the window's strip would say, for a failure's message. */
    std::string problem() const
    {
        return holder->audioDeviceProblem.toString().toStdString() + " (the server was started again " +
               std::to_string(serverRestarts) + " times)";
    }

    /** Closes the device and opens it again, as a change in the settings dialog does; a JACK client that the
        loaded server does not let in at once is asked again (for up to 60 s). */
    bool restartDevice()
    {
        juce::AudioDeviceManager& manager = holder->deviceManager;
        const juce::AudioDeviceManager::AudioDeviceSetup setup = manager.getAudioDeviceSetup();
        manager.closeAudioDevice();
        witness.thread.store(-1);
        manager.restartLastAudioDevice();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (manager.getCurrentAudioDevice() == nullptr && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            manager.setAudioDeviceSetup(setup, false);
        }
        return manager.getCurrentAudioDevice() != nullptr;
    }

    /** The probe's entry of the device's thread, once it has run a block (-1 when it ran none in 20 s). */
    int deviceThread()
    {
        dispatchUntil([this] { return witness.thread.load() >= 0; });
        return witness.thread.load();
    }

    /** A name of this holder's own, so that a second holder of the process never looks for a server under
        the name of one that ended. */
    const std::string serverName =
        "pyravin-thread-" + std::to_string(::getpid()) + "-" + std::to_string(serversStarted.fetch_add(1));
    juce::ScopedJuceInitialiser_GUI gui;
    juce::PropertySet settings;
    ThreadWitness witness;
    std::unique_ptr<StandalonePluginHolder> holder;
    std::unique_ptr<DummyJackServer> jack;
    int serverRestarts = 0;
};

/** Sets HOME and the XDG folders to a folder of the test's own. */
struct TemporaryHome
{
    TemporaryHome()
    {
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home.path() / ".config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home.path() / ".local/share").c_str(), 1);
    }
    PyravinTest::TempFolder home;
};

/** The program's holder on a JACK server of the test's own, in a home of the test's own, in builds whose probe
    counts. */
class StandaloneAudioThreadFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Probe::isActive())
            GTEST_SKIP() << "the probe counts only in builds without sanitizers";
        home.emplace();
        jack.emplace();
        ASSERT_TRUE(jack->isPlaying()) << "the JACK device did not open: " << jack->problem();
    }

    std::optional<TemporaryHome> home;
    std::optional<HolderOnJack> jack; // ends before the home
};
} // namespace

// The program's holder and application on a JACK server: the JACK thread, from its first block on,
// allocates and frees nothing (but for the device manager's own mixing buffer, once) and never waits for the
// message thread's preparation of the application, at the start and when the device is restarted.
TEST_F(StandaloneAudioThreadFaults, TheDeviceThreadNeitherAllocatesNorWaitsFromTheFirstBlock)
{
    StandalonePluginHolder& holder = *jack->holder;

    for (const char* phase : {"start", "restart"})
    {
        SCOPED_TRACE(phase);
        ASSERT_TRUE(playBlocks(holder, 60));
        const int thread = jack->deviceThread();
        ASSERT_GE(thread, 0);
        const Probe::Counts start = Probe::of(thread);
        ASSERT_TRUE(playBlocks(holder, 400)); // about 2 s
        const Probe::Counts play = Probe::of(thread);
        // JUCE's device manager sizes its mixing buffer in the first block of its life, and would size it
        // again (an allocation and a free) if a later block brought more outputs: JACK reports a connection
        // made at the device's opening a cycle or more later on a loaded machine, and the device restarts
        // then, but every block passes the ticked outputs, connected or not yet. That one allocation is all.
        const int growths = jack->witness.mixingBufferGrowths.exchange(0);
        EXPECT_LE(growths, std::string(phase) == "start" ? 1 : 0);
        EXPECT_LE(start.allocations, 1);
        std::printf(
            "%s: the device thread made %lld allocations and %lld frees to the first blocks "
            "(the device manager's mixing buffer grew %d times), %lld and %lld in 400 blocks of play, "
            "and waited at most %lld us for a lock\n",
            phase, static_cast<long long>(start.allocations), static_cast<long long>(start.frees), growths,
            static_cast<long long>(play.allocations - start.allocations),
            static_cast<long long>(play.frees - start.frees),
            static_cast<long long>(play.longestLockWaitMicroseconds));
        EXPECT_LE(start.allocations, growths);
        EXPECT_LE(start.frees, std::max(growths - 1, 0));
        EXPECT_EQ(play.allocations, start.allocations);
        EXPECT_EQ(play.frees, start.frees);
        // A block that waited for the application's preparation waits milliseconds; a brief hand-over of
        // the device manager's callback list, microseconds.
        EXPECT_LT(play.longestLockWaitMicroseconds, 1000);

        if (std::string(phase) == "start")
        {
            ASSERT_TRUE(jack->restartDevice()) << "the JACK device did not open again";
        }
    }
}

// MIDI reaches the application through the player's buffers, which are made before the device starts: the
// first message of the run (it completes a MIDI learn) and bursts of 400, 2,000 and 20,000 control changes,
// each pushed at once, neither allocate nor free on the device's thread, and the last value of each burst is
// the one the learned parameter holds.
TEST_F(StandaloneAudioThreadFaults, MidiBurstsReachTheApplicationWithoutAllocatingOnTheDeviceThread)
{
    StandalonePluginHolder& holder = *jack->holder;
    auto& application =
        dynamic_cast<Pyravin::juce_ext::AudioApplication&>(*holder.processor).getApplication();
    ASSERT_NE(application.getMidiLearnHandler(), nullptr);

    // JACK reports the connections of the ports a moment after the device opened; the device then restarts
    // with the outputs it reports, and the device manager's mixing buffer grows (see the test above).
    juce::AudioIODevice* device = holder.deviceManager.getCurrentAudioDevice();
    ASSERT_TRUE(
        dispatchUntil([device] { return device->getActiveOutputChannels().countNumberOfSetBits() == 2; }));
    ASSERT_TRUE(playBlocks(holder, 60));
    const int thread = jack->deviceThread();
    ASSERT_GE(thread, 0);
    // "Output Level" of the preset, learned from the first control change, from 0.2 to 0.8.
    constexpr int outputLevel = 192;
    application.enableMidiLearn(0, outputLevel, 0.2f, 0.8f, Pyravin::Variant(), false, nullptr);
    ASSERT_TRUE(playBlocks(holder, 10));
    const Probe::Counts before = Probe::of(thread);

    const auto send = [&holder](int controller, int value)
    {
        juce::MidiMessage message = juce::MidiMessage::controllerEvent(1, controller, value);
        message.setTimeStamp(juce::Time::getMillisecondCounterHiRes() * 0.001);
        holder.player.handleIncomingMidiMessage(nullptr, message);
    };
    send(7, 64);
    ASSERT_TRUE(dispatchUntil([&] { return !application.getMidiLearnHandler()->isLearning(); }))
        << "the first control change did not complete the learn";
    ASSERT_TRUE(application.getMidiLearnHandler()->hasCCBinding(7));

    struct Burst
    {
        int messages;
        int lastValue;
        float level;
    };
    // The last burst is more than the player's queue holds: its newest values are kept.
    for (const Burst burst : {Burst{400, 127, 0.8f}, Burst{2000, 0, 0.2f}, Burst{20000, 127, 0.8f}})
    {
        SCOPED_TRACE(burst.messages);
        // Other controllers between the learned one's values, which end on lastValue.
        for (int i = 0; i < burst.messages - 1; ++i)
            send(i % 2 == 0 ? 7 : 20 + i % 90, (i * 37) % 128);
        send(7, burst.lastValue);
        ASSERT_TRUE(dispatchUntil(
            [&] { return std::abs(application.getHostParameterValue(outputLevel) - burst.level) < 1e-6f; }))
            << "the burst's last value did not reach the parameter: "
            << application.getHostParameterValue(outputLevel);
    }
    ASSERT_TRUE(playBlocks(holder, 20));

    const Probe::Counts after = Probe::of(thread);
    std::printf("MIDI: the device thread made %lld allocations and %lld frees for the first message and the "
                "bursts, and waited at most %lld us for a lock\n",
                static_cast<long long>(after.allocations - before.allocations),
                static_cast<long long>(after.frees - before.frees),
                static_cast<long long>(after.longestLockWaitMicroseconds));
    EXPECT_EQ(after.allocations, before.allocations);
    EXPECT_EQ(after.frees, before.frees);
}
