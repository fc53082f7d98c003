#include "DummyJackServer.h"
#include "GuiTestEnvironment.h"
#include "JackDeviceSetup.h"
#include "TestDocumentsFolder.h"
#include "engine/application/KavaroAudioApplication.h"
#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_gui_basics/editors/EditorApplicationAccess.h"
#include "standalone/StandalonePluginEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
// The program's processor writes the bank it makes in place of none: into this process's own documents.
const bool documentsOfItsOwn = (PyravinTest::pointDocumentsAtATestFolder("standalone-test"), true);

using InOuts = StandalonePluginHolder::PluginInOuts;

struct ApplicationLookAndFeel
{
    static juce::LookAndFeel& get() { return KavaroLookAndFeel::getInstance(); }
};

const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new PyravinTest::GuiTestEnvironment<ApplicationLookAndFeel>());

using PyravinTest::DummyJackServer;
using PyravinTest::jackSetup;

/** How long a test's JACK server may take to come up and be reached: long on a loaded machine, where a server
    starting beside another one's start or end also gives up now and then and is started again. */
constexpr auto jackStartLimit = std::chrono::seconds(60);

/** This test's JACK server name, which no other process uses. */
std::string testServerName()
{
    return "pyravin-test-" + std::to_string(::getpid());
}

/** Waits until the test's server lists its ports, starting it again if it ended; false after jackStartLimit. */
bool waitForJackPorts(DummyJackServer& jack);
} // namespace

TEST(StandaloneAudio, BlocksRunThroughTheChainWhileTheWindowIsUp)
{
    DummyJackServer jack(testServerName());
    ASSERT_TRUE(jack.started());
    ASSERT_TRUE(waitForJackPorts(jack)) << "the JACK server did not come up";

    juce::PropertySet settings;
    settings.setValue("audioSetup", jackSetup().get());

    // The server needs a moment to come up (and, beside other servers starting, now and then a second start);
    // the window's holder opens the device when it is built.
    std::unique_ptr<StandalonePluginEditor> window;
    for (const auto deadline = std::chrono::steady_clock::now() + jackStartLimit;
         std::chrono::steady_clock::now() < deadline;)
    {
        window = std::make_unique<StandalonePluginEditor>(
            "QVN Veloria - Marrowind", juce::Colours::black, &settings, false, juce::String(),
            juce::Array<InOuts>{InOuts{2, 2}, InOuts{1, 2}, InOuts{1, 1}});
        if (window->getPluginHolder()->deviceManager.getCurrentAudioDevice() != nullptr &&
            window->getPluginHolder()->deviceManager.getCurrentAudioDeviceType() == "JACK")
            break;
        window.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        jack.restartIfEnded();
    }
    ASSERT_NE(window, nullptr) << "the JACK device did not open";
    window->setVisible(true);

    StandalonePluginHolder& holder = *window->getPluginHolder();
    EXPECT_TRUE(static_cast<bool>(holder.muteInput.getValue()));
    auto* content =
        dynamic_cast<StandalonePluginEditor::MainContentComponent*>(window->getContentComponent());
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(content->isShowingNotification());
    EXPECT_FALSE(window->getIoSetupButton().isVisible());

    const int64_t before = holder.blocksProcessed.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (holder.blocksProcessed.load() - before < 100 && std::chrono::steady_clock::now() < deadline)
    {
        PyravinTest::dispatchPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GE(holder.blocksProcessed.load() - before, 100) << "the device stopped delivering blocks";
    EXPECT_NE(holder.player.getCurrentProcessor(), nullptr);

    // Unmuting hides the strip and brings back the window's own settings button.
    holder.muteInput.setValue(false);
    PyravinTest::dispatchPendingMessages();
    EXPECT_FALSE(content->isShowingNotification());
    EXPECT_TRUE(window->getIoSetupButton().isVisible());

    window.reset();
    EXPECT_TRUE(settings.containsKey("windowX"));
    EXPECT_FALSE(settings.getBoolValue("shouldMuteInput", true));
}

namespace
{
/** What jack_lsp -c prints for the running test server: each port, then its connections indented. A jack_lsp
    that hangs (a JACK client now and then never returns on a loaded machine) is ended after 10 s. */
std::string jackConnectionsOnce()
{
    std::string text;
    if (FILE* pipe = ::popen("timeout 10 jack_lsp -c 2>/dev/null", "r"))
    {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
            text += buffer;
        ::pclose(pipe);
    }
    return text;
}

/** jack_lsp -c's listing of the running server. A listing without the server's own playback port is a
    jack_lsp that could not reach the server (it fails now and then while another server starts or stops):
    it is asked again, for up to 10 s. */
std::string jackConnections()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string text = jackConnectionsOnce();
    while (text.find("system:playback_1") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        text = jackConnectionsOnce();
    }
    return text;
}

/** The lines indented below port in jack_lsp -c's listing. */
std::vector<std::string> connectionsOf(const std::string& listing, const std::string& port)
{
    std::vector<std::string> connections;
    std::istringstream lines(listing);
    bool inPort = false;
    for (std::string line; std::getline(lines, line);)
    {
        const bool indented = !line.empty() && line[0] == ' ';
        if (!indented)
            inPort = line == port;
        else if (inPort)
            connections.push_back(line.substr(line.find_first_not_of(' ')));
    }
    return connections;
}

std::unique_ptr<StandalonePluginEditor> openWindow(juce::PropertySet& settings)
{
    return std::make_unique<StandalonePluginEditor>(
        "QVN Veloria - Marrowind", juce::Colours::black, &settings, false, juce::String(),
        juce::Array<InOuts>{InOuts{2, 2}, InOuts{1, 2}, InOuts{1, 1}});
}
} // namespace

TEST(StandaloneAudio, AFirstStartUnderJackPlaysOnTwoOutputsAsTheProgram)
{
    DummyJackServer jack(testServerName());
    ASSERT_TRUE(jack.started());
    // A first start under JACK finds the server running: the program's first look is after it came up.
    ASSERT_TRUE(waitForJackPorts(jack)) << "the JACK server did not come up";

    // No stored setup: the driver's default device with the channels of a first start. (A machine with a
    // sound card would start on ALSA; choosing JACK then opens JACK's default device the same way.)
    juce::PropertySet settings;
    std::unique_ptr<StandalonePluginEditor> window;
    for (const auto deadline = std::chrono::steady_clock::now() + jackStartLimit;
         std::chrono::steady_clock::now() < deadline;)
    {
        window = openWindow(settings);
        auto& manager = window->getPluginHolder()->deviceManager;
        if (manager.getCurrentAudioDeviceType() != "JACK")
            manager.setCurrentAudioDeviceType("JACK", true);
        if (manager.getCurrentAudioDevice() != nullptr)
            break;
        window.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        jack.restartIfEnded();
    }
    ASSERT_NE(window, nullptr) << "the JACK device did not open";
    StandalonePluginHolder& holder = *window->getPluginHolder();
    juce::AudioIODevice* device = holder.deviceManager.getCurrentAudioDevice();
    // JACK reports the connections of the ports it opened a moment later.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (device->getActiveOutputChannels().countNumberOfSetBits() < 2 &&
           std::chrono::steady_clock::now() < deadline)
    {
        PyravinTest::dispatchPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ(device->getActiveInputChannels().countNumberOfSetBits(), 1);
    PyravinTest::dispatchPendingMessages();
    EXPECT_EQ(holder.audioDeviceProblem.toString(), juce::String());

    const std::string listing = jackConnections();
    EXPECT_EQ(connectionsOf(listing, "Marrowind:out_1"), std::vector<std::string>{"system:playback_1"})
        << listing;
    EXPECT_EQ(connectionsOf(listing, "Marrowind:out_2"), std::vector<std::string>{"system:playback_2"})
        << listing;
    EXPECT_EQ(listing.find("JUCEJack"), std::string::npos) << listing;
}

TEST(StandaloneAudio, AStoredJackSetupWithoutAServerIsExplainedOnTheStrip)
{
    // The stored driver is JACK, but no server of this name runs.
    ::setenv("JACK_DEFAULT_SERVER", ("pyravin-absent-" + std::to_string(::getpid())).c_str(), 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    juce::PropertySet settings;
    settings.setValue("audioSetup", jackSetup().get());
    settings.setValue("shouldMuteInput", false);

    auto window = openWindow(settings);
    window->setVisible(true);
    PyravinTest::dispatchPendingMessages();
    StandalonePluginHolder& holder = *window->getPluginHolder();
    EXPECT_EQ(holder.deviceManager.getCurrentAudioDevice(), nullptr);
    auto* content =
        dynamic_cast<StandalonePluginEditor::MainContentComponent*>(window->getContentComponent());
    ASSERT_NE(content, nullptr);
    // Even with the input unmuted, the strip stays up, says why in words and offers the settings.
    EXPECT_TRUE(content->isShowingNotification());
    const juce::String message = content->getNotificationArea().messageLabel.getText();
    EXPECT_TRUE(message.startsWith("JACK is not running")) << message;
    EXPECT_TRUE(message.contains("Audio/MIDI Settings")) << message;
    EXPECT_TRUE(content->getNotificationArea().settingsButton.isShowing());

    // The stored choice is kept for the next start, when the server may run.
    window.reset();
    const auto stored = settings.getXmlValue("audioSetup");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getStringAttribute("deviceType"), "JACK");
}

TEST(StandaloneAudio, TheApplicationGivesEditorsItsProgramAndMetadata)
{
    std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
    auto* access = dynamic_cast<Pyravin::juce_ext::EditorApplicationAccess*>(processor.get());
    ASSERT_NE(access, nullptr);
    auto& bridge = dynamic_cast<Pyravin::juce_ext::AudioApplication&>(*processor);
    EXPECT_EQ(&access->getEditorCurrentProgram(), &bridge.getApplication().getCurrentProgram());

    const Pyravin::String routing("Routing");
    EXPECT_TRUE(
        access->setEditorMetadataValue(routing, Pyravin::Variant(Pyravin::String("Stereo"))).isSuccess());
    EXPECT_EQ(access->getEditorCurrentProgram().getMetadataValue(routing).stringValue().toStdString(),
              "Stereo");
    EXPECT_TRUE(
        access->setEditorMetadataValue(routing, Pyravin::Variant(Pyravin::String("Sideways"))).failed());
}

TEST(StandaloneAudio, TheProgramsApplicationReportsUsage)
{
    std::unique_ptr<juce::AudioProcessor> processor(createPluginFilter());
    auto& bridge = dynamic_cast<Pyravin::juce_ext::AudioApplication&>(*processor);
    auto& application = dynamic_cast<KavaroAudioApplication&>(bridge.getApplication());
    EXPECT_NE(application.getServiceLayer(), nullptr);
}

namespace
{
/** Waits up to 20 s for the running test server to list its playback ports (a loaded machine starts it
    slowly). */
bool waitForJackPorts(DummyJackServer& jack)
{
    const auto deadline = std::chrono::steady_clock::now() + jackStartLimit;
    while (jackConnectionsOnce().find("system:playback_1") == std::string::npos)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        jack.restartIfEnded();
    }
    return true;
}
} // namespace

/** The open "Audio/MIDI Settings" dialogs, closed. */
void closeDialogs()
{
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*>(juce::TopLevelWindow::getTopLevelWindow(i)))
            dialog->exitModalState(0);
    PyravinTest::dispatchPendingMessages();
}

// The program started while no JACK server runs, the server started after it. Without a stored setup (the
// last session ran a first start's JACK device) the driver list shows none: choosing JACK there opens the
// server's default ports. With JACK stored, the list shows JACK already: opening the settings opens its
// ports. Either way both ports and the channels of a first start, and audio flows (both used to stay "<< none
// >>", silent, until set by hand).
TEST(StandaloneAudioFaults, AJackServerStartedAfterTheProgramPlaysOnceJackIsChosen)
{
    struct Case
    {
        const char* what;
        bool storedJack;
    };
    for (const Case c :
         {Case{"no stored setup, JACK chosen", false}, Case{"JACK stored, settings opened", true}})
    {
        const std::string server = "pyravin-late-" + std::to_string(::getpid()) + (c.storedJack ? "-s" : "");
        ::setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
        ::setenv("JACK_NO_START_SERVER", "1", 1);
        juce::PropertySet settings;
        if (c.storedJack)
            settings.setValue("audioSetup", jackSetup().get());
        settings.setValue("shouldMuteInput", false);
        auto window = openWindow(settings);
        window->setVisible(true);
        PyravinTest::dispatchPendingMessages();
        StandalonePluginHolder& holder = *window->getPluginHolder();
        if (holder.deviceManager.getCurrentAudioDevice() != nullptr)
            GTEST_SKIP() << "a sound card opened: " << holder.deviceManager.getCurrentAudioDeviceType();

        DummyJackServer jack(server);
        ASSERT_TRUE(jack.started());
        ASSERT_TRUE(waitForJackPorts(jack)) << "the JACK server did not come up";

        if (c.storedJack)
        {
            holder.showAudioSettingsDialog();
            PyravinTest::dispatchPendingMessages();
        }
        else
        {
            // The dialog's content, and JACK chosen in its "Audio device type" list, which shows none.
            const auto bounds = holder.getChannelBounds();
            StandalonePluginHolder::SettingsComponent dialog(holder, holder.deviceManager, bounds.minInputs,
                                                             bounds.maxInputs, bounds.minOutputs,
                                                             bounds.maxOutputs);
            juce::ComboBox* types = nullptr;
            for (juce::Component* child : dialog.getDeviceSelector().getChildren())
                if (auto* list = dynamic_cast<juce::ComboBox*>(child); list != nullptr && types == nullptr)
                    types = list;
            ASSERT_NE(types, nullptr) << c.what;
            EXPECT_EQ(types->getText(), juce::String()) << c.what;
            int jackId = 0;
            for (int i = 0; i < types->getNumItems(); ++i)
                if (types->getItemText(i) == "JACK")
                    jackId = types->getItemId(i);
            ASSERT_NE(jackId, 0) << c.what;
            types->setSelectedId(jackId, juce::sendNotificationSync);
            PyravinTest::dispatchPendingMessages();
        }
        // A loaded server now and then lets no client in at once (JUCE lists no JACK ports then): the player
        // tries again, as choosing JACK or opening the settings does, for up to 20 s.
        const auto retryDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (holder.deviceManager.getCurrentAudioDevice() == nullptr &&
               std::chrono::steady_clock::now() < retryDeadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (c.storedJack)
            {
                closeDialogs();
                holder.showAudioSettingsDialog();
            }
            else
                holder.openDefaultDeviceOfChosenType();
            PyravinTest::dispatchPendingMessages();
        }

        juce::AudioIODevice* device = holder.deviceManager.getCurrentAudioDevice();
        ASSERT_NE(device, nullptr) << c.what << ": no device open";
        EXPECT_EQ(holder.deviceManager.getCurrentAudioDeviceType(), "JACK") << c.what;
        const auto setup = holder.deviceManager.getAudioDeviceSetup();
        EXPECT_EQ(setup.outputDeviceName, "system") << c.what;
        EXPECT_EQ(setup.inputDeviceName, "system") << c.what;
        // JACK reports the connections of the ports it opened a moment later (on a loaded machine a cycle or
        // more after the device opened).
        const auto portsDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((device->getActiveOutputChannels().countNumberOfSetBits() < 2 ||
                device->getActiveInputChannels().countNumberOfSetBits() < 1) &&
               std::chrono::steady_clock::now() < portsDeadline)
        {
            PyravinTest::dispatchPendingMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(device->getActiveOutputChannels().countNumberOfSetBits(), 2) << c.what;
        EXPECT_EQ(device->getActiveInputChannels().countNumberOfSetBits(), 1) << c.what;

        const int64_t before = holder.blocksProcessed.load();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (holder.blocksProcessed.load() - before < 100 && std::chrono::steady_clock::now() < deadline)
        {
            PyravinTest::dispatchPendingMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_GE(holder.blocksProcessed.load() - before, 100) << c.what << ": no audio flows";
        EXPECT_EQ(holder.audioDeviceProblem.toString(), juce::String()) << c.what;
        const std::string listing = jackConnections();
        EXPECT_EQ(connectionsOf(listing, "Marrowind:out_1"), std::vector<std::string>{"system:playback_1"})
            << c.what << "\n"
            << listing;
        EXPECT_EQ(connectionsOf(listing, "Marrowind:out_2"), std::vector<std::string>{"system:playback_2"})
            << c.what << "\n"
            << listing;
        EXPECT_EQ(connectionsOf(listing, "Marrowind:in_1"), std::vector<std::string>{"system:capture_1"})
            << c.what << "\n"
            << listing;
        closeDialogs();
        window.reset();
    }
}

namespace
{
/** A tone of JACK's metronome client (jack_metro: a beat of 880 Hz, amplitude 0.5, every 100 ms) on the
    running test server, its port named by port(); the client ends with the object. */
class JackTone
{
public:
    explicit JackTone(std::string clientName) : name(std::move(clientName))
    {
        pid = ::fork();
        if (pid == 0)
        {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int devNull = ::open("/dev/null", O_RDWR);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
            ::execlp("jack_metro", "jack_metro", "-n", name.c_str(), "-b", "600", "-D", "50",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }

    ~JackTone()
    {
        if (pid > 0)
        {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }

    JackTone(const JackTone&) = delete;
    JackTone& operator=(const JackTone&) = delete;

    std::string port() const { return name + ":600_bpm"; }

private:
    std::string name;
    pid_t pid = -1;
};

/** Connects (or with "jack_disconnect", disconnects) two ports of the running test server, trying for up to
    10 s while the ports come up. */
bool jackPatch(const char* tool, const std::string& from, const std::string& to)
{
    const std::string command = "timeout 10 " + std::string(tool) + " '" + from + "' '" + to + "' >/dev/null 2>&1";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::system(command.c_str()) != 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

/** What the device manager's callbacks get: the inputs of each block, their peak and the device's starts. */
struct InputProbe : juce::AudioIODeviceCallback
{
    std::atomic<int> starts{0};
    std::atomic<int64_t> blocks{0};
    std::atomic<int> inputs{-1};
    std::atomic<float> peak{0.0f};

    void audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                          float* const* outputChannelData, int numOutputChannels,
                                          int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        float blockPeak = 0.0f;
        for (int channel = 0; channel < numInputChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                blockPeak = std::max(blockPeak, std::abs(inputChannelData[channel][i]));
        for (int channel = 0; channel < numOutputChannels; ++channel)
            std::fill(outputChannelData[channel], outputChannelData[channel] + numSamples, 0.0f);
        if (blockPeak > peak.load())
            peak.store(blockPeak);
        inputs.store(numInputChannels);
        blocks.fetch_add(1);
    }
    void audioDeviceAboutToStart(juce::AudioIODevice*) override { starts.fetch_add(1); }
    void audioDeviceStopped() override {}
};

/** Dispatches messages until condition holds, for up to 10 s; whether it holds. */
template <typename Condition>
bool dispatchUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        PyravinTest::dispatchPendingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

/** The peak of the inputs the probe gets in the next 100 blocks (half a second of the test server). */
float peakOfNextBlocks(InputProbe& probe)
{
    probe.peak.store(0.0f);
    const int64_t from = probe.blocks.load();
    dispatchUntil([&] { return probe.blocks.load() - from >= 100; });
    return probe.peak.load();
}
} // namespace

// Under JACK with only the second input ticked, the program gets that input alone: a tone patched into the
// unticked input's port from outside (another program, a patchbay) stays silent, and the settings still show
// only the second input ticked (JUCE's device passed on every connected port, so that both played).
TEST(StandaloneAudioFaults, OnlyTheTickedJackInputReachesTheProgram)
{
    DummyJackServer jack(testServerName());
    ASSERT_TRUE(jack.started());
    ASSERT_TRUE(waitForJackPorts(jack)) << "the JACK server did not come up";

    juce::PropertySet settings;
    auto setup = jackSetup();
    setup->setAttribute("audioDeviceInChans", "10"); // capture_2 alone
    settings.setValue("audioSetup", setup.get());
    auto window = openWindow(settings);
    StandalonePluginHolder& holder = *window->getPluginHolder();
    juce::AudioIODevice* device = holder.deviceManager.getCurrentAudioDevice();
    ASSERT_NE(device, nullptr) << "the JACK device did not open";
    ASSERT_EQ(holder.deviceManager.getCurrentAudioDeviceType(), "JACK");
    ASSERT_TRUE(dispatchUntil([&] { return device->getActiveInputChannels()[1]; }))
        << "the ticked input was not connected";

    InputProbe probe;
    holder.deviceManager.addAudioCallback(&probe);
    JackTone tone("pyravin-tone-" + std::to_string(::getpid()));

    // The ticked input plays, as the first the program gets.
    ASSERT_TRUE(jackPatch("jack_connect", tone.port(), "Marrowind:in_2")) << jackConnections();
    EXPECT_TRUE(dispatchUntil([&] { return peakOfNextBlocks(probe) > 0.1f; }))
        << "the tone into the ticked input does not reach the program";
    EXPECT_EQ(probe.inputs.load(), 1);

    // The unticked one does not.
    ASSERT_TRUE(jackPatch("jack_disconnect", tone.port(), "Marrowind:in_2")) << jackConnections();
    const int starts = probe.starts.load();
    ASSERT_TRUE(jackPatch("jack_connect", tone.port(), "Marrowind:in_1")) << jackConnections();
    // JACK's device restarts once it sees the new connection.
    ASSERT_TRUE(dispatchUntil([&] { return probe.starts.load() > starts; })) << jackConnections();
    EXPECT_EQ(peakOfNextBlocks(probe), 0.0f) << "the tone into the unticked input reaches the program";
    EXPECT_EQ(probe.inputs.load(), 1);
    EXPECT_EQ(holder.deviceManager.getAudioDeviceSetup().inputChannels.toString(2), "10");

    holder.deviceManager.removeAudioCallback(&probe);
    window.reset();
}
