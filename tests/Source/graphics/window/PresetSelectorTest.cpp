// The preset selector's menu: identifiers, columns, enabling and ticks, Copy, Paste and Revert, and switching
// presets from the menu and the previous and next buttons.

#include "KavaroWindowFixture.h"
#include "ScriptedDialogs.h"
#include "engine/application/KavaroProgramLayout.h"
#include "window/WindowTestAccess.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using Access = KavaroAudioApplicationEditorAccess;
using MenuId = KavaroAudioApplicationEditor::MenuId;

Pyravin::ProgramBank makeBank(const char* name, int presets)
{
    const Pyravin::Program prototype = KavaroProgramLayout::buildPrototype();
    Pyravin::ProgramBank bank(name, Pyravin::Program::buildFromPrototype("P0", prototype),
                              &PluginProperties::getInstance());
    for (int i = 1; i < presets; ++i)
        bank.addProgram(Pyravin::Program::buildFromPrototype(
                            Pyravin::String("P") + Pyravin::String::valueOf(i, "%d"), prototype),
                        false);
    return bank;
}

double numberOf(const Pyravin::Variant& value)
{
    return value.isInteger() ? value.intValue() : value.doubleValue();
}

class PresetSelector : public PyravinTest::KavaroWindowFixture
{
protected:
    std::vector<WindowTest::MenuEntry> openMenu()
    {
        window->refreshPresetSelector(false);
        std::vector<WindowTest::MenuEntry> entries;
        WindowTest::collect(*Access::presetSelector(*window).getRootMenu(), "", entries);
        return entries;
    }

    int bankIndex(const char* name) { return banks().getProgramBankIndex(name); }
};
} // namespace

TEST_F(PresetSelector, PresetsRunInColumnsOfTwenty)
{
    struct Case
    {
        int presets;
        std::vector<int> breaksAfter; // 1-based positions followed by a column break
    };
    const Case cases[] = {{20, {20}}, {21, {20}}, {45, {20, 40}}, {3, {}}};
    for (const auto& c : cases)
        PyravinTest::writeBankFile(
            makeBank((juce::String("B") + juce::String(c.presets)).toRawUTF8(), c.presets));
    PyravinTest::writeBankFile(makeBank("Default", 1));
    start(true, 1.0);
    const auto entries = openMenu();
    for (const auto& c : cases)
    {
        const juce::String path = "/B" + juce::String(c.presets);
        const int bank = bankIndex(("B" + juce::String(c.presets)).toRawUTF8());
        std::vector<int> breaks;
        int count = 0;
        for (const auto& entry : entries)
            if (entry.path == path)
            {
                ++count;
                EXPECT_EQ(entry.item->itemID, MenuId::forPreset(bank, count - 1));
                if (entry.item->shouldBreakAfter)
                    breaks.push_back(count);
            }
        EXPECT_EQ(count, c.presets) << path;
        EXPECT_EQ(breaks, c.breaksAfter) << path;
    }
}

TEST_F(PresetSelector, IdentifiersTicksAndTheShownPreset)
{
    PyravinTest::writeBankFile(makeBank("A", 3));
    PyravinTest::writeBankFile(makeBank("B", 2));
    PyravinTest::writeBankFile(makeBank("Default", 1));
    start(true, 1.0);
    const int b = bankIndex("B");
    application().setCurrentProgram(b, 1, true);
    const auto entries = openMenu();
    std::vector<int> idsA, idsB;
    for (const auto& entry : entries)
    {
        if (entry.path == "/A")
            idsA.push_back(entry.item->itemID);
        if (entry.path == "/B")
        {
            idsB.push_back(entry.item->itemID);
            EXPECT_EQ(entry.item->isTicked, entry.item->itemID == MenuId::forPreset(b, 1));
        }
        if (entry.path.isEmpty() && entry.item->subMenu != nullptr && entry.item->text.length() == 1)
        {
            EXPECT_EQ(entry.item->isTicked, entry.item->text == "B") << entry.item->text;
        }
    }
    const int a = bankIndex("A");
    EXPECT_EQ(idsA, (std::vector<int>{(a + 1) * 1000 + 1, (a + 1) * 1000 + 2, (a + 1) * 1000 + 3}));
    EXPECT_EQ(idsB, (std::vector<int>{(b + 1) * 1000 + 1, (b + 1) * 1000 + 2}));
    EXPECT_EQ(Access::presetSelector(*window).getSelectedId(), (b + 1) * 1000 + 2);
    EXPECT_EQ(Access::presetSelector(*window).getText(), "P1");
}

TEST_F(PresetSelector, EnablingFollowsTheFlags)
{
    struct Case
    {
        const char* name;
        bool bankReadOnly, presetReadOnly, modified, singlePreset, singleBank;
        std::map<juce::String, bool> enabled; // "<sub-menu path>|<text>"
    };
    const Case cases[] = {
        {"plain",
         false,
         false,
         false,
         false,
         false,
         {{"/Current preset|Rename", true},
          {"/Current preset|Revert", false},
          {"/Current preset|Save", false},
          {"/Current preset|Delete", true},
          {"/Current preset|Copy", true},
          {"/Current preset|Paste", false},
          {"/Current bank|Rename", true},
          {"/Current bank|Delete", true},
          {"|New Preset", true},
          {"|New Bank", true}}},
        {"modified",
         false,
         false,
         true,
         false,
         false,
         {{"/Current preset|Revert", true}, {"/Current preset|Save", true}}},
        {"read-only bank",
         true,
         false,
         false,
         false,
         false,
         {{"|New Preset", false}, {"/Current bank|Rename", false}, {"/Current bank|Delete", false}}},
        {"read-only preset",
         false,
         true,
         true,
         false,
         false,
         {{"/Current preset|Rename", false},
          {"/Current preset|Save", false},
          {"/Current preset|Delete", false},
          {"/Current preset|Revert", true}}},
        {"one preset, one bank",
         false,
         false,
         false,
         true,
         true,
         {{"/Current preset|Delete", false}, {"/Current bank|Delete", false}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        PyravinTest::writeBankFile(makeBank("Default", c.singlePreset ? 1 : 3));
        if (!c.singleBank)
            PyravinTest::writeBankFile(makeBank("Other", 2));
        start(true, 1.0);
        application().setCurrentProgram(bankIndex("Default"), 0, true);
        // A preset read from a bank file comes up marked as modified (the slots' host parameters are written
        // back on load); the cases set the mark themselves.
        currentPreset().setCurrentParametersAsDefaultValue();
        currentBank().setReadOnly(c.bankReadOnly);
        currentPreset().setReadOnly(c.presetReadOnly);
        if (c.modified)
            currentPreset().markAsModified();
        const auto entries = openMenu();
        for (const auto& [key, enabled] : c.enabled)
        {
            const auto item = WindowTest::find(entries, key.upToFirstOccurrenceOf("|", false, false),
                                               key.fromFirstOccurrenceOf("|", false, false));
            ASSERT_NE(item, nullptr) << key;
            EXPECT_EQ(item->isEnabled, enabled) << key;
        }
        TearDown();
    }
}

TEST_F(PresetSelector, SaveIntoBankListsOnlyOtherWritableBanks)
{
    PyravinTest::writeBankFile(makeBank("Default", 1));
    PyravinTest::writeBankFile(makeBank("Mine", 1));
    PyravinTest::writeBankFile(makeBank("Factory", 1));
    start(true, 1.0);
    application().setCurrentProgram(bankIndex("Default"), 0, true);
    banks().getProgramBank(bankIndex("Factory")).setReadOnly(true);
    const auto entries = openMenu();
    juce::StringArray texts;
    for (const auto& entry : entries)
        if (entry.path == "/Current preset/Save into Bank" && !entry.item->isSeparator)
        {
            texts.add(entry.item->text);
            if (entry.item->text == "Mine")
                EXPECT_EQ(entry.item->itemID, MenuId::saveIntoBank + bankIndex("Mine"));
            else
                EXPECT_EQ(entry.item->itemID, MenuId::saveIntoNewBank);
        }
    EXPECT_EQ(texts, juce::StringArray("Mine", "New Bank..."));
}

TEST_F(PresetSelector, AHundredBanksNeverReachTheCommandsOrEachOther)
{
    for (int i = 0; i < 100; ++i)
        PyravinTest::writeBankFile(
            makeBank((juce::String("Bank ") + juce::String(i).paddedLeft('0', 3)).toRawUTF8(), 2));
    start(true, 1.0);
    ASSERT_EQ(banks().size(), 100);
    const auto entries = openMenu();
    std::set<int> ids;
    int presets = 0;
    for (const auto& entry : entries)
        if (entry.path.startsWith("/Bank "))
        {
            ++presets;
            EXPECT_LT(entry.item->itemID, MenuId::newPreset);
            EXPECT_TRUE(ids.insert(entry.item->itemID).second) << entry.item->itemID;
        }
    EXPECT_EQ(presets, 2 * MenuId::maximumBanks);
    EXPECT_EQ(MenuId::forPreset(99, 0), 0);
    EXPECT_EQ(MenuId::forPreset(0, 999), 0);
    EXPECT_EQ(MenuId::forPreset(98, 998), 99999);
}

TEST_F(PresetSelector, CopyPasteAndRevert)
{
    PyravinTest::writeBankFile(makeBank("Default", 2));
    start(true, 1.0);
    using Metadata = KavaroAudioApplication::Metadata;
    application().setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(133.0));
    Access::choose(*window, MenuId::copy);
    ASSERT_TRUE(static_cast<bool>(Clipboard::program));
    EXPECT_TRUE(Clipboard::program->getName().equals("P0"));

    application().setCurrentProgram(1, true);
    Access::choose(*window, MenuId::paste);
    EXPECT_DOUBLE_EQ(numberOf(application().getMetadataValue(Metadata::PresetBPM)), 133.0);
    EXPECT_TRUE(currentPreset().getName().equals("P1"));
    EXPECT_TRUE(currentPreset().isModified());
    EXPECT_EQ(Access::presetSelector(*window).getText(), "P1");

    Access::choose(*window, MenuId::revert);
    EXPECT_DOUBLE_EQ(numberOf(application().getMetadataValue(Metadata::PresetBPM)), 120.0);
    EXPECT_FALSE(currentPreset().isModified());
    Clipboard::program = nullptr;
}

TEST_F(PresetSelector, SwitchingAskesOnlyAboutATemporaryPreset)
{
    PyravinTest::writeBankFile(makeBank("Default", 5));
    PyravinTest::writeBankFile(makeBank("Other", 2));
    start(true, 1.0);
    PyravinTest::ScriptedDialogs dialogs;
    application().setCurrentProgram(bankIndex("Default"), 0, true);

    // Previous wraps to the last; next from the last to the first; a modified preset is left without a
    // question and has its stored values when chosen again.
    application().setMetadataValue(KavaroAudioApplication::Metadata::PresetBPM, Pyravin::Variant(77.0));
    Access::previousPresetButton(*window).triggerClick();
    PyravinTest::dispatchPendingMessages();
    EXPECT_EQ(currentBank().getDefaultProgramIndex(), 4);
    Access::nextPresetButton(*window).triggerClick();
    PyravinTest::dispatchPendingMessages();
    EXPECT_EQ(currentBank().getDefaultProgramIndex(), 0);
    EXPECT_DOUBLE_EQ(numberOf(application().getMetadataValue(KavaroAudioApplication::Metadata::PresetBPM)),
                     120.0);
    EXPECT_TRUE(dialogs.log.isEmpty());

    // A temporary preset at position 2 of "Default".
    Pyravin::Program temporary = Pyravin::Program::buildFromPrototype("Restored", currentPreset());
    temporary.setTemporary(true);
    currentBank().addProgram(temporary, false);
    currentBank().getProgram(currentBank().size() - 1).setTemporary(true);
    const int temporaryIndex = currentBank().size() - 1;
    application().setCurrentProgram(temporaryIndex, true);
    ASSERT_TRUE(currentPreset().isTemporary());

    dialogs.boxAnswers = {0};
    Access::nextPresetButton(*window).triggerClick();
    PyravinTest::dispatchPendingMessages();
    EXPECT_EQ(
        dialogs.messages,
        juce::StringArray("Current preset is not saved and will be discarded, do you wish to continue?"));
    EXPECT_EQ(currentBank().getDefaultProgramIndex(), temporaryIndex);

    // From the menu, to the other bank: "Yes" switches and removes the temporary preset from its own bank.
    dialogs.boxAnswers = {1};
    const int other = bankIndex("Other");
    Access::choose(*window, MenuId::forPreset(other, 1));
    PyravinTest::dispatchPendingMessages();
    EXPECT_EQ(banks().getDefaultProgramBankIndex(), other);
    EXPECT_EQ(currentBank().getDefaultProgramIndex(), 1);
    EXPECT_EQ(banks().getProgramBank(bankIndex("Default")).size(), 5);
    EXPECT_EQ(banks().getProgramBank(bankIndex("Default")).getProgramIndex("Restored"), -1);
    EXPECT_EQ(Access::presetSelector(*window).getText(), "P1");
}
