// What the window says about the global MIDI bindings file: one that could not be read is kept aside by the
// first change of the global bindings, and the window says where it went.

#include "KavaroWindowFixture.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{
std::filesystem::path globalBindingsPath()
{
    return std::filesystem::path(
        PluginProperties::getInstance().getGlobalMidiBindingsFile().getFullPath().getCharPointer());
}

class GlobalBindingsWindowFaults : public PyravinTest::KavaroWindowFixture
{
protected:
    void TearDown() override
    {
        KavaroWindowFixture::TearDown();
        std::filesystem::remove(globalBindingsPath());
        std::filesystem::remove(globalBindingsPath().string() + ".unreadable");
    }

    PyravinTest::ScriptedDialogs dialogs;
};
} // namespace

// The start-up notice says the file was not loaded; the first global learn used to write a new file over it
// without a word. The file is kept as ".unreadable" and the window says so, once, naming both files.
TEST_F(GlobalBindingsWindowFaults, TheWindowSaysWhereAnUnreadableBindingsFileWasKept)
{
    const std::string path = globalBindingsPath().string();
    std::filesystem::create_directories(globalBindingsPath().parent_path());
    std::filesystem::remove(path + ".unreadable");
    std::ofstream(path) << "{\"CC\": [{\"7\": \"Output Level\", \"Min\"";
    start(true);
    window->timerCallback();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("Global MIDI bindings not loaded")) << dialogs.messages[0];

    dialogs.messages.clear();
    auto& handler = *application().getMidiLearnHandler();
    handler.startLearningLoop({Pyravin::MidiBinding::Type::Global, 0, Pyravin::MidiMessageType::None, -1, 0.0f,
                               1.0f, Pyravin::Variant(), false},
                              nullptr);
    handler.saveCurrentLearning({Pyravin::MidiMessageType::ControlChange, 20}, true);
    window->timerCallback();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("The global MIDI bindings file " + juce::String(path) +
                                             " could not be read"))
        << dialogs.messages[0];
    EXPECT_TRUE(dialogs.messages[0].contains("it was kept as " + juce::String(path) + ".unreadable"))
        << dialogs.messages[0];
    EXPECT_TRUE(std::filesystem::exists(path + ".unreadable"));

    window->timerCallback();
    EXPECT_EQ(dialogs.messages.size(), 1) << "said once";
}
