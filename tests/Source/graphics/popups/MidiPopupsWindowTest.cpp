// The MIDI popups in the program's main window: a learn from a knob's menu to a moving parameter, the audio
// thread while the MIDI settings popup is open and its tables reload as MIDI arrives and learns complete, and
// pictures of the popup and the alert over the window at both ends of its size range.

#include "../../../../tools/render/AudioThreadProbe.h"
#include "KavaroWindowFixture.h"
#include "ScriptedDialogs.h"
#include "graphics/views/FooterComponent.h"
#include "window/WindowTestAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using Access = KavaroAudioApplicationEditorAccess;
using Probe = Pyravin::Render::AudioThreadProbe;
using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

class MidiPopupsWindow : public PyravinTest::KavaroWindowFixture
{
protected:
    void SetUp() override
    {
        KavaroWindowFixture::SetUp();
        juce::File(Pyravin::juce_ext::toJuceString(
                       PluginProperties::getInstance().getGlobalMidiBindingsFile().getFullPath()))
            .deleteFile();
    }

    FooterComponent& footer() { return static_cast<FooterComponent&>(Access::footer(*window)); }

    /** One block with the given MIDI, on this thread, as the host's audio callback would run it. */
    void play(const juce::MidiBuffer& midi)
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        buffer.clear();
        juce::MidiBuffer copy(midi);
        filter->processBlock(buffer, copy);
    }

    static juce::MidiBuffer controller(int number, int value)
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(1, number, value), 0);
        return midi;
    }
};

/** "row name|message" of every row of a table. */
std::vector<std::string> rowsOf(MidiSettingsTableCommons::BindingsTable& table)
{
    std::vector<std::string> out;
    for (int row = 0; row < table.getNumRows(); ++row)
        out.push_back(table.getEntry(row).parameterName.toStdString() + "|" +
                      table.getEntry(row).getMessageName().toStdString());
    return out;
}
} // namespace

// "MIDI Learn - Global" on the output knob shows the alert; a CC completes the learn, the alert closes, the
// global table lists the binding and the next CC moves the parameter.
TEST_F(MidiPopupsWindow, LearningFromAKnobEndToEnd)
{
    start(true, 1.0);
    window->setSize(1600, 900);
    filter->prepareToPlay(sampleRate, blockSize);
    auto& foot = footer();
    PyravinTest::ScriptedDialogs dialogs;
    dialogs.menuPicks = {"MIDI Learn - Global"};
    foot.outputKnob.showConfigurationPopup();
    tick();
    ASSERT_TRUE(foot.midiLearnAlert.isCurrentlyModal(false));
    EXPECT_TRUE(foot.midiLearnAlert.isVisible());

    play(controller(21, 100));
    application().dispatchHandOvers();
    tick();
    PyravinTest::dispatchPendingMessages();
    EXPECT_FALSE(foot.midiLearnAlert.isVisible());
    EXPECT_FALSE(application().getMidiLearnHandler()->isLearning());
    EXPECT_EQ(rowsOf(foot.midiSettings.globalTable), (std::vector<std::string>{"Output Level|CC # 21"}));

    for (const int value : {0, 127})
    {
        play(controller(21, value));
        application().dispatchHandOvers();
        PyravinTest::dispatchPendingMessages();
        EXPECT_NEAR(filter->getParameters()[192]->getValue(), value / 127.0f, 0.01f) << value;
    }
    filter->releaseResources();
}

// The audio thread allocates nothing and locks nothing while the MIDI settings popup is open, its tables
// reload on every tick, MIDI keeps arriving and learns armed from the tables complete.
TEST_F(MidiPopupsWindow, AudioThreadStaysRealTimeWhileTheTablesReloadAndLearnsComplete)
{
    ASSERT_TRUE(Probe::isActive());
    start(true, 1.0);
    window->setSize(1600, 900);
    filter->prepareToPlay(sampleRate, blockSize);
    auto& foot = footer();
    auto& handler = *application().getMidiLearnHandler();
    foot.midiSettingsButton.triggerClick();
    PyravinTest::dispatchPendingMessages();
    ASSERT_TRUE(foot.midiSettings.isShowing());

    // Prepared before the audio thread starts: every block takes one of these, none is built there.
    std::vector<juce::MidiBuffer> messages;
    for (int i = 0; i < 16; ++i)
    {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 30 + i % 4, (i * 9) % 128), 0);
        if (i % 5 == 0)
            midi.addEvent(juce::MidiMessage::programChange(1, i % 3), 1);
        messages.push_back(midi);
    }

    std::atomic<bool> running{true}, started{false};
    int64_t allocations = 0, locks = 0, blocks = 0;
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, blockSize);
            juce::MidiBuffer none;
            for (int i = 0; i < 8; ++i)
                filter->processBlock(buffer, none);
            Probe::setAudioThread(true);
            Probe::reset();
            started.store(true);
            while (running.load())
            {
                buffer.clear();
                filter->processBlock(buffer, messages[static_cast<size_t>(blocks % 16)]);
                ++blocks;
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            allocations = Probe::getAllocations();
            locks = Probe::getLockAcquisitions();
            Probe::setAudioThread(false);
        });
    while (!started.load())
        std::this_thread::yield();

    int learned = 0, armed = 0;
    const auto end = Clock::now() + std::chrono::seconds(4);
    for (int tickCount = 0; Clock::now() < end; ++tickCount)
    {
        const auto tickStart = Clock::now();
        if (tickCount % 6 == 0 && !handler.isLearning())
        {
            // A learn from the first row of the table of special actions (a placeholder) or of the global
            // table.
            auto& table =
                tickCount % 12 == 0
                    ? static_cast<MidiSettingsTableCommons::BindingsTable&>(foot.midiSettings.specialTable)
                    : foot.midiSettings.globalTable;
            if (table.getNumRows() > 0)
                if (auto* button = dynamic_cast<juce::Button*>(table.getCellComponent(2, 0)))
                {
                    table.buttonClicked(button); // the click, at once: the reloads below replace the cells
                    armed += handler.isLearning() ? 1 : 0;
                }
        }
        const bool wasLearning = handler.isLearning();
        application().dispatchHandOvers();
        window->timerCallback();
        foot.midiSettings.refreshContent();
        PyravinTest::dispatchPendingMessages(5);
        if (wasLearning && !handler.isLearning())
            ++learned;
        std::this_thread::sleep_until(tickStart + std::chrono::milliseconds(33));
    }
    running.store(false);
    audio.join();

    EXPECT_GT(blocks, 100);
    EXPECT_GT(armed, 3);
    EXPECT_GT(learned, 3);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
    std::printf("[midi popups] %lld blocks, %d learns armed, %d completed\n", static_cast<long long>(blocks),
                armed, learned);
    filter->releaseResources();
}

// The popup over the window and the alert over that, at both ends of the size range, written beside the test
// program (window-midi-settings-<w>x<h>.png, window-midi-learn-<w>x<h>.png) for a look by eye.
TEST_F(MidiPopupsWindow, PicturesOfThePopupAndTheAlert)
{
    start(true, 1.0);
    auto& handler = *application().getMidiLearnHandler();
    handler.startLearningLoop({Pyravin::MidiBinding::Type::Global, 192, Pyravin::MidiMessageType::None, -1,
                               0.0f, 1.0f, Pyravin::Variant(), false},
                              nullptr);
    handler.saveCurrentLearning({Pyravin::MidiMessageType::ControlChange, 7}, true);
    handler.startLearningLoop({Pyravin::MidiBinding::Type::Global,
                               Pyravin::MidiBinding::SpecialParameterId::PresetNext,
                               Pyravin::MidiMessageType::None, -1, 0.0f, 1.0f, Pyravin::Variant(), false},
                              nullptr);
    handler.saveCurrentLearning({Pyravin::MidiMessageType::ProgramChange, 3}, true);
    auto& foot = footer();
    const auto write = [](const juce::Image& image, const juce::String& name)
    {
        const juce::File file = juce::File(PYRAVIN_TEST_BINARY_DIR)
                                    .getChildFile("window-" + name + "-" + juce::String(image.getWidth()) +
                                                  "x" + juce::String(image.getHeight()) + ".png");
        file.deleteFile();
        juce::FileOutputStream stream(file);
        ASSERT_TRUE(stream.openedOk());
        juce::PNGImageFormat().writeImageToStream(image, stream);
    };
    for (const int height : {900, 450})
    {
        window->setSize(height * 16 / 9, height);
        tick();
        foot.midiSettings.setVisible(true);
        PyravinTest::dispatchPendingMessages();
        juce::Image image = PyravinTest::paintToImage(*window);
        write(image, "midi-settings");

        // The popup is opaque white in its middle and the window around it is dimmed.
        const auto popup = foot.midiSettings.getBoundsInParent();
        EXPECT_EQ(image.getPixelAt(popup.getCentreX(), popup.getY() + popup.getHeight() / 20),
                  juce::Colours::white);

        application().enableMidiLearn(1, 192, 0.0f, 1.0f, Pyravin::Variant(), false, nullptr);
        tick();
        ASSERT_TRUE(foot.midiLearnAlert.isCurrentlyModal(false));
        {
            // The alert is a window of its own; it is drawn centred over the window's picture.
            const juce::Image alert = PyravinTest::paintToImage(foot.midiLearnAlert);
            juce::Graphics g(image);
            g.drawImageAt(alert, (image.getWidth() - alert.getWidth()) / 2,
                          (image.getHeight() - alert.getHeight()) / 2);
        }
        write(image, "midi-learn");
        foot.midiLearnAlert.exitModalState(1);
        PyravinTest::dispatchPendingMessages();
        EXPECT_FALSE(handler.isLearning());
        foot.midiSettings.setVisible(false);
    }
}
