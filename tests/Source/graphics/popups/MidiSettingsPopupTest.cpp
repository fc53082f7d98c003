// The MIDI settings popup and its binding tables on the real application's MIDI-learn handler: layout, rows,
// texts and orders, Min and Max, Remove and learning from a row, the tabs, and Export and Import of the
// global bindings through the scripted file chooser.

#include "ScaledLength.h"
#include "popups/MidiPopupsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

using namespace MidiPopupsTest;
using ViewsTest::Application;
using SpecialId = Pyravin::MidiBinding::SpecialParameterId;

namespace
{
class MidiSettingsPopup : public MidiPopups
{
};

using PyravinTest::roundHalfEven;

std::string readFile(const juce::File& file)
{
    return file.loadFileAsString().toStdString();
}

MidiSettingsTableCommons::MidiValueSlider& sliderAt(juce::TableListBox& table, int row, int column)
{
    auto* slider =
        dynamic_cast<MidiSettingsTableCommons::MidiValueSlider*>(table.getCellComponent(column, row));
    if (slider == nullptr)
        throw std::runtime_error("no slider in that cell");
    return *slider;
}

juce::Button& buttonAt(juce::TableListBox& table, int row, int column)
{
    auto* button = dynamic_cast<juce::Button*>(table.getCellComponent(column, row));
    if (button == nullptr)
        throw std::runtime_error("no button in that cell");
    return *button;
}
} // namespace

// Every control at its centre and size, scaled by the popup's height, at the reference size and at half of
// it; the tables' columns follow their shares of the width.
TEST_F(MidiSettingsPopup, LayoutAtTwoSizes)
{
    Application app;
    for (const int height : {900, 450})
    {
        Footer f(app, height * 16 / 9, height);
        auto& popup = f.popup();
        popup.setVisible(true);
        const double r = height / 900.0;
        ASSERT_EQ(popup.getHeight(), roundHalfEven(780 * r));
        struct Place
        {
            juce::Component* control;
            int width, height, x, y;
        };
        const Place places[] = {
            {&popup.titleLabel, 798, 32, 450, 20},     {&popup.closeButton, 28, 28, 880, 20},
            {&popup.globalTab, 400, 48, 240, 74},      {&popup.presetTab, 400, 48, 660, 74},
            {&popup.exportButton, 100, 36, 820, 740},  {&popup.importButton, 100, 36, 700, 740},
            {&popup.specialTable, 860, 280, 450, 260}, {&popup.globalTable, 860, 280, 450, 556},
            {&popup.presetTable, 860, 576, 450, 410},  {&popup.reminderLabel, 800, 36, 450, 740}};
        for (const Place& p : places)
        {
            const int w = roundHalfEven(p.width * r), h = roundHalfEven(p.height * r);
            const juce::Rectangle<int> expected(roundHalfEven(p.x * r) - w / 2,
                                                roundHalfEven(p.y * r) - h / 2, w, h);
            EXPECT_EQ(p.control->getBounds(), expected) << height << " " << p.control->getName();
        }
        EXPECT_FLOAT_EQ(popup.titleLabel.getFont().getHeight(), static_cast<float>(24 * r));

        const int listWidth = popup.globalTable.getWidth() - 8;
        const double parameterShares[] = {0.3, 0.2, 0.2, 0.2, 0.1};
        for (int id = 1; id <= 5; ++id)
            EXPECT_EQ(popup.globalTable.getHeader().getColumnWidth(id),
                      static_cast<int>(listWidth * parameterShares[id - 1]))
                << id;
        const double specialShares[] = {0.3, 0.2, 0.4, 0.1};
        for (int id = 1; id <= 4; ++id)
            EXPECT_EQ(popup.specialTable.getHeader().getColumnWidth(id),
                      static_cast<int>(listWidth * specialShares[id - 1]))
                << id;
        if (height == 900)
        {
            EXPECT_EQ(popup.globalTable.getHeader().getColumnWidth(1), 255);
            EXPECT_EQ(popup.specialTable.getHeader().getColumnWidth(3), 340);
        }
        popup.setVisible(false);
    }
}

// The tabs switch the views; the active tab takes no clicks; a later showing keeps the view it was closed in.
TEST_F(MidiSettingsPopup, TabsAndViews)
{
    Application app;
    Footer f(app);
    auto& popup = f.popup();
    popup.setVisible(true);
    const auto globalView = [&]
    {
        return popup.globalTable.isVisible() && popup.specialTable.isVisible() &&
               popup.importButton.isVisible() && popup.exportButton.isVisible() &&
               !popup.presetTable.isVisible() && !popup.reminderLabel.isVisible() &&
               popup.globalTab.getToggleState() && !popup.presetTab.getToggleState();
    };
    const auto presetView = [&]
    {
        return !popup.globalTable.isVisible() && !popup.specialTable.isVisible() &&
               !popup.importButton.isVisible() && !popup.exportButton.isVisible() &&
               popup.presetTable.isVisible() && popup.reminderLabel.isVisible() &&
               !popup.globalTab.getToggleState() && popup.presetTab.getToggleState();
    };
    EXPECT_TRUE(globalView());
    bool clicksOnItself = true, clicksOnChildren = false;
    popup.globalTab.getInterceptsMouseClicks(clicksOnItself, clicksOnChildren);
    EXPECT_FALSE(clicksOnItself) << "the active tab ignores clicks";

    popup.presetTab.triggerClick();
    PyravinTest::dispatchPendingMessages();
    EXPECT_TRUE(presetView());
    popup.presetTab.getInterceptsMouseClicks(clicksOnItself, clicksOnChildren);
    EXPECT_FALSE(clicksOnItself);
    EXPECT_EQ(popup.reminderLabel.getText(),
              "* Remember to save the current Preset to persist the MIDI Bindings");

    popup.closeButton.triggerClick();
    PyravinTest::dispatchPendingMessages();
    EXPECT_FALSE(popup.isVisible());
    EXPECT_FALSE(popup.isCurrentlyModal(false));
    popup.setVisible(true);
    EXPECT_TRUE(presetView()) << "the view it was closed in";
    popup.globalTab.triggerClick();
    PyravinTest::dispatchPendingMessages();
    EXPECT_TRUE(globalView());
}

// Showing the popup reloads all three tables, the hidden one too; hiding it reloads nothing.
TEST_F(MidiSettingsPopup, ShowingReloadsEveryTable)
{
    Application app;
    Footer f(app);
    auto& popup = f.popup();
    auto& handler = *app.application().getMidiLearnHandler();
    bind(handler, true, 192, cc, 7);
    bind(handler, false, 1, cc, 9);
    bind(handler, true, SpecialId::PresetUserSelected, pc, 4);
    EXPECT_EQ(popup.globalTable.getNumRows(), 0) << "nothing reloads while hidden";
    popup.setVisible(true);
    EXPECT_EQ(popup.globalTable.getNumRows(), 1);
    EXPECT_EQ(popup.presetTable.getNumRows(), 1);
    EXPECT_EQ(popup.specialTable.getNumRows(), 5);
    popup.setVisible(false);
    bind(handler, true, 0, cc, 8);
    EXPECT_EQ(popup.globalTable.getNumRows(), 1);
}

// Rows, texts and the orders of both sortable columns, in both directions.
TEST_F(MidiSettingsPopup, ParameterTableRowsAndOrders)
{
    Application app;
    Footer f(app);
    auto& popup = f.popup();
    auto& handler = *app.application().getMidiLearnHandler();
    bind(handler, true, 192, cc, 7);
    bind(handler, true, 192, pc, 3);
    bind(handler, true, 0, cc, 10);
    bind(handler, true, 1, cc, 9, 0.0f, 1.0f, {}, true);
    bind(handler, true, SpecialId::TapTempo, cc, 64); // special actions are not listed here
    bind(handler, false, 2, cc, 20);
    popup.setVisible(true);
    PyravinTest::dispatchPendingMessages();
    auto& table = popup.globalTable;

    struct Case
    {
        int column;
        bool forwards;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {1,
         true,
         {"Noise Gate Threshold|CC # 10", "Output Level|?", "Output Level|?", "Stomps Status [TAP]|CC # 9"}},
        {1,
         false,
         {"Stomps Status [TAP]|CC # 9", "Output Level|?", "Output Level|?", "Noise Gate Threshold|CC # 10"}},
        {2,
         true,
         {"Noise Gate Threshold|CC # 10", "Output Level|CC # 7", "Stomps Status [TAP]|CC # 9",
          "Output Level|PC # 3"}},
        {2,
         false,
         {"Output Level|PC # 3", "Stomps Status [TAP]|CC # 9", "Output Level|CC # 7",
          "Noise Gate Threshold|CC # 10"}},
    };
    for (const Case& c : cases)
    {
        table.getHeader().setSortColumnId(c.column, c.forwards);
        PyravinTest::dispatchPendingMessages();
        auto got = rows(table);
        ASSERT_EQ(got.size(), c.rows.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            // Equal names keep no particular order between them.
            if (c.rows[i].ends_with("|?"))
                EXPECT_TRUE(got[i] == "Output Level|CC # 7" || got[i] == "Output Level|PC # 3") << got[i];
            else
                EXPECT_EQ(got[i], c.rows[i]) << c.column << c.forwards << " row " << i;
        }
    }

    // Min and Max are sliders, except on a tap row; Remove is enabled on every bound row.
    table.getHeader().setSortColumnId(2, true);
    PyravinTest::dispatchPendingMessages();
    EXPECT_EQ(cellText(table, 1, 3), "slider");
    EXPECT_EQ(cellText(table, 1, 4), "slider");
    EXPECT_EQ(cellText(table, 2, 3), "-");
    EXPECT_EQ(cellText(table, 2, 4), "-");
    EXPECT_EQ(cellText(table, 1, 5), "Remove");
    EXPECT_TRUE(buttonAt(table, 1, 5).isEnabled());
    EXPECT_EQ(buttonAt(table, 1, 2).getTooltip(), "Click to bind a different MIDI message");
    auto& min = sliderAt(table, 1, 3);
    EXPECT_EQ(min.getMinimum(), 0.0);
    EXPECT_EQ(min.getMaximum(), 1.0);
    EXPECT_EQ(min.getInterval(), 0.01);

    EXPECT_EQ(rows(popup.presetTable), (std::vector<std::string>{"Amplifier Status|CC # 20"}));
    EXPECT_EQ(popup.presetTable.getHeader().getColumnName(1), "Parameter");
}

// An empty slot's parameter reads "Unused".
TEST_F(MidiSettingsPopup, AnEmptySlotsParameterIsUnused)
{
    Application app;
    Footer f(app);
    app.application().getController().removeModule(0);
    bind(*app.application().getMidiLearnHandler(), true, 5, cc, 30);
    f.popup().setVisible(true);
    EXPECT_EQ(rows(f.popup().globalTable), (std::vector<std::string>{"Unused|CC # 30"}));
}

// A parameter bound to CC 7 and to PC 3: the Min and Max of each row change that row's binding alone, in the
// table's scope, and are written when the drag ends.
TEST_F(MidiSettingsPopup, MinAndMaxChangeOnlyTheirRowsBinding)
{
    Application app;
    Footer f(app);
    auto& handler = *app.application().getMidiLearnHandler();
    struct Case
    {
        bool global;
        int32_t messageType; // of the row whose slider moves
        bool isMax;
    };
    const Case cases[] = {{true, pc, false}, {true, cc, true}, {false, pc, true}, {false, cc, false}};
    for (const Case& c : cases)
    {
        bind(handler, c.global, 192, cc, 7, 0.1f, 0.9f);
        bind(handler, c.global, 192, pc, 3, 0.1f, 0.9f);
        auto& popup = f.popup();
        popup.setVisible(true);
        (c.global ? popup.globalTab : popup.presetTab).triggerClick();
        PyravinTest::dispatchPendingMessages();
        auto& table = c.global ? static_cast<juce::TableListBox&>(popup.globalTable) : popup.presetTable;
        table.getHeader().setSortColumnId(2, true); // the CC row first
        PyravinTest::dispatchPendingMessages();
        const int row = cellText(table, 0, 2) == (c.messageType == cc ? "CC # 7" : "PC # 3") ? 0 : 1;
        ASSERT_EQ(rows(table), (std::vector<std::string>{"Output Level|CC # 7", "Output Level|PC # 3"}))
            << "sorted by message " << c.global;
        auto& slider = sliderAt(table, row, c.isMax ? 4 : 3);
        slider.setValue(0.25, juce::sendNotificationSync);
        const int scope = c.global ? 1 : 0;
        EXPECT_EQ(handler.getBinding(scope, c.messageType, 192, c.messageType == cc ? 7 : 3).min, 0.1f)
            << "nothing is written while the drag goes on";
        // The end of the drag, as the slider tells its listener, the table.
        dynamic_cast<MidiSettingsTableCommons::BindingsTable&>(table).sliderDragEnded(&slider);
        const auto changed = handler.getBinding(scope, c.messageType, 192, c.messageType == cc ? 7 : 3);
        const auto other =
            handler.getBinding(scope, c.messageType == cc ? pc : cc, 192, c.messageType == cc ? 3 : 7);
        EXPECT_FLOAT_EQ(c.isMax ? changed.max : changed.min, 0.25f);
        EXPECT_FLOAT_EQ(other.min, 0.1f);
        EXPECT_FLOAT_EQ(other.max, 0.9f);
        popup.setVisible(false);
        handler.removeBinding(192, {cc, 7}, !c.global);
        handler.removeBinding(192, {pc, 3}, !c.global);
    }
}

// Remove takes exactly that parameter-and-message binding; Learn arms a learn with the stored binding's
// values that replaces the row's message.
TEST_F(MidiSettingsPopup, RemoveAndLearnFromAParameterRow)
{
    Application app;
    Footer f(app);
    auto& handler = *app.application().getMidiLearnHandler();
    bind(handler, true, 192, cc, 7, 0.2f, 0.8f);
    bind(handler, true, 192, pc, 3);
    auto& popup = f.popup();
    popup.setVisible(true);
    PyravinTest::dispatchPendingMessages();
    auto& table = popup.globalTable;
    table.getHeader().setSortColumnId(2, true);
    PyravinTest::dispatchPendingMessages();

    buttonAt(table, 1, 5).triggerClick();
    PyravinTest::dispatchPendingMessages();
    EXPECT_EQ(rows(table), (std::vector<std::string>{"Output Level|CC # 7"}));
    EXPECT_TRUE(globalBindingsFile().existsAsFile()) << "a global removal rewrites the global file";

    buttonAt(table, 0, 2).triggerClick();
    PyravinTest::dispatchPendingMessages();
    ASSERT_TRUE(handler.isLearning());
    handler.saveCurrentLearning({cc, 11}, true);
    table.refreshContent();
    EXPECT_EQ(rows(table), (std::vector<std::string>{"Output Level|CC # 11"}));
    const auto learned = handler.getBinding(1, cc, 192, 11);
    EXPECT_FLOAT_EQ(learned.min, 0.2f);
    EXPECT_FLOAT_EQ(learned.max, 0.8f);
    EXPECT_EQ(handler.getBinding(1, cc, 192, 7).parameterId, -1) << "the row's old message is replaced";
}

// The table of special actions: the four placeholder rows in global scope, bound actions, content, orders.
TEST_F(MidiSettingsPopup, SpecialTableRows)
{
    Application app;
    Footer f(app);
    auto& handler = *app.application().getMidiLearnHandler();
    auto& popup = f.popup();
    popup.setVisible(true);
    PyravinTest::dispatchPendingMessages();
    auto& table = popup.specialTable;
    EXPECT_EQ(rows(table), (std::vector<std::string>{"Preset - Next|None", "Preset - Previous|None",
                                                     "Tap Tempo|None", "Tuner - Show/Hide|None"}));
    for (int row = 0; row < 4; ++row)
    {
        EXPECT_EQ(cellText(table, row, 3), " -");
        EXPECT_FALSE(buttonAt(table, row, 4).isEnabled());
        EXPECT_NEAR(buttonAt(table, row, 4).getAlpha(), 0.5f, 0.01f);
    }

    Pyravin::NamedVariantSet target;
    target.set("Bank", Pyravin::Variant(Pyravin::String("Factory")));
    target.set("Preset", Pyravin::Variant(Pyravin::String("Clean")));
    bind(handler, true, SpecialId::TapTempo, cc, 64);
    bind(handler, true, SpecialId::PresetUserSelected, pc, 5, 0.0f, 1.0f, Pyravin::Variant(target));
    bind(handler, true, SpecialId::MetronomeOnOff, cc, 10);
    bind(handler, true, 192, cc, 9); // parameters are not listed here
    popup.refreshContent();

    struct Case
    {
        int column;
        bool forwards;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {1,
         true,
         {"Metronome - On/Off|CC # 10", "Preset - Next|None", "Preset - Previous|None",
          "Preset - User selected|PC # 5", "Tap Tempo|CC # 64", "Tuner - Show/Hide|None"}},
        {1,
         false,
         {"Tuner - Show/Hide|None", "Tap Tempo|CC # 64", "Preset - User selected|PC # 5",
          "Preset - Previous|None", "Preset - Next|None", "Metronome - On/Off|CC # 10"}},
    };
    for (const Case& c : cases)
    {
        table.getHeader().setSortColumnId(c.column, c.forwards);
        PyravinTest::dispatchPendingMessages();
        EXPECT_EQ(rows(table), c.rows) << c.column << c.forwards;
    }
    // By message: the text's bytes, so CC # 10 before CC # 64 and the unbound rows between CC and PC.
    table.getHeader().setSortColumnId(2, true);
    PyravinTest::dispatchPendingMessages();
    const auto byMessage = rows(table);
    ASSERT_EQ(byMessage.size(), 6u);
    EXPECT_EQ(byMessage[0], "Metronome - On/Off|CC # 10");
    EXPECT_EQ(byMessage[1], "Tap Tempo|CC # 64");
    for (int row = 2; row <= 4; ++row)
        EXPECT_TRUE(byMessage[row].ends_with("|None")) << byMessage[row];
    EXPECT_EQ(byMessage[5], "Preset - User selected|PC # 5");
    EXPECT_EQ(cellText(table, 5, 3), "Factory : Clean");
    EXPECT_EQ(cellText(table, 1, 3), " -");
    EXPECT_TRUE(buttonAt(table, 1, 4).isEnabled());

    // Removing the only binding of "Tap Tempo" brings its placeholder back.
    buttonAt(table, 1, 4).triggerClick();
    PyravinTest::dispatchPendingMessages();
    const auto afterRemoval = rows(table);
    EXPECT_NE(std::find(afterRemoval.begin(), afterRemoval.end(), "Tap Tempo|None"), afterRemoval.end());
    EXPECT_EQ(afterRemoval.size(), 6u);
}

// The preset scope never gets placeholder rows.
TEST_F(MidiSettingsPopup, SpecialTableInPresetScopeListsOnlyBoundActions)
{
    Application app;
    auto& handler = *app.application().getMidiLearnHandler();
    MidiSettingsSpecialBindingsTableListBox table(app.application(), false, 860, 280);
    EXPECT_EQ(table.getNumRows(), 0);
    bind(handler, false, SpecialId::PresetNext, cc, 3);
    table.refreshContent();
    EXPECT_EQ(rows(table), (std::vector<std::string>{"Preset - Next|CC # 3"}));
}

// Learning from a placeholder row arms a learn with 0, 1, no extra value and no message to replace; the row
// changes once the learn has completed and the table reloads, and "Tap Tempo" learns a tap binding.
TEST_F(MidiSettingsPopup, LearningFromAPlaceholderRow)
{
    Application app;
    Footer f(app);
    auto& handler = *app.application().getMidiLearnHandler();
    auto& popup = f.popup();
    popup.setVisible(true);
    PyravinTest::dispatchPendingMessages();
    auto& table = popup.specialTable;
    ASSERT_EQ(cellText(table, 2, 1), "Tap Tempo");
    buttonAt(table, 2, 2).triggerClick();
    PyravinTest::dispatchPendingMessages();
    ASSERT_TRUE(handler.isLearning()) << rows(table).size();
    EXPECT_EQ(rows(table)[2], "Tap Tempo|None") << "nothing changes before the learn completes";
    handler.saveCurrentLearning({cc, 64}, true);
    popup.refreshContent();
    EXPECT_EQ(rows(table)[2], "Tap Tempo|CC # 64");
    const auto binding = handler.getBinding(1, cc, SpecialId::TapTempo, 64);
    EXPECT_EQ(binding.parameterId, SpecialId::TapTempo);
    EXPECT_EQ(binding.min, 0.0f);
    EXPECT_EQ(binding.max, 1.0f);
    EXPECT_TRUE(binding.extraValue.isNull());
    EXPECT_TRUE(binding.tap);
    EXPECT_EQ(handler.getBindingList(true).size(), 1);
}

// Export and Import through the chooser: start folder and pattern, the handler's error texts in an "Error"
// box, a successful import reloads the tables and is written to the global file, an empty export imports
// back.
TEST_F(MidiSettingsPopup, ExportAndImport)
{
    PyravinTest::TempFolder folder;
    const juce::File dir(folder.path().string());
    const juce::File exported = dir.getChildFile("mine.kvmb");
    {
        Application app;
        Footer f(app);
        auto& popup = f.popup();
        auto& handler = *app.application().getMidiLearnHandler();
        popup.setVisible(true);
        PyravinTest::ScriptedDialogs dialogs;

        // An empty export writes both arrays and imports back.
        dialogs.fileAnswers = {exported};
        popup.exportButton.triggerClick();
        PyravinTest::dispatchPendingMessages();
        ASSERT_EQ(dialogs.log.size(), 1);
        EXPECT_EQ(dialogs.log[0], "save Save Global MIDI Bindings to file... " +
                                      globalBindingsFile().getParentDirectory().getFullPathName() +
                                      " *.kvmb");
        EXPECT_EQ(readFile(exported), "{ \"CC\" : [  ], \"PC\" : [  ] }");
        dialogs.fileAnswers = {exported};
        popup.importButton.triggerClick();
        PyravinTest::dispatchPendingMessages();
        EXPECT_EQ(dialogs.messages, juce::StringArray{"Imported 0 bindings."});
        EXPECT_TRUE(dialogs.log[1].startsWith("open Select a Global MIDI Bindings file to import... "));

        // A cancel does nothing.
        dialogs.messages.clear();
        dialogs.fileAnswers = {juce::File()};
        popup.exportButton.triggerClick();
        PyravinTest::dispatchPendingMessages();
        EXPECT_TRUE(dialogs.messages.isEmpty());

        struct Failure
        {
            bool exporting;
            juce::File file;
            const char* content; // written first when not null
            juce::String message;
        };
        const juce::File missing = dir.getChildFile("none/x.kvmb");
        const Failure failures[] = {
            {true, missing, nullptr,
             "No such file or directory\n\nError writing file: " + missing.getFullPathName()},
            {false, dir.getChildFile("absent.kvmb"), nullptr,
             "File does not exist: " + dir.getChildFile("absent.kvmb").getFullPathName()},
            {false, dir.getChildFile("bad.kvmb"), "{ \"Other\" : 1 }",
             "The selected file doesn't contain valid MIDI bindings data"},
            {false, dir.getChildFile("text.kvmb"), "not json",
             "The selected file doesn't contain valid MIDI bindings data"},
            {false, dir.getChildFile("unknown.kvmb"),
             "{ \"CC\" : [ { \"3\" : \"No Such Knob\", \"Min\" : 0, \"Max\" : 1 } ] }",
             "The selected file doesn't contain valid MIDI bindings data: None of its 1 entry is usable (CC "
             "entry 1 names no known parameter or action: \"No Such Knob\")."},
        };
        bind(handler, true, 0, cc, 4);
        popup.refreshContent();
        for (const Failure& c : failures)
        {
            if (c.content != nullptr)
                c.file.replaceWithText(c.content);
            dialogs.messages.clear();
            dialogs.log.clear();
            dialogs.fileAnswers = {c.file};
            (c.exporting ? popup.exportButton : popup.importButton).triggerClick();
            PyravinTest::dispatchPendingMessages();
            ASSERT_EQ(dialogs.messages.size(), 1) << c.message;
            EXPECT_EQ(dialogs.messages[0], c.message);
            EXPECT_TRUE(dialogs.log.contains("message Error"));
            EXPECT_EQ(rows(popup.globalTable), (std::vector<std::string>{"Noise Gate Threshold|CC # 4"}))
                << "the bindings and the tables stay as they were";
        }

        // A valid file replaces the global bindings, reloads the tables and lands in the global file.
        const juce::File chosen = dir.getChildFile("chosen.kvmb");
        chosen.replaceWithText("{ \"PC\" : [ { \"3\" : \"Output Level\", \"Min\" : 0.25, \"Max\" : 0.75 }, "
                               "{ \"9\" : \"Tap Tempo\", \"Min\" : 0, \"Max\" : 1, \"Tap\" : true }, "
                               "{ \"5\" : \"No Such Knob\", \"Min\" : 0, \"Max\" : 1 } ] }");
        dialogs.messages.clear();
        dialogs.log.clear();
        dialogs.fileAnswers = {chosen};
        popup.importButton.triggerClick();
        PyravinTest::dispatchPendingMessages();
        EXPECT_EQ(
            dialogs.messages,
            juce::StringArray{"Imported 2 bindings, skipped 1 entry (the first: PC entry 3 names no known "
                              "parameter or action: \"No Such Knob\")."});
        EXPECT_TRUE(dialogs.log.contains("message Import"));
        EXPECT_EQ(rows(popup.globalTable), (std::vector<std::string>{"Output Level|PC # 3"}));
        EXPECT_EQ(rows(popup.specialTable)[2], "Tap Tempo|PC # 9");
        EXPECT_EQ(handler.getBinding(1, cc, 0, 4).parameterId, -1);
    }
    // Across a restart: the new application reads the imported bindings from the global file.
    Application restarted;
    Footer f(restarted);
    f.popup().setVisible(true);
    EXPECT_EQ(rows(f.popup().globalTable), (std::vector<std::string>{"Output Level|PC # 3"}));
    const auto binding = restarted.application().getMidiLearnHandler()->getBinding(1, pc, 192, 3);
    EXPECT_FLOAT_EQ(binding.min, 0.25f);
    EXPECT_FLOAT_EQ(binding.max, 0.75f);
}

// Export completes a name typed without an extension with the bindings' own, so that Import, which lists only
// files of that pattern, offers the export; it asks before replacing a file of the completed name (the
// chooser asked about the name as typed only) and writes nothing when the player keeps the file. Import reads
// back what was written.
namespace
{
class MidiSettingsExportFaults : public MidiPopups
{
};

/** Scripted dialogs that also note where each question opens: the program's boxes open inside a component. */
struct QuestionParents : PyravinTest::ScriptedDialogs
{
    std::vector<juce::Component*> parents;

    void showOkCancelBox(juce::MessageBoxIconType icon, const juce::String& title,
                         const juce::String& message, const juce::String& okText,
                         const juce::String& cancelText, juce::Component* parent,
                         std::function<void(int)> completion) override
    {
        parents.push_back(parent);
        ScriptedDialogs::showOkCancelBox(icon, title, message, okText, cancelText, parent,
                                         std::move(completion));
    }
};
} // namespace

TEST_F(MidiSettingsExportFaults, ANameWithoutExtensionGetsTheBindingsExtension)
{
    PyravinTest::TempFolder folder;
    const juce::File dir(folder.path().string());
    Application app;
    Footer f(app);
    auto& popup = f.popup();
    auto& handler = *app.application().getMidiLearnHandler();
    bind(handler, true, 0, cc, 4);
    popup.setVisible(true);
    QuestionParents dialogs;
    // What an export of these bindings holds, written by the handler itself.
    const juce::File reference = dir.getChildFile("reference");
    ASSERT_TRUE(handler
                    .exportGlobalBindingsToFile(
                        Pyravin::File(Pyravin::juce_ext::fromJuceString(reference.getFullPathName())))
                    .success);
    const std::string exportedText = readFile(reference);

    struct Case
    {
        const char* typed;
        const char* written;
        const char* existing;    // the content of the written file before the export, when not null
        std::deque<int> answers; // to the overwrite question
        bool asked;
        const char* expected; // the content after the export
    };
    const Case cases[] = {
        {"mybindings", "mybindings.kvmb", nullptr, {}, false, nullptr},
        {"trailing.", "trailing.kvmb", nullptr, {}, false, nullptr},
        {"mine.kvmb", "mine.kvmb", nullptr, {}, false, nullptr},
        {"other.json", "other.json", nullptr, {}, false, nullptr},
        {"kept", "kept.kvmb", "old", {0}, true, "old"},
        {"replaced", "replaced.kvmb", "old", {1}, true, nullptr},
        // The chooser itself asked about a typed name with the extension: no second question.
        {"asked.kvmb", "asked.kvmb", "old", {}, false, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        const juce::File written = dir.getChildFile(c.written);
        if (c.existing != nullptr)
            written.replaceWithText(c.existing);
        dialogs.log.clear();
        dialogs.messages.clear();
        dialogs.parents.clear();
        dialogs.boxAnswers = c.answers;
        dialogs.fileAnswers = {dir.getChildFile(c.typed)};
        popup.exportButton.triggerClick();
        PyravinTest::dispatchPendingMessages();

        EXPECT_EQ(dialogs.log.contains("confirm File already exists"), c.asked);
        if (c.asked)
        {
            EXPECT_EQ(dialogs.parents, std::vector<juce::Component*>{&popup})
                << "the question opens in the popup";
            EXPECT_EQ(dialogs.messages,
                      juce::StringArray("There's already a file called: " + written.getFileName() +
                                        "\n\nAre you sure you want to overwrite it?"));
        }
        EXPECT_EQ(readFile(written), c.expected != nullptr ? std::string(c.expected) : exportedText);
        if (written != dir.getChildFile(c.typed))
        {
            EXPECT_FALSE(dir.getChildFile(c.typed).exists()) << "nothing is written under the typed name";
        }
    }

    // Import lists the completed export and reads it back.
    const juce::File exported = dir.getChildFile("mybindings.kvmb");
    dialogs.log.clear();
    dialogs.messages.clear();
    dialogs.fileAnswers = {exported};
    popup.importButton.triggerClick();
    PyravinTest::dispatchPendingMessages();
    ASSERT_EQ(dialogs.log.size(), 2);
    const juce::String importPattern = dialogs.log[0].fromLastOccurrenceOf(" ", false, false);
    EXPECT_TRUE(juce::WildcardFileFilter(importPattern, "*", {}).isFileSuitable(exported)) << importPattern;
    EXPECT_EQ(dialogs.log[1], "message Import");
    EXPECT_EQ(dialogs.messages, juce::StringArray("Imported 1 binding."));
}

// On a new install the product's documents folder is not there yet: the choosers were given it anyway, so
// they opened in its parent with "Marrowind" as the file's name, and an export of a plain name there failed
// with "No such file or directory". Both choosers now open in the folder of the global bindings file, which
// is made when it is missing (so a save chooser shows no name), and an export of a plain name there is
// written.
TEST_F(MidiSettingsExportFaults, OnANewInstallTheChoosersOpenInAFolderThatExists)
{
    const juce::File folder = globalBindingsFile().getParentDirectory();
    // The run's documents folder is shared by the tests of one process: it is put back as it was.
    const juce::File aside = folder.getSiblingFile(folder.getFileName() + "-kept-by-test");
    struct Restore
    {
        juce::File folder, aside;
        ~Restore()
        {
            folder.deleteRecursively();
            if (aside.exists())
                aside.moveFileTo(folder);
        }
    } restore{folder, aside};
    ASSERT_TRUE(!folder.exists() || folder.moveFileTo(aside));

    Application app;
    Footer f(app);
    auto& popup = f.popup();
    auto& handler = *app.application().getMidiLearnHandler();
    popup.setVisible(true);
    PyravinTest::ScriptedDialogs dialogs;
    for (const bool save : {true, false})
    {
        SCOPED_TRACE(save ? "Export" : "Import");
        folder.deleteRecursively();
        ASSERT_FALSE(folder.exists());
        dialogs.log.clear();
        dialogs.fileAnswers = {juce::File()};
        (save ? popup.exportButton : popup.importButton).triggerClick();
        PyravinTest::dispatchPendingMessages();
        ASSERT_GE(dialogs.log.size(), 1);
        const juce::String expected =
            juce::String(save ? "save Save Global MIDI Bindings to file... "
                              : "open Select a Global MIDI Bindings file to import... ") +
            folder.getFullPathName() + " *.kvmb";
        EXPECT_EQ(dialogs.log[0], expected);
        EXPECT_TRUE(folder.isDirectory()) << "the chooser's folder is there for it to open in";
    }

    // "mybindings" typed into the save chooser, which opened in that folder.
    bind(handler, true, 0, cc, 4);
    folder.deleteRecursively();
    dialogs.log.clear();
    dialogs.messages.clear();
    dialogs.fileAnswers = {folder.getChildFile("mybindings")};
    popup.exportButton.triggerClick();
    PyravinTest::dispatchPendingMessages();
    EXPECT_EQ(dialogs.messages.joinIntoString("\n"), juce::String()) << "no error";
    EXPECT_NE(readFile(folder.getChildFile("mybindings.kvmb")).find("\"4\""), std::string::npos);
}
