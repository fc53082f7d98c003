// What a bank rewrite keeps of its file: presets it did not touch go back byte for byte, whatever their
// layout; touched ones keep what this version does not know; and a file that is no longer this program's bank
// is kept aside instead of written over or removed. The stored files are read back with Python's json module.

#include "StoredBankFiles.h"
#include "TempFolder.h"
#include "engine/application/KavaroAudioApplication.h"
#include "engine/application/KavaroProgramLayout.h"
#include "engine/application/PlayerFiles.h"
#include "engine/application/PluginProperties.h"
#include "engine/banks/BankStore.h"
#include "pyravin_components/banks/BankFiles.h"
#include "pyravin_components/banks/ProgramBankPersistenceManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using Metadata = KavaroAudioApplication::Metadata;
using Outcome = BankStore::Result::Outcome;

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

const std::string version = std::to_string(PluginProperties::getInstance().getVersion());

/** A preset written compactly, as a later version or a hand edit may write it: members, an attribute, a
    metadata entry and a parameter this version does not know, and a 12-digit value. */
std::string compactPreset(const std::string& name, const std::string& parameter)
{
    return "{\"Name\":\"" + name +
           "\",\"Colour\":\"red\",\"Attributes\":{\"Read Only\":false,\"Copyable\":true,\"Bank\":\"Rock\","
           "\"Version\":" +
           version + ",\"Starred\":true},\"Metadata\":{\"Future Entry\":\"kept\"},\"Parameters\":[{\"" +
           parameter + "\":0.123456789012},{\"Future Knob\":0.25}]}";
}

/** Per preset of the bank file, as Python's json reads it: name, the unknown member, attribute and metadata
    entry, the two parameters; the file's "Default Program" and unknown top-level member first. */
std::string storedKeeps(const std::filesystem::path& file, const std::string& parameter)
{
    return PyravinTest::shellOutput(
        "/usr/bin/python3 -c 'import json,sys\n"
        "b = json.load(open(sys.argv[1], encoding=\"utf-8\"))\n"
        "print(b[\"Default Program\"], b.get(\"Future Key\"))\n"
        "for p in b[\"Programs\"]:\n"
        "    print(p[\"Name\"], p.get(\"Colour\"), p[\"Attributes\"].get(\"Starred\"), "
        "p.get(\"Metadata\", {}).get(\"Future Entry\"), "
        "[e for e in p[\"Parameters\"] if list(e)[0] in (sys.argv[2], \"Future Knob\")])' '" +
        file.string() + "' '" + parameter + "'");
}

std::string keepsLine(const std::string& name, const std::string& parameter)
{
    return name + " red True kept [{'" + parameter + "': 0.123456789012}, {'Future Knob': 0.25}]\n";
}
} // namespace

// A Save of one preset used to rebuild the bank's first preset and write it through the program's own form:
// its unknown members went, the 12-digit value was cut to float precision and "Default Program" became 0. A
// renamed preset and the preset before a deleted one lost the same. Now untouched presets go back as their
// bytes, and the saved, renamed and copied ones keep every member and value they did not change.
TEST(BankRewriteFaults, SaveRenameCopyAndDeleteKeepWhatThisVersionDoesNotKnow)
{
    const Pyravin::Program prototype = KavaroProgramLayout::buildPrototype();
    const std::string parameter = prototype.getParameterName(0).toStdString();
    PyravinTest::TempFolder folder;
    const std::filesystem::path file = folder.path() / "Rock.bank";
    const std::string first = compactPreset("First", parameter);
    const std::string third = compactPreset("Third", parameter);
    writeText(file, "{\"Name\":\"Rock\",\"Application\":{\"Name\":\"" +
                        PluginProperties::getInstance().getInternalName().toStdString() +
                        "\"},\"Attributes\":{\"Read Only\":false,\"Version\":" + version +
                        "},\"Future Key\":{\"x\":1},\"Default Program\":1,\"Programs\":[" + first + "," +
                        compactPreset("Second", parameter) + "," + third + "]}");

    KavaroAudioApplication application{false};
    application.registerProgramBanks(Pyravin::File(folder.path().c_str()), ".bank", "Rock", prototype, true);
    BankStore store{application, Pyravin::File(folder.path().c_str())};
    Pyravin::ProgramBank& rock = application.getProgramBanks().getDefaultProgramBank();
    ASSERT_EQ(rock.getName().toStdString(), "Rock");
    ASSERT_EQ(rock.getDefaultProgram().getName().toStdString(), "Second");
    const auto untouchedKeptTheirBytes = [&]
    {
        const std::string stored = fileText(file);
        EXPECT_NE(stored.find(first), std::string::npos) << stored.substr(0, 400);
        EXPECT_NE(stored.find(third), std::string::npos);
    };

    application.setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(141.0));
    ASSERT_EQ(store.savePreset().outcome, Outcome::done);
    untouchedKeptTheirBytes();
    EXPECT_EQ(storedKeeps(file, parameter), "1 {'x': 1}\n" + keepsLine("First", parameter) +
                                                keepsLine("Second", parameter) +
                                                keepsLine("Third", parameter));
    EXPECT_EQ(PyravinTest::storedMetadata(file, "Second", Metadata::PresetBPM.toStdString()), "141.0");

    ASSERT_EQ(store.renamePreset(&rock, &rock.getDefaultProgram(), "Renamed").outcome, Outcome::done);
    untouchedKeptTheirBytes();
    EXPECT_EQ(storedKeeps(file, parameter), "1 {'x': 1}\n" + keepsLine("First", parameter) +
                                                keepsLine("Renamed", parameter) +
                                                keepsLine("Third", parameter));

    ASSERT_EQ(store.addPreset(&rock, "Copy").outcome, Outcome::done);
    untouchedKeptTheirBytes();
    EXPECT_EQ(storedKeeps(file, parameter), "1 {'x': 1}\n" + keepsLine("First", parameter) +
                                                keepsLine("Renamed", parameter) +
                                                keepsLine("Third", parameter) + keepsLine("Copy", parameter));

    ASSERT_EQ(rock.getDefaultProgram().getName().toStdString(), "Copy");
    ASSERT_EQ(store.removePreset(&rock, &rock.getDefaultProgram(), 3).outcome, Outcome::done);
    untouchedKeptTheirBytes();
    EXPECT_EQ(storedKeeps(file, parameter), "1 {'x': 1}\n" + keepsLine("First", parameter) +
                                                keepsLine("Renamed", parameter) +
                                                keepsLine("Third", parameter));
}

// A bank saved by a later version, written compactly: the first Save of a preset used to write "Application"
// and "Attributes" anew, without the members this version does not set, and to rewrite the file's current
// preset, which it had built to load, in the program's own layout though nothing in it had changed. Now both
// objects keep those members through every rewrite, and the untouched current preset keeps its bytes.
TEST(BankRewriteFaults, ABanksOwnMembersAndItsUntouchedCurrentPresetSurviveTheSaveOfAnotherPreset)
{
    const Pyravin::Program prototype = KavaroProgramLayout::buildPrototype();
    PyravinTest::TempFolder folder;
    const std::filesystem::path file = folder.path() / "Rock.bank";
    Pyravin::ProgramBank written("Rock", Pyravin::Program::buildFromPrototype("First", prototype),
                                 &PluginProperties::getInstance());
    for (const char* name : {"Second", "Third"})
        written.addProgram(Pyravin::Program::buildFromPrototype(name, prototype), false);
    written.setDefaultProgramIndex(0);
    ASSERT_TRUE(Pyravin::JSONProgramBankPersistenceManager(PlayerFiles::storeOf<PlayerFiles::banks>())
                    .saveToFile(Pyravin::File(file.c_str()), written)
                    .success);
    // Python writes the file compactly with the later version's members, the current preset without its
    // "Author" as a hand may leave it, and prints each preset's bytes.
    const std::string presets = PyravinTest::shellOutput(
        "/usr/bin/python3 -c 'import json,sys\n"
        "b = json.load(open(sys.argv[1], encoding=\"utf-8\"))\n"
        "b[\"Application\"].update({\"Build\": \"9.9.9-future\", \"Channel\": \"beta\"})\n"
        "b[\"Attributes\"][\"Colour\"] = \"blue\"\n"
        "del b[\"Programs\"][0][\"Author\"]\n"
        "compact = lambda v: json.dumps(v, separators=(\",\", \":\"), ensure_ascii=False)\n"
        "open(sys.argv[1], \"w\", encoding=\"utf-8\").write(compact(b))\n"
        "for p in b[\"Programs\"]: print(compact(p))' '" +
        file.string() + "'");
    std::vector<std::string> presetBytes;
    for (std::size_t at = 0, end; (end = presets.find('\n', at)) != std::string::npos; at = end + 1)
        presetBytes.push_back(presets.substr(at, end - at));
    ASSERT_EQ(presetBytes.size(), 3u) << presets;

    KavaroAudioApplication application{false};
    application.registerProgramBanks(Pyravin::File(folder.path().c_str()), ".bank", "Rock", prototype, true);
    BankStore store{application, Pyravin::File(folder.path().c_str())};
    Pyravin::ProgramBank& rock = application.getProgramBanks().getDefaultProgramBank();
    ASSERT_EQ(rock.getDefaultProgram().getName().toStdString(), "First");
    const auto keptMembers = [](const std::filesystem::path& bankFile)
    {
        return PyravinTest::shellOutput(
            "/usr/bin/python3 -c 'import json,sys\n"
            "b = json.load(open(sys.argv[1], encoding=\"utf-8\"))\n"
            "print(b[\"Application\"].get(\"Build\"), b[\"Application\"].get(\"Channel\"), "
            "b[\"Attributes\"].get(\"Colour\"))' '" +
            bankFile.string() + "'");
    };

    application.setCurrentProgram(rock.getProgramIndex("Second"), false);
    application.setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(141.0));
    ASSERT_EQ(store.savePreset().outcome, Outcome::done);
    const std::string stored = fileText(file);
    for (const std::size_t untouched : {0u, 2u})
        EXPECT_NE(stored.find(presetBytes[untouched]), std::string::npos)
            << presetBytes[untouched].substr(0, 80);
    EXPECT_EQ(PyravinTest::storedMetadata(file, "Second", Metadata::PresetBPM.toStdString()), "141.0");
    EXPECT_EQ(keptMembers(file), "9.9.9-future beta blue\n");

    ASSERT_EQ(store.renameBank(&rock, "Stone").outcome, Outcome::done);
    EXPECT_EQ(keptMembers(folder.path() / "Stone.bank"), "9.9.9-future beta blue\n");
}

// A bank file made unreadable while the program ran (cut to half, or replaced by another application's
// file) used to be replaced at the next Save with no word and no copy, and Rename removed it. Now every
// rewrite keeps such a file aside, never over an earlier one, tells where, and writes the bank anew; Delete
// keeps it aside instead of removing it.
TEST(UnreadableBankFileFaults, SaveRenameAndDeleteKeepAnUnreadableFileAsideAndTellWhere)
{
    const auto cutToHalf = [](const std::string& text) { return text.substr(0, text.size() / 2); };
    const auto otherApplication = [](const std::string&) {
        return std::string(
            "{\"Name\": \"Rock\", \"Application\": {\"Name\": \"Another\"}, \"Programs\": []}");
    };
    for (const auto& spoil : {std::function<std::string(const std::string&)>(cutToHalf),
                              std::function<std::string(const std::string&)>(otherApplication)})
    {
        const Pyravin::Program prototype = KavaroProgramLayout::buildPrototype();
        PyravinTest::TempFolder folder;
        const std::filesystem::path rockFile = folder.path() / "Rock.bank";
        Pyravin::JSONProgramBankPersistenceManager persistence(PlayerFiles::storeOf<PlayerFiles::banks>());
        for (const char* name : {"Default", "Rock"})
        {
            const Pyravin::ProgramBank bank(name, Pyravin::Program::buildFromPrototype("One", prototype),
                                            &PluginProperties::getInstance());
            ASSERT_TRUE(
                persistence
                    .saveToFile(Pyravin::File((folder.path() / (std::string(name) + ".bank")).c_str()), bank)
                    .success);
        }
        KavaroAudioApplication application{false};
        application.registerProgramBanks(Pyravin::File(folder.path().c_str()), ".bank", "Rock", prototype,
                                         true);
        BankStore store{application, Pyravin::File(folder.path().c_str())};
        const std::string spoilt = spoil(fileText(rockFile));
        const auto keptAs = [](const std::filesystem::path& file, const std::string& suffix)
        { return "; it was kept as " + file.string() + suffix + "."; };
        const auto storedBank = [](const std::filesystem::path& file)
        {
            return PyravinTest::shellOutput("/usr/bin/python3 -c 'import json,sys\n"
                                            "b = json.load(open(sys.argv[1], encoding=\"utf-8\"))\n"
                                            "print(b[\"Name\"], [p[\"Name\"] for p in b[\"Programs\"]])' '" +
                                            file.string() + "'");
        };

        writeText(rockFile, spoilt);
        application.setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(141.0));
        const BankStore::Result saved = store.savePreset();
        EXPECT_EQ(saved.outcome, Outcome::done);
        EXPECT_NE(saved.message.toStdString().find(keptAs(rockFile, ".unreadable")), std::string::npos)
            << saved.message.toStdString();
        EXPECT_EQ(fileText(rockFile.string() + ".unreadable"), spoilt);
        EXPECT_EQ(storedBank(rockFile), "Rock ['One']\n");
        EXPECT_EQ(PyravinTest::storedMetadata(rockFile, "One", Metadata::PresetBPM.toStdString()), "141.0");

        // Rename: the spoilt file goes aside beside the first one kept, not over it.
        writeText(rockFile, spoilt + " ");
        const Pyravin::ProgramBank* rock = &application.getProgramBanks().getDefaultProgramBank();
        const BankStore::Result renamed = store.renameBank(rock, "Stone");
        EXPECT_EQ(renamed.outcome, Outcome::done);
        EXPECT_NE(renamed.message.toStdString().find(keptAs(rockFile, ".unreadable-2")), std::string::npos)
            << renamed.message.toStdString();
        EXPECT_EQ(fileText(rockFile.string() + ".unreadable"), spoilt);
        EXPECT_EQ(fileText(rockFile.string() + ".unreadable-2"), spoilt + " ");
        EXPECT_FALSE(std::filesystem::exists(rockFile));
        EXPECT_EQ(storedBank(folder.path() / "Stone.bank"), "Stone ['One']\n");

        // Delete: kept aside, not removed.
        const std::filesystem::path stoneFile = folder.path() / "Stone.bank";
        writeText(stoneFile, spoilt);
        const int stone = application.getProgramBanks().getProgramBankIndex("Stone");
        ASSERT_GE(stone, 0);
        const BankStore::Result removed =
            store.removeBank(&application.getProgramBanks().getProgramBank(stone));
        EXPECT_EQ(removed.outcome, Outcome::done);
        EXPECT_NE(removed.message.toStdString().find(keptAs(stoneFile, ".unreadable")), std::string::npos)
            << removed.message.toStdString();
        EXPECT_EQ(fileText(stoneFile.string() + ".unreadable"), spoilt);
        EXPECT_FALSE(std::filesystem::exists(stoneFile));
        EXPECT_EQ(application.getProgramBanks().getProgramBankIndex("Stone"), -1);
    }
}

// With a bank name at the length limit, the 100th copy kept aside had a name longer than a file name may be:
// the copy failed, and from then on every Save into the bank was refused ("File name too long"). A kept
// copy's name now always fits: past the limit it gives up whole characters at the end of the bank's name.
TEST(UnreadableBankFileFaults, ACopyKeptAsideHasANameThatFitsWhateverItsNumber)
{
    std::string name; // two-byte characters up to the most bytes a bank name may have
    while (name.size() + 2 <= static_cast<size_t>(Pyravin::BankFiles::maximumNameBytes))
        name += "\xc3\xa9";
    ASSERT_EQ(name.size(), static_cast<size_t>(Pyravin::BankFiles::maximumNameBytes));
    const Pyravin::Program prototype = KavaroProgramLayout::buildPrototype();
    PyravinTest::TempFolder folder;
    const std::filesystem::path file = folder.path() / (name + ".bank");
    Pyravin::JSONProgramBankPersistenceManager persistence(PlayerFiles::storeOf<PlayerFiles::banks>());
    ASSERT_TRUE(persistence
                    .saveToFile(Pyravin::File(file.c_str()),
                                Pyravin::ProgramBank(name.c_str(),
                                                     Pyravin::Program::buildFromPrototype("One", prototype),
                                                     &PluginProperties::getInstance()))
                    .success);
    KavaroAudioApplication application{false};
    application.registerProgramBanks(Pyravin::File(folder.path().c_str()), ".bank", name.c_str(), prototype,
                                     true);
    BankStore store{application, Pyravin::File(folder.path().c_str())};
    const auto copy = [&](int n)
    { return file.string() + ".unreadable" + (n > 1 ? "-" + std::to_string(n) : ""); };
    for (int n = 1; n < 100; ++n)
        writeText(copy(n), "damage " + std::to_string(n));

    for (const int n : {100, 101})
    {
        SCOPED_TRACE(n);
        const std::string spoilt = "{\"Name\": \"cut short " + std::to_string(n);
        writeText(file, spoilt);
        application.setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(static_cast<double>(n)));
        const BankStore::Result saved = store.savePreset();
        ASSERT_EQ(saved.outcome, Outcome::done) << saved.message.toStdString();
        // One byte too many: the name loses a whole character, never half of one.
        const std::filesystem::path kept =
            folder.path() / (name.substr(0, name.size() - 2) + ".bank.unreadable-" + std::to_string(n));
        EXPECT_EQ(fileText(kept), spoilt);
        EXPECT_NE(saved.message.toStdString().find("; it was kept as " + kept.string() + "."),
                  std::string::npos)
            << saved.message.toStdString();
        EXPECT_EQ(PyravinTest::storedMetadata(file, "One", Metadata::PresetBPM.toStdString()),
                  std::to_string(n) + ".0");
    }
    for (int n = 1; n < 100; ++n)
        EXPECT_EQ(fileText(copy(n)), "damage " + std::to_string(n));
}
