#include "GuiTestEnvironment.h"
#include "engine/application/KavaroAudioApplication.h"
#include "graphics/look_and_feel/KavaroLookAndFeel.h"
#include "juce_ext/AudioApplication.h"
#include "pyravin_gui_basics/editors/EditorApplicationAccess.h"
#include "standalone/StandalonePluginEditor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using InOuts = StandalonePluginHolder::PluginInOuts;

struct ApplicationLookAndFeel
{
    static juce::LookAndFeel& get() { return KavaroLookAndFeel::getInstance(); }
};

const auto* const environment =
    ::testing::AddGlobalTestEnvironment(new PyravinTest::GuiTestEnvironment<ApplicationLookAndFeel>());

/** A JACK server of this test's own, on the dummy driver (no sound card), under a name no other process uses.
 */
class DummyJackServer
{
public:
    DummyJackServer() : name("pyravin-test-" + std::to_string(::getpid()))
    {
        pid = ::fork();
        if (pid == 0)
        {
            ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
            const int devNull = ::open("/dev/null", O_RDWR);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
            ::execlp("jackd", "jackd", "--no-realtime", "-n", name.c_str(), "-d", "dummy", "-r", "48000",
                     "-p", "256", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        ::setenv("JACK_NO_START_SERVER", "1", 1);
    }

    ~DummyJackServer()
    {
        if (pid > 0)
        {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }

    bool started() const { return pid > 0; }

private:
    std::string name;
    pid_t pid = -1;
};

/** The device setup the settings dialog stores for JACK's system ports. */
std::unique_ptr<juce::XmlElement> jackSetup()
{
    auto xml = std::make_unique<juce::XmlElement>("DEVICESETUP");
    xml->setAttribute("deviceType", "JACK");
    xml->setAttribute("audioOutputDeviceName", "system");
    xml->setAttribute("audioInputDeviceName", "system");
    return xml;
}
} // namespace

TEST(StandaloneAudio, BlocksRunThroughTheChainWhileTheWindowIsUp)
{
    DummyJackServer jack;
    ASSERT_TRUE(jack.started());

    juce::PropertySet settings;
    settings.setValue("audioSetup", jackSetup().get());

    // The server needs a moment to come up; the window's holder opens the device when it is built.
    std::unique_ptr<StandalonePluginEditor> window;
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        window = std::make_unique<StandalonePluginEditor>(
            "QVN Veloria - Marrowind", juce::Colours::black, &settings, false, juce::String(),
            juce::Array<InOuts>{InOuts{2, 2}, InOuts{1, 2}, InOuts{1, 1}});
        if (window->getPluginHolder()->deviceManager.getCurrentAudioDevice() != nullptr &&
            window->getPluginHolder()->deviceManager.getCurrentAudioDeviceType() == "JACK")
            break;
        window.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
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
