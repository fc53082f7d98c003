#include "DummyJackServer.h"
#include "JackDeviceSetup.h"
#include "TempFolder.h"
#include "TestDocumentsFolder.h"
#include "ThreadCallProbe.h"
#include "standalone/StandalonePluginHolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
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

/** A second callback of the device manager: it runs on the device's thread right after the holder's and
    tells which thread that is. */
class ThreadWitness : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext(const float* const*, int, float* const* outputs, int numOutputs,
                                          int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int channel = 0; channel < numOutputs; ++channel)
            std::fill_n(outputs[channel], numSamples, 0.0f);
        thread.store(pthread_self());
        blocks.fetch_add(1);
    }
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<pthread_t> thread{0};
    std::atomic<int> blocks{0};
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
} // namespace

// The program's holder and application (usage reporting and the service layer as the program builds them)
// on a JACK server: the JACK thread, from its first block on, allocates and frees nothing (but for the device
// manager's own buffer) and never waits for the message thread's preparation of the application, at the start
// and when the device is restarted.
TEST(StandaloneAudioThreadFaults, TheDeviceThreadNeitherAllocatesNorWaitsFromTheFirstBlock)
{
    if (!Probe::isActive())
        GTEST_SKIP() << "the probe counts only in builds without sanitizers";
    PyravinTest::TempFolder home;
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home.path() / ".local/share").c_str(), 1);
    DummyJackServer jack("pyravin-thread-" + std::to_string(::getpid()));
    ASSERT_TRUE(jack.started());
    juce::ScopedJuceInitialiser_GUI gui;

    juce::PropertySet settings;
    settings.setValue("audioSetup", jackSetup().get());
    settings.setValue("shouldMuteInput", false);

    // The server needs a moment to come up; the holder opens the device when it is built.
    std::unique_ptr<StandalonePluginHolder> holder;
    for (int attempt = 0; attempt < 100 && holder == nullptr; ++attempt)
    {
        holder = std::make_unique<StandalonePluginHolder>(&settings, false, juce::String(),
                                                          juce::Array<InOuts>{InOuts{1, 2}});
        if (holder->deviceManager.getCurrentAudioDevice() == nullptr)
        {
            holder.reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_NE(holder, nullptr) << "the JACK device did not open";

    for (const char* phase : {"start", "restart"})
    {
        SCOPED_TRACE(phase);
        ASSERT_TRUE(playBlocks(*holder, 50));
        ThreadWitness witness;
        holder->deviceManager.addAudioCallback(&witness);
        ASSERT_TRUE(playBlocks(*holder, 10));
        const pthread_t thread = witness.thread.load();
        ASSERT_NE(thread, pthread_t{0});
        const Probe::Counts start = Probe::of(thread);
        ASSERT_TRUE(playBlocks(*holder, 400)); // about 2 s
        const Probe::Counts play = Probe::of(thread);
        holder->deviceManager.removeAudioCallback(&witness);
        std::printf("%s: the device thread made %lld allocations and %lld frees to the first blocks, %lld "
                    "and %lld in 400 blocks of play, and waited at most %lld us for a lock\n",
                    phase, static_cast<long long>(start.allocations), static_cast<long long>(start.frees),
                    static_cast<long long>(play.allocations - start.allocations),
                    static_cast<long long>(play.frees - start.frees),
                    static_cast<long long>(play.longestLockWaitMicroseconds));
        // JUCE's device manager sizes its mixing buffer in the first block of its life (one allocation,
        // kept for good); the program's own code allocates and frees nothing.
        EXPECT_LE(start.allocations, 1);
        EXPECT_EQ(play.allocations, start.allocations);
        EXPECT_EQ(play.frees, 0);
        // A block that waited for the application's preparation waits milliseconds; a brief hand-over of
        // the device manager's callback list, microseconds.
        EXPECT_LT(play.longestLockWaitMicroseconds, 1000);

        holder->deviceManager.closeAudioDevice();
        holder->deviceManager.restartLastAudioDevice();
        ASSERT_NE(holder->deviceManager.getCurrentAudioDevice(), nullptr);
    }
}
