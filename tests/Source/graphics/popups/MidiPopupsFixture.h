#pragma once

// The footer that owns the MIDI settings popup and the learn alert, on the real application, for the tests of
// the MIDI popups; and a quick way to store bindings as a completed learn stores them.

#include "ScriptedDialogs.h"
#include "engine/application/PluginProperties.h"
#include "juce_ext/AudioApplication.h"
#include "views/ViewsFixture.h"

namespace MidiPopupsTest
{

using Pyravin::MidiBinding;
using Pyravin::MidiMessageType;
constexpr int32_t cc = MidiMessageType::ControlChange;
constexpr int32_t pc = MidiMessageType::ProgramChange;

/** The footer in a window of its own on the desktop, as the main window holds it; its MIDI settings popup
    closed before the window goes. */
struct Footer : ViewsTest::FooterWindow
{
    using FooterWindow::FooterWindow;
    ~Footer() { footer.midiSettings.setVisible(false); }

    MidiSettingsComponent& popup() { return footer.midiSettings; }
};

/** The global bindings file of the run. */
inline juce::File globalBindingsFile()
{
    return juce::File(Pyravin::juce_ext::toJuceString(
        PluginProperties::getInstance().getGlobalMidiBindingsFile().getFullPath()));
}

/** Each test starts without global bindings, as on a first start (tests of one process share the file). */
class MidiPopups : public ::testing::Test
{
protected:
    void SetUp() override { globalBindingsFile().deleteFile(); }
};

/** Stores a binding as a completed learn does. */
inline void bind(Pyravin::MidiLearnHandler& handler, bool global, int32_t target, int32_t messageType,
                 uint8_t number, float min = 0.0f, float max = 1.0f,
                 const Pyravin::Variant& extra = Pyravin::Variant(), bool tap = false)
{
    handler.startLearningLoop({global ? MidiBinding::Type::Global : MidiBinding::Type::Preset, target,
                               MidiMessageType::None, -1, min, max, extra, tap},
                              nullptr);
    handler.saveCurrentLearning({messageType, number}, true);
}

/** The text of a cell: a label's or a button's text, or "slider" for a slider. */
inline std::string cellText(juce::TableListBox& table, int row, int column)
{
    auto* cell = table.getCellComponent(column, row);
    if (auto* label = dynamic_cast<juce::Label*>(cell))
        return label->getText().toStdString();
    if (auto* button = dynamic_cast<juce::Button*>(cell))
        return button->getButtonText().toStdString();
    if (dynamic_cast<juce::Slider*>(cell) != nullptr)
        return "slider";
    return cell == nullptr ? "<none>" : "<other>";
}

/** "name|message" of every row, top to bottom, from the table's cells. */
inline std::vector<std::string> rows(juce::TableListBox& table)
{
    std::vector<std::string> out;
    for (int row = 0; row < table.getModel()->getNumRows(); ++row)
        out.push_back(cellText(table, row, 1) + "|" + cellText(table, row, 2));
    return out;
}

} // namespace MidiPopupsTest
