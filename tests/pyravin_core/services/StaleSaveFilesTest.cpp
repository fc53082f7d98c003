// The temporary files a killed save leaves: which names are the program's own, and their removal from a
// folder that also holds other files.

#include "pyravin_core/files/StaleSaveFiles.h"

#include "FileContents.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

using Pyravin::StaleSaveFiles;

// Names as FileOutputStream makes them (mkostemp's template "<target>.saving-XXXXXX") and near misses.
TEST(StaleSaveFiles, TheWritersTemporaryFileNamesItsTarget)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> target;
    };
    const Case cases[] = {
        {"Default.bank.saving-a1B2c3", "Default.bank"},
        {"GlobalMidiBindings.kvmb.saving-ZZZZZZ", "GlobalMidiBindings.kvmb"},
        {"x.saving-000000", "x"},
        {"Default.bank", std::nullopt},
        {".saving-abcdef", std::nullopt},              // no target
        {"Default.bank.saving-abcde", std::nullopt},   // five letters
        {"Default.bank.saving-abcdefg", std::nullopt}, // seven
        {"Default.bank.saving-abc.ef", std::nullopt},
        {"Default.bank.saving-abcdef.bak", std::nullopt},
        {"Default.bank.Saving-abcdef", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StaleSaveFiles::targetOfSavingFile(c.name), c.target) << c.name;
}

// Names as juce::TemporaryFile (juce_TemporaryFile.cpp) makes them for a target: the stem, "_temp", the
// random number by juce::String::toHexString (lower-case, no leading zeros) and, when that file existed, a
// number appended by juce::File::getNonexistentChildFile (after "_" when the name ends in a digit, else " ").
TEST(StaleSaveFiles, JucesTemporaryFileNamesForASettingsFile)
{
    const std::string settings = "QVN Veloria - Marrowind.settings";
    struct Case
    {
        std::string name;
        bool temporary;
    };
    const Case cases[] = {
        {"QVN Veloria - Marrowind_temp1234abcd.settings", true},
        {"QVN Veloria - Marrowind_tempffffffff.settings", true},
        {"QVN Veloria - Marrowind_temp0.settings", true},
        {"QVN Veloria - Marrowind_temp12ab 2.settings", true},
        {"QVN Veloria - Marrowind_temp12_3.settings", true},
        {"QVN Veloria - Marrowind.settings", false},
        {"QVN Veloria - Marrowind_temp.settings", false},          // no number
        {"QVN Veloria - Marrowind_temp123456789.settings", false}, // nine digits
        {"QVN Veloria - Marrowind_temp12AB.settings", false},      // upper case
        {"QVN Veloria - Marrowind_temp12ab.settings.bak", false},
        {"QVN Veloria - Marrowind_temp12ab 2x.settings", false},
        {"QVN Veloria - Marrowind_temp12ab .settings", false},
        {"Other Product_temp12ab.settings", false},
        {"QVN Veloria - Marrowind_temp12ab.xml", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StaleSaveFiles::isJuceTemporaryFileOf(c.name, settings), c.temporary) << c.name;
    EXPECT_TRUE(StaleSaveFiles::isJuceTemporaryFileOf("notes_temp9f", "notes"));
    EXPECT_TRUE(StaleSaveFiles::isJuceTemporaryFileOf(".hidden_temp9f", ".hidden"));
}

// Only regular files of the user's own that the predicate names go; a link, a folder and everything else
// stay, and so does another user's file (which only a test running as root can make).
TEST(StaleSaveFiles, RemovesOnlyTheUsersOwnRegularFilesOfThoseNames)
{
    PyravinTest::TempFolder folder;
    PyravinTest::TempFolder elsewhere;
    writeFile(folder / "A.bank", "bank");
    writeFile(folder / "A.bank.saving-abc123", "stale");
    writeFile(folder / "B.bank.saving-XYZ789", "stale");
    writeFile(folder / "notes.txt.saving-abc123", "not ours");
    writeFile(elsewhere / "target", "kept");
    std::filesystem::create_symlink(elsewhere / "target", folder / "L.bank.saving-link00");
    std::filesystem::create_directory(folder / "D.bank.saving-dir000");
    const bool root = ::geteuid() == 0;
    if (root)
    {
        writeFile(folder / "O.bank.saving-other0", "another user's");
        ASSERT_EQ(::chown((folder / "O.bank.saving-other0").c_str(), 65534, 65534), 0);
    }

    const int removed = StaleSaveFiles::removeFrom(
        folder.path().string(),
        [](const std::string& name)
        {
            const auto target = StaleSaveFiles::targetOfSavingFile(name);
            return target && target->size() > 5 && target->compare(target->size() - 5, 5, ".bank") == 0;
        });
    EXPECT_EQ(removed, 2);
    std::string left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        left += entry.path().filename().string() + ";";
    for (const char* kept :
         {"A.bank", "notes.txt.saving-abc123", "L.bank.saving-link00", "D.bank.saving-dir000"})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(folder / kept)))
            << kept << " in " << left;
    for (const char* gone : {"A.bank.saving-abc123", "B.bank.saving-XYZ789"})
        EXPECT_FALSE(std::filesystem::exists(folder / gone)) << gone;
    if (root)
    {
        EXPECT_TRUE(std::filesystem::exists(folder / "O.bank.saving-other0"));
    }
    EXPECT_EQ(readFile(elsewhere / "target"), "kept");
    EXPECT_EQ(StaleSaveFiles::removeFrom(folder / "missing", [](const std::string&) { return true; }), 0);
}
