// Banks and the files they came from: Save, Rename and Delete work on the file a bank was read from whatever
// name it stores, two files of one name never stand for one bank, the list reads in name order after every
// change and every start, and the bank a start makes in place of none is a file like the others.

#include "KavaroWindowFixture.h"
#include "ScriptedDialogs.h"
#include "StoredBankFiles.h"
#include "engine/application/KavaroProgramLayout.h"
#include "engine/application/PlayerFiles.h"
#include "window/WindowTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
using Access = KavaroAudioApplicationEditorAccess;
using MenuId = KavaroAudioApplicationEditor::MenuId;
using Metadata = KavaroAudioApplication::Metadata;

Pyravin::ProgramBank makeBank(const char* name, const char* preset)
{
    const Pyravin::Program prototype = KavaroProgramLayout::buildPrototype();
    return Pyravin::ProgramBank(name, Pyravin::Program::buildFromPrototype(preset, prototype),
                                &PluginProperties::getInstance());
}

std::filesystem::path inFolder(const std::string& fileName)
{
    return PyravinTest::banksFolder() / fileName;
}

void writeBankAt(const std::string& fileName, const Pyravin::ProgramBank& bank)
{
    std::filesystem::create_directories(PyravinTest::banksFolder());
    Pyravin::JSONProgramBankPersistenceManager persistence(PlayerFiles::storeOf<PlayerFiles::banks>());
    ASSERT_TRUE(persistence.saveToFile(Pyravin::File(inFolder(fileName).c_str()), bank).success);
}

std::string contentOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> filesInFolder()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(PyravinTest::banksFolder()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class BankFileFaults : public PyravinTest::KavaroWindowFixture
{
protected:
    std::vector<std::string> bankNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < banks().size(); ++i)
            names.emplace_back(banks().getProgramBank(i).getName().getCharPointer());
        return names;
    }

    void restart()
    {
        closeWindow();
        filter.reset();
        PyravinTest::dispatchPendingMessages();
        start(true, 1.0);
    }

    /** The stored tempo of the bank's first preset, or -1 when the bank is not listed. */
    double storedBpm(const char* bankName)
    {
        const int index = banks().getProgramBankIndex(bankName);
        if (index < 0)
            return -1.0;
        const Pyravin::Variant value =
            banks().getProgramBank(index).getProgram(0).getMetadataValue(Metadata::PresetBPM);
        return value.isInteger() ? value.intValue() : value.doubleValue();
    }

    PyravinTest::ScriptedDialogs dialogs;
};
} // namespace

// Save goes back to the bank's own file (no second file named after the bank, which the next start would
// load under it), and Delete Bank removes that file so that the bank stays gone after a restart; a stored
// name that would not do as a file name does not stop either.
TEST_F(BankFileFaults, SaveAndDeleteWorkOnTheFileTheBankCameFrom)
{
    struct Case
    {
        std::string file;
        const char* storedName;
    };
    const Case cases[] = {
        {"Beta.bank", "Beta"},  // named after its bank
        {"zz.bank", "Alpha"},   // another name
        {"rock.bank", "Rock"},  // the same name in another case
        {"odd.bank", "../Odd"}, // a name the name check refuses
        {"slash.bank", "a/b"},  // another such name
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        closeWindow();
        filter.reset();
        std::filesystem::remove_all(PyravinTest::banksFolder());
        writeBankAt("Default.bank", makeBank("Default", "D"));
        writeBankAt(c.file, makeBank(c.storedName, "One"));
        const std::vector<std::string> files = filesInFolder();
        start(true, 1.0);
        const int index = banks().getProgramBankIndex(c.storedName);
        ASSERT_GE(index, 0);
        application().setCurrentProgram(index, 0, true);

        dialogs.messages.clear();
        application().setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(141.0));
        Access::choose(*window, MenuId::save);
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.joinIntoString("\n");
        EXPECT_EQ(filesInFolder(), files) << "the save wrote a file of its own";
        EXPECT_NE(contentOf(inFolder(c.file)).find("141"), std::string::npos);

        restart();
        EXPECT_DOUBLE_EQ(storedBpm(c.storedName), 141.0) << "the save is lost after a restart";

        application().setCurrentProgram(banks().getProgramBankIndex(c.storedName), 0, true);
        window->removeBank();
        answerDialog(1);
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.joinIntoString("\n");
        EXPECT_FALSE(std::filesystem::exists(inFolder(c.file)));
        EXPECT_EQ(filesInFolder(), std::vector<std::string>{"Default.bank"});
        restart();
        EXPECT_EQ(bankNames(), std::vector<std::string>{"Default"}) << "the deleted bank is back";
    }
}

// Two files storing one name (ignoring case): the first in file-name order is the bank, the other is left
// out and stays as it was, whatever the folder's order; a save goes to the first one's file only.
TEST_F(BankFileFaults, TwoFilesOfOneNameNeverStandForOneBank)
{
    writeBankAt("Default.bank", makeBank("Default", "D"));
    writeBankAt("Rock.bank", makeBank("Rock", "Upper"));
    writeBankAt("rock.bank", makeBank("rock", "Lower"));
    writeBankAt("stone.bank", makeBank("ROCK", "Stone"));
    const std::string lower = contentOf(inFolder("rock.bank"));
    const std::string stone = contentOf(inFolder("stone.bank"));
    start(true, 1.0);
    EXPECT_EQ(bankNames(), (std::vector<std::string>{"Default", "Rock"}));
    const int index = banks().getProgramBankIndex("Rock");
    ASSERT_GE(index, 0);
    EXPECT_TRUE(banks().getProgramBank(index).getProgram(0).getName().equals("Upper"));

    application().setCurrentProgram(index, 0, true);
    application().setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(99.0));
    Access::choose(*window, MenuId::save);
    EXPECT_NE(contentOf(inFolder("Rock.bank")).find("99"), std::string::npos);
    EXPECT_EQ(contentOf(inFolder("rock.bank")), lower);
    EXPECT_EQ(contentOf(inFolder("stone.bank")), stone);
    restart();
    EXPECT_DOUBLE_EQ(storedBpm("Rock"), 99.0);
}

// The list is in name order (ignoring case) after the start, a new bank and a rename, and the same after a
// restart, whatever the files are called.
TEST_F(BankFileFaults, BanksAreListedByName)
{
    writeBankAt("Default.bank", makeBank("Default", "D"));
    writeBankAt("a.bank", makeBank("Zed", "Z"));
    writeBankAt("b.bank", makeBank("mid", "M"));
    writeBankAt("c.bank", makeBank("Alpha", "A"));
    start(true, 1.0);
    EXPECT_EQ(bankNames(), (std::vector<std::string>{"Alpha", "Default", "mid", "Zed"}));
    EXPECT_TRUE(currentBank().getName().equals("Default"));

    window->addBank();
    answerDialog(1, "BankName", "Beta");
    EXPECT_EQ(bankNames(), (std::vector<std::string>{"Alpha", "Beta", "Default", "mid", "Zed"}));
    EXPECT_TRUE(currentBank().getName().equals("Beta"));

    application().setCurrentProgram(banks().getProgramBankIndex("Zed"), 0, true);
    window->renameBank();
    answerDialog(1, "BankName", "Aardvark");
    EXPECT_EQ(bankNames(), (std::vector<std::string>{"Aardvark", "Alpha", "Beta", "Default", "mid"}));
    EXPECT_TRUE(currentBank().getName().equals("Aardvark"));
    EXPECT_TRUE(currentPreset().getName().equals("Z"));

    restart();
    EXPECT_EQ(bankNames(), (std::vector<std::string>{"Aardvark", "Alpha", "Beta", "Default", "mid"}));
}

// The bank "Default" a first start made lived in memory only: once the player had made a bank of their own,
// the next start offered that one alone, and the factory preset was gone for good. The start now writes the
// bank it makes, which then stays and goes as any other; a start that finds no bank at all makes and writes
// it again, with the factory preset.
TEST_F(BankFileFaults, TheBankAFirstStartMakesIsWrittenAndComesBackWhenNoBankIsLeft)
{
    const std::string factory = KavaroProgramLayout::buildPrototype().getName().toStdString();
    start(true, 1.0);
    EXPECT_EQ(PyravinTest::storedBanks(PyravinTest::banksFolder()),
              "Default.bank: Default [" + factory + "]");
    const std::string firstWritten = contentOf(inFolder("Default.bank"));
    window->addBank();
    answerDialog(1, "BankName", "New Bank");
    restart();
    EXPECT_EQ(bankNames(), (std::vector<std::string>{"Default", "New Bank"}));
    EXPECT_TRUE(currentPreset().getName().toStdString() == factory);

    // Deleted, it stays deleted while another bank is there.
    window->removeBank();
    answerDialog(1);
    restart();
    EXPECT_EQ(bankNames(), std::vector<std::string>{"New Bank"});

    // With the bank files moved out of the folder, the start writes it again as the first start did; moved
    // back, both are there.
    const auto aside = PyravinTest::banksFolder().parent_path() / "New Bank.bank";
    std::filesystem::rename(inFolder("New Bank.bank"), aside);
    restart();
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"Default.bank"});
    EXPECT_TRUE(contentOf(inFolder("Default.bank")) == firstWritten)
        << "not the factory bank the first start wrote";
    std::filesystem::rename(aside, inFolder("New Bank.bank"));
    restart();
    EXPECT_EQ(bankNames(), (std::vector<std::string>{"Default", "New Bank"}));
}
