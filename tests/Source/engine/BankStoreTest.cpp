// The preset and bank commands' work on the bank files and the live banks, without a window: each command on
// a folder of two banks, what it came to, the error text the user would read, the files as Python's json
// module reads them back, and the live banks.

#include "engine/banks/BankStore.h"
#include "FailingWrites.h"
#include "StoredBankFiles.h"
#include "TempFolder.h"
#include "engine/application/KavaroAudioApplication.h"
#include "engine/application/KavaroProgramLayout.h"
#include "engine/application/PlayerFiles.h"
#include "pyravin_components/banks/BankFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace
{
using Outcome = BankStore::Result::Outcome;
using Metadata = KavaroAudioApplication::Metadata;
using PyravinTest::storedBanks;
using PyravinTest::storedMetadata;

/** The application's banks loaded from a folder of its own, holding Default (One, Two; One current) and
    Other (X), and the store working on that folder. */
struct StoreFixture
{
    // The two files are written before registerProgramBanks runs, because the live banks are
    // loaded from the folder at that point. A bank written later stays unknown to the application,
    // which several cases use to play another instance.
    StoreFixture()
    {
        writeBank("Default", {"One", "Two"});
        writeBank("Other", {"X"});
        application.registerProgramBanks(Pyravin::File(folder.path().c_str()), ".bank", "Default",
                                         KavaroProgramLayout::buildPrototype(), true);
        // The bank is looked up by name rather than by a fixed position, and preset 0 is One, so a
        // command that works on the current preset starts from One in Default.
        application.setCurrentProgram(bankIndex("Default"), 0, true);
    }

    // Writes a bank file directly, past the store and the live banks, replacing a file of the same
    // name. The list needs at least one name, since the first is read without a check: {"One",
    // "Two"} builds the bank around One and then adds Two.
    void writeBank(const char* name, std::initializer_list<const char*> presets) const
    {
        const Pyravin::Program prototype = KavaroProgramLayout::buildPrototype();
        Pyravin::ProgramBank bank(name, Pyravin::Program::buildFromPrototype(*presets.begin(), prototype),
                                  &PluginProperties::getInstance());
        for (auto it = presets.begin() + 1; it != presets.end(); ++it)
            bank.addProgram(Pyravin::Program::buildFromPrototype(*it, prototype), false);
        Pyravin::JSONProgramBankPersistenceManager persistence(PlayerFiles::storeOf<PlayerFiles::banks>());
        // A failed ASSERT_TRUE returns from this function and not from the caller, and it compiles
        // here because the function returns void. The constructor goes on after such a failure,
        // but the test is already marked as failed.
        ASSERT_TRUE(persistence.saveToFile(Pyravin::File(file(name).c_str()), bank).success);
    }

    // The path is built from the name alone and nothing checks that it exists, so cases can also
    // use it to remove the file or to put a folder in its place.
    std::filesystem::path file(const std::string& bankName) const
    {
        return folder.path() / (bankName + ".bank");
    }
    Pyravin::ProgramBankAggregator& banks() { return application.getProgramBanks(); }
    // Positions move when banks are added, renamed or removed: "Fresh Bank" comes to stand between
    // Default and Other. The index is therefore looked up anew on each call and not kept.
    int bankIndex(const char* name) { return banks().getProgramBankIndex(name); }
    // Returns the address of the live bank itself, not of a copy. The commands take such pointers,
    // and the case with a copied bank shows that an equal bank at another address is not accepted.
    Pyravin::ProgramBank* bank(const char* name) { return &banks().getProgramBank(bankIndex(name)); }
    // Returns the address of the live preset inside its bank, found by name. Take it right before
    // the command, as the cases do, since a command may change the bank that holds it.
    const Pyravin::Program* preset(const char* bankName, const char* name)
    {
        Pyravin::ProgramBank& holder = *bank(bankName);
        return &holder.getProgram(holder.getProgramIndex(name));
    }

    /** The live banks: "bank [preset, ...]" joined by "; ", the current preset of the current bank marked
        with a star. */
    std::string liveBanks()
    {
        std::string out;
        for (int i = 0; i < banks().size(); ++i)
        {
            const Pyravin::ProgramBank& holder = banks().getProgramBank(i);
            out += (i > 0 ? "; " : "") + holder.getName().toStdString() + " [";
            for (int j = 0; j < holder.size(); ++j)
            {
                // Both indexes must match, so at most one preset carries a star. Other banks have
                // a default preset too, but it stays unmarked: after the fixture's setup the text
                // is "Default [One*, Two]; Other [X]".
                const bool current =
                    i == banks().getDefaultProgramBankIndex() && j == holder.getDefaultProgramIndex();
                out +=
                    (j > 0 ? ", " : "") + holder.getProgram(j).getName().toStdString() + (current ? "*" : "");
            }
            out += "]";
        }
        return out;
    }

    // The order of these three members matters. The application and the store are built after the
    // folder whose path they use, and members are destroyed in reverse order, so the folder
    // outlives both.
    PyravinTest::TempFolder folder;
    KavaroAudioApplication application{false};
    BankStore store{application, Pyravin::File(folder.path().c_str())};
};

// The state the constructor leaves, as storedBanks prints it: file name, bank name in the file,
// then the presets in their stored order. File name and bank name appear separately, so a rename
// that changed just one of them would show.
const std::string untouchedFiles = "Default.bank: Default [One, Two]; Other.bank: Other [X]";
// The same state in the live banks. A refused command has to match both texts, which shows that
// neither side was changed without the other.
const std::string untouchedLive = "Default [One*, Two]; Other [X]";
} // namespace

// Each command's main path and its refusals. In the messages, <folder> stands for the banks folder's path.
TEST(BankStore, CommandsChangeTheFilesFirstAndTheLiveBanksAfter)
{
    // One command with what must be true afterwards. The command receives the fixture, so a case
    // can first change the folder and then call the store, all within one function.
    struct Case
    {
        const char* what;
        std::function<BankStore::Result(StoreFixture&)> command;
        Outcome outcome;
        // Empty means that no message is expected, whether the store returns a null or an empty
        // string.
        std::string message;
        std::string files;
        std::string live;
    };
    // The cases also fix how names compare: letter case is ignored. Renaming One to "two" replaces
    // Two and leaves a single preset, "other" is refused as a new bank beside Other, and renaming
    // Other to "other" is nothing to do. They fix what becomes current as well: a new or copied
    // preset does, a new bank does, and removing the current bank moves on to Other.
    const Case cases[] = {
        {"new preset", [](StoreFixture& f) { return f.store.addPreset(f.bank("Default"), "Fresh"); },
         Outcome::done, "", "Default.bank: Default [One, Two, Fresh]; Other.bank: Other [X]",
         "Default [One, Two, Fresh*]; Other [X]"},
        {"new preset in a bank that is no longer current",
         [](StoreFixture& f) { return f.store.addPreset(f.bank("Other"), "Fresh"); }, Outcome::nothingToDo,
         "", untouchedFiles, untouchedLive},
        {"new preset of a name another instance stored",
         [](StoreFixture& f)
         {
             // Only the file gets Elsewhere; the live bank still holds One and Two. The refusal
             // can therefore come only from reading the file again, and "elsewhere" matches
             // "Elsewhere" there while the message keeps the spelling that was asked for.
             f.writeBank("Default", {"One", "Two", "Elsewhere"});
             return f.store.addPreset(f.bank("Default"), "elsewhere");
         },
         Outcome::nameStoredElsewhere,
         "A preset named 'elsewhere' has already been stored by another instance, please choose another "
         "name.",
         "Default.bank: Default [One, Two, Elsewhere]; Other.bank: Other [X]", untouchedLive},
        {"rename preset",
         [](StoreFixture& f)
         { return f.store.renamePreset(f.bank("Default"), f.preset("Default", "One"), "Uno"); },
         Outcome::done, "", "Default.bank: Default [Uno, Two]; Other.bank: Other [X]",
         "Default [Uno*, Two]; Other [X]"},
        {"rename preset to a name the bank holds",
         [](StoreFixture& f)
         { return f.store.renamePreset(f.bank("Default"), f.preset("Default", "One"), "two"); },
         Outcome::done, "", "Default.bank: Default [two]; Other.bank: Other [X]",
         "Default [two*]; Other [X]"},
        {"rename preset of a bank no longer listed",
         [](StoreFixture& f)
         {
             // A copy has the same name and presets as the listed bank but another address. The
             // command must recognise that this object is not in the list and leave the real
             // Default alone.
             const Pyravin::ProgramBank gone(*f.bank("Default"));
             return f.store.renamePreset(&gone, &gone.getProgram(0), "Uno");
         },
         Outcome::nothingToDo, "", untouchedFiles, untouchedLive},
        {"remove preset",
         [](StoreFixture& f)
         { return f.store.removePreset(f.bank("Default"), f.preset("Default", "One"), 0); },
         Outcome::done, "", "Default.bank: Default [Two]; Other.bank: Other [X]",
         "Default [Two*]; Other [X]"},
        {"remove preset no longer at its place",
         [](StoreFixture& f)
         { return f.store.removePreset(f.bank("Default"), f.preset("Default", "One"), 1); },
         Outcome::nothingToDo, "", untouchedFiles, untouchedLive},
        {"save into bank",
         [](StoreFixture& f) { return f.store.savePresetIntoBank(f.bank("Other"), "Copied"); }, Outcome::done,
         "", "Default.bank: Default [One, Two]; Other.bank: Other [X, Copied]",
         "Default [One, Two]; Other [X, Copied*]"},
        {"save into bank of a name another instance stored",
         [](StoreFixture& f)
         {
             // The live Other still holds just X, so the clash with Copied is visible in the file
             // alone. The current preset stays One because the copy was not made.
             f.writeBank("Other", {"X", "Copied"});
             return f.store.savePresetIntoBank(f.bank("Other"), "Copied");
         },
         Outcome::nameStoredElsewhere,
         "A preset named 'Copied' has already been stored by another instance, please choose another name.",
         "Default.bank: Default [One, Two]; Other.bank: Other [X, Copied]", untouchedLive},
        {"new bank", [](StoreFixture& f) { return f.store.addBank(f.bank("Default"), "Fresh Bank"); },
         Outcome::done, "",
         "Default.bank: Default [One, Two]; Fresh Bank.bank: Fresh Bank [One]; Other.bank: Other [X]",
         "Default [One, Two]; Fresh Bank [One*]; Other [X]"},
        {"new bank of a listed name",
         [](StoreFixture& f) { return f.store.addBank(f.bank("Default"), "other"); }, Outcome::failed,
         "A Bank named 'other' already exists, please remove it and try again or choose another name.",
         untouchedFiles, untouchedLive},
        {"new bank of the name of a file not loaded",
         [](StoreFixture& f)
         {
             // Written after the banks were registered, so no live bank is called Loose. The name
             // is refused because of the file, which would otherwise be overwritten.
             f.writeBank("Loose", {"L"});
             return f.store.addBank(f.bank("Default"), "Loose");
         },
         Outcome::failed,
         "A Bank named 'Loose' already exists, please remove it and try again or choose another name.",
         "Default.bank: Default [One, Two]; Loose.bank: Loose [L]; Other.bank: Other [X]", untouchedLive},
        {"new bank of a refused name",
         [](StoreFixture& f) { return f.store.addBank(f.bank("Default"), "../Up"); }, Outcome::failed,
         Pyravin::BankFiles::checkName("../Up").message.toStdString(), untouchedFiles, untouchedLive},
        {"rename bank", [](StoreFixture& f) { return f.store.renameBank(f.bank("Other"), "Renamed"); },
         Outcome::done, "", "Default.bank: Default [One, Two]; Renamed.bank: Renamed [X]",
         "Default [One*, Two]; Renamed [X]"},
        {"rename bank whose file is missing",
         [](StoreFixture& f)
         {
             // With no file to read, the new file is made from the live bank, which is why X is
             // still in Renamed.bank. A file that exists but cannot be read is treated
             // differently: see RenameOfAnUnreadableBankFileIsRefused.
             std::filesystem::remove(f.file("Other"));
             return f.store.renameBank(f.bank("Other"), "Renamed");
         },
         Outcome::done, "", "Default.bank: Default [One, Two]; Renamed.bank: Renamed [X]",
         "Default [One*, Two]; Renamed [X]"},
        {"rename bank to a listed name",
         [](StoreFixture& f) { return f.store.renameBank(f.bank("Other"), "DEFAULT"); }, Outcome::failed,
         "A Bank named 'DEFAULT' already exists, please remove it and try again or choose another name.",
         untouchedFiles, untouchedLive},
        {"rename bank to its own name",
         [](StoreFixture& f) { return f.store.renameBank(f.bank("Other"), "other"); }, Outcome::nothingToDo,
         "", untouchedFiles, untouchedLive},
        {"remove bank", [](StoreFixture& f) { return f.store.removeBank(f.bank("Other")); }, Outcome::done,
         "", "Default.bank: Default [One, Two]", "Default [One*, Two]"},
        {"remove the current bank", [](StoreFixture& f) { return f.store.removeBank(f.bank("Default")); },
         Outcome::done, "", "Other.bank: Other [X]", "Other [X*]"},
        {"remove a bank whose file cannot be removed",
         [](StoreFixture& f)
         {
             std::filesystem::remove(f.file("Other"));
             // A folder takes the place of the bank file, and the folder inside it keeps it from
             // being empty, which gives the reason "Directory not empty". The live bank must stay
             // listed, because its entry on disk is still there.
             std::filesystem::create_directories(f.file("Other") / "kept");
             return f.store.removeBank(f.bank("Other"));
         },
         Outcome::failed,
         "Directory not empty\n\nError while deleting the bank.\nThe bank folder:\n\n<folder>",
         "Default.bank: Default [One, Two]; Other.bank/", untouchedLive},
        {"save a preset whose bank file is missing",
         [](StoreFixture& f)
         {
             // The save has no file to merge into, so it must write the whole live bank. Both One
             // and Two come back, not just the preset being saved.
             std::filesystem::remove(f.file("Default"));
             return f.store.savePreset();
         },
         Outcome::done, "", untouchedFiles, untouchedLive},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new folder, application and store for each case, so that what one command changes
        // cannot reach the next.
        StoreFixture f;
        const BankStore::Result result = c.command(f);
        EXPECT_EQ(result.outcome, c.outcome);
        std::string message = c.message;
        // The folder's path is known only once the fixture exists, so the table holds a
        // placeholder. The 8 is the length of "<folder>"; messages without it are compared as they
        // stand.
        if (const auto at = message.find("<folder>"); at != std::string::npos)
            message.replace(at, 8, f.folder.path().string());
        // A null message is turned into an empty text before the comparison, so a command may
        // report success with either.
        EXPECT_EQ(result.message.isNullOrEmpty() ? std::string() : result.message.toStdString(), message);
        EXPECT_EQ(storedBanks(f.folder.path()), c.files);
        EXPECT_EQ(f.liveBanks(), c.live);
    }
}

// A write that fails leaves every file and the live banks as they were, and says which command failed.
TEST(BankStore, AFailedWriteChangesNothing)
{
    const std::string tail = "\nThe bank folder:\n\n";
    // The expected message differs between the cases in one line only, which names the kind of
    // command that failed; the reason before it and the folder after it are shared.
    struct Case
    {
        const char* what;
        std::function<BankStore::Result(StoreFixture&)> command;
        const char* firstLine;
    };
    const Case cases[] = {
        {"save", [](StoreFixture& f) { return f.store.savePreset(); }, "Error while saving the preset."},
        {"new preset", [](StoreFixture& f) { return f.store.addPreset(f.bank("Default"), "Fresh"); },
         "Error while saving the preset."},
        {"rename preset",
         [](StoreFixture& f)
         { return f.store.renamePreset(f.bank("Default"), f.preset("Default", "One"), "Uno"); },
         "Error while saving the preset."},
        {"remove preset",
         [](StoreFixture& f)
         { return f.store.removePreset(f.bank("Default"), f.preset("Default", "One"), 0); },
         "Error while removing the preset."},
        {"save into bank",
         [](StoreFixture& f) { return f.store.savePresetIntoBank(f.bank("Other"), "Copied"); },
         "Error while saving the preset."},
        {"new bank", [](StoreFixture& f) { return f.store.addBank(f.bank("Default"), "Fresh Bank"); },
         "Error while saving the bank."},
        {"rename bank", [](StoreFixture& f) { return f.store.renameBank(f.bank("Other"), "Renamed"); },
         "Error while saving the bank."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoreFixture f;
        // Edits the current preset, so that the save has a change to store when the write fails.
        f.application.setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(99.0));
        // Declared outside the block so that it outlives the failing writes. It starts as done,
        // the opposite of what is expected, so a result that was not replaced would fail the
        // check.
        BankStore::Result result{Outcome::done, {}};
        {
            // Writes fail while this object lives. The fixture is built before it because its bank
            // files must be written, and the block ends before the checks look at the folder.
            PyravinTest::FailingWrites failing;
            result = c.command(f);
        }
        EXPECT_EQ(result.outcome, Outcome::failed);
        // The message has three parts: the reason, the line of the command, and the folder. For
        // the save it reads "Error writing file: File too large", an empty line, "Error while
        // saving the preset.", "The bank folder:", an empty line and the path.
        EXPECT_EQ(result.message.toStdString(), std::string("Error writing file: File too large\n\n") +
                                                    c.firstLine + tail + f.folder.path().string());
        // An exact match of the whole folder also rules out an extra file, such as a half-written
        // Fresh Bank.bank or Renamed.bank.
        EXPECT_EQ(storedBanks(f.folder.path()), untouchedFiles);
        // One is still the current preset under its old name, which shows that the live banks are
        // changed after the write has succeeded and not before.
        EXPECT_EQ(f.liveBanks(), untouchedLive);
    }
}

// A failed save or delete leads with the system's reason. Every failure then asked the player to check their
// permissions for the bank folder, also a full disk (here a file size limit) or a file that is not what it
// should be, which are not a matter of permissions: the request follows a refusal of permission only.
TEST(BankStoreFaults, AFailedWriteOrRemovalSaysTheSystemsReason)
{
    struct Case
    {
        const char* what;
        std::function<BankStore::Result(StoreFixture&)> command;
        // Removing a bank fails here because of what stands at its path, so that case runs without
        // the failing writes.
        bool failingWrites;
        // The end of the message's first part. Text of the program may stand before it, as in
        // "Error writing file: File too large".
        const char* reason;
    };
    const Case cases[] = {
        {"save", [](StoreFixture& f) { return f.store.savePreset(); }, true, "File too large"},
        {"new bank", [](StoreFixture& f) { return f.store.addBank(f.bank("Default"), "Fresh Bank"); }, true,
         "File too large"},
        {"remove a bank whose file is a folder",
         [](StoreFixture& f)
         {
             std::filesystem::remove(f.file("Other"));
             std::filesystem::create_directories(f.file("Other") / "kept");
             return f.store.removeBank(f.bank("Other"));
         },
         false, "Directory not empty"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoreFixture f;
        f.application.setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(99.0));
        BankStore::Result result{Outcome::done, {}};
        // The limit must cover the command alone, so it gets a block of its own and the other
        // branch runs the same command without it.
        if (c.failingWrites)
        {
            PyravinTest::FailingWrites failing;
            result = c.command(f);
        }
        else
            result = c.command(f);
        EXPECT_EQ(result.outcome, Outcome::failed);
        const std::string message = result.message.toStdString();
        const std::string folderLine = ":\n\n" + f.folder.path().string();
        EXPECT_EQ(message.find("user permissions"), std::string::npos) << message;
        EXPECT_TRUE(message.ends_with(folderLine)) << message;
        // Takes what stands before the line that names the command. If that separator is absent,
        // find gives npos and substr returns the whole message, which the size comparison below
        // then catches.
        const std::string first = message.substr(0, message.find("\n\nError while "));
        EXPECT_LT(first.size(), message.size()) << message;
        // Compares the end and not the whole text, so the same check fits "Error writing file:
        // File too large" and a bare "Directory not empty".
        EXPECT_TRUE(first.ends_with(c.reason)) << message;
    }
}

// The reasons that are a refusal of permission, in the system's own words (as the failures carry them, alone
// or after the program's text), and others that are not.
TEST(BankStoreFaults, OnlyTheSystemsRefusalOfPermissionAsksForThePermissions)
{
    struct Case
    {
        // A std::string and not a pointer, because a later strerror call may overwrite the text an
        // earlier one returned.
        std::string reason;
        bool permission;
    };
    // The texts come from strerror and not from literals, so they match the system's wording.
    // EACCES, EPERM and EROFS count as a refusal, alone or after other text; a full disk, a folder
    // that is not empty, a file that is too large and an empty reason do not.
    const Case cases[] = {
        {std::strerror(EACCES), true},
        {std::string("Error writing file: ") + std::strerror(EPERM), true},
        {std::string("The banks folder /x cannot be opened: ") + std::strerror(EROFS), true},
        {std::string("Error writing file: ") + std::strerror(ENOSPC), false},
        {"The banks folder /x is not a folder", false},
        {std::strerror(ENOTEMPTY), false},
        {std::strerror(EFBIG), false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BankStore::isPermissionRefusal(Pyravin::String(c.reason.c_str())), c.permission)
            << c.reason;
}

// Save stores what plays into the preset's own file and keeps the other presets there, a temporary preset
// included; the preset is then neither modified nor temporary.
TEST(BankStore, SaveStoresWhatPlaysIntoTheBankFile)
{
    StoreFixture f;
    f.application.setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(141.0));
    // Set on the live preset after the edit, so that one save has two flags to clear.
    f.banks().getDefaultProgramBank().getDefaultProgram().setTemporary(true);
    // Makes sure that the edit really marked the preset as modified; otherwise the check after the
    // save would pass without the save having done anything.
    ASSERT_TRUE(f.application.getCurrentProgram().isModified());

    EXPECT_EQ(f.store.savePreset().outcome, Outcome::done);
    // Read from the file and not from the live preset, which held 141 before the save already. The
    // value comes back as text, hence "141.0".
    EXPECT_EQ(storedMetadata(f.file("Default"), "One", Metadata::PresetBPM.toStdString()), "141.0");
    EXPECT_EQ(storedBanks(f.folder.path()), untouchedFiles);
    // The preset is fetched again through the live banks, so the flags are those of the preset the
    // application now holds and not of an older reference.
    EXPECT_FALSE(f.banks().getDefaultProgramBank().getDefaultProgram().isModified());
    EXPECT_FALSE(f.banks().getDefaultProgramBank().getDefaultProgram().isTemporary());
}

// A bank file that cannot be read is not renamed over: the rename says why and changes nothing.
TEST(BankStore, RenameOfAnUnreadableBankFileIsRefused)
{
    StoreFixture f;
    std::filesystem::remove(f.file("Other"));
    // A folder at the file's path exists but cannot be read as a bank. It is left empty, since
    // here the reading has to fail and not a removal.
    std::filesystem::create_directories(f.file("Other"));
    const BankStore::Result result = f.store.renameBank(f.bank("Other"), "Renamed");
    EXPECT_EQ(result.outcome, Outcome::failed);
    // The message must name the file that could not be read. The rest of its wording is left open,
    // because the reason in it comes from elsewhere.
    EXPECT_NE(result.message.toStdString().find(f.file("Other").string()), std::string::npos)
        << result.message.toStdString();
    // The slash marks a folder in the listing. No Renamed.bank appears, so the rename stopped
    // before it wrote the live bank under the new name.
    EXPECT_EQ(storedBanks(f.folder.path()), "Default.bank: Default [One, Two]; Other.bank/");
    EXPECT_EQ(f.liveBanks(), untouchedLive);
}

// A bank holding three good presets, one without its "Parameters" array and one whose "Metadata" is a list:
// the start loads the three and says how many of the bank's presets it skipped; a save into that bank keeps
// the two in the file as they stood, each in its place.
TEST(BankStoreFaults, ASaveKeepsThePresetsTheLoaderSkipped)
{
    // StoreFixture is not used here, because the bank has to hold presets that its writer would
    // not produce.
    PyravinTest::TempFolder folder;
    {
        // The inner block closes the stream, so the whole text is on disk before the application
        // loads the folder.
        std::ofstream bank(folder.path() / "Rock.bank");
        bank << R"({"Name": "Rock", "Application": {"Name": "QVN Veloria - Marrowind"}, "Programs": [
{"Name": "One", "Parameters": []},
{"Name": "Broken", "Author": "someone"},
{"Name": "Two", "Parameters": []},
{"Name": "Listed", "Parameters": [], "Metadata": [1, "x"]},
{"Name": "Three", "Parameters": []}], "Default Program": 0})";
    }
    KavaroAudioApplication application{false};
    application.registerProgramBanks(Pyravin::File(folder.path().c_str()), ".bank", "Rock",
                                     KavaroProgramLayout::buildPrototype(), true);
    // The two skipped presets give one issue for the bank, not one for each preset.
    ASSERT_EQ(application.getBankLoadingIssues().size(), 1u);
    EXPECT_EQ(application.getBankLoadingIssues()[0].toStdString(),
              "Bank \"Rock\": 2 presets could not be read and were skipped; they stay in its file");
    const Pyravin::ProgramBank& rock = application.getProgramBanks().getDefaultProgramBank();
    // One, Two and Three, at live positions 0, 1 and 2. In the file they stand at 0, 2 and 4, so a
    // save cannot use the live position to find a preset's place there.
    ASSERT_EQ(rock.size(), 3);

    BankStore store{application, Pyravin::File(folder.path().c_str())};
    // Changes One, so the save has to rewrite the file that also holds the two skipped presets.
    application.setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(141.0));
    EXPECT_EQ(store.savePreset().outcome, Outcome::done);
    EXPECT_EQ(storedMetadata(folder.path() / "Rock.bank", "One", Metadata::PresetBPM.toStdString()), "141.0");
    // The script prints the name of a preset with a readable form and the complete JSON of one
    // without. The output therefore proves the order of all five as well as the unchanged content
    // of Broken and Listed; sorted keys keep the text independent of the order of the fields.
    EXPECT_EQ(
        PyravinTest::shellOutput("/usr/bin/python3 -c 'import json,sys\n"
                                 "for p in json.load(open(sys.argv[1]))[\"Programs\"]:\n"
                                 "    readable = \"Parameters\" in p and isinstance(p.get(\"Metadata\", {}), "
                                 "dict)\n"
                                 "    print(p[\"Name\"] if readable else json.dumps(p, sort_keys=True))' '" +
                                 (folder.path() / "Rock.bank").string() + "'"),
        "One\n"
        "{\"Author\": \"someone\", \"Name\": \"Broken\"}\n"
        "Two\n"
        "{\"Metadata\": [1, \"x\"], \"Name\": \"Listed\", \"Parameters\": []}\n"
        "Three\n");
}

// The bank made in place of none goes to its name's file, which it then keeps; a file already there (one the
// start could not read) is left as it was, for the bank's first save to keep aside.
TEST(BankStore, ABankMadeInPlaceOfNoneIsWrittenUnlessAFileHasItsName)
{
    const PyravinTest::TempFolder folder;
    const std::filesystem::path file = folder.path() / "Default.bank";
    // The temporary stream is closed at the end of this statement, so the broken text is in the
    // file before the banks are registered.
    std::ofstream(file) << "{ cut short";
    KavaroAudioApplication application{false};
    application.registerProgramBanks(Pyravin::File(folder.path().c_str()), ".bank", "Default",
                                     KavaroProgramLayout::buildPrototype(), true);
    BankStore store{application, Pyravin::File(folder.path().c_str())};
    // The pointer is kept through the calls below. storeNewBank must update this same live bank,
    // since getFile is later read through it.
    const Pyravin::ProgramBank* made = &application.getProgramBanks().getDefaultProgramBank();
    // The bank has no file although one of its name exists, so it was made by the application and
    // not loaded from that file.
    ASSERT_TRUE(made->getFile().isNull());

    // The name is taken by a file, so nothing is written and the bank stays without a file. It can
    // therefore still be stored by the next call, once the file is gone.
    EXPECT_EQ(store.storeNewBank(made).outcome, Outcome::nothingToDo);
    std::string left;
    std::getline(std::ifstream(file), left);
    EXPECT_EQ(left, "{ cut short");
    std::filesystem::remove(file);
    EXPECT_EQ(store.storeNewBank(made).outcome, Outcome::done);
    EXPECT_EQ(storedBanks(folder.path()), "Default.bank: Default [01 Dezeroziv Zidevuvudi]");
    // After the write the live bank knows its file. The call that follows has nothing to do, where
    // the earlier one wrote.
    EXPECT_EQ(made->getFile().getFullPath().toStdString(), file.string());
    EXPECT_EQ(store.storeNewBank(made).outcome, Outcome::nothingToDo) << "a bank stored already";
}

// A regular file in place of the banks folder used to go unsaid at start, and Save or New Bank said that the
// folder "cannot be locked". At start the bank loading says that the path is not a folder; every command that
// writes leads its failure with it, before the text about permissions, and changes nothing.
TEST(BankStoreFaults, AFileInPlaceOfTheBanksFolderIsSaidToBeNoFolder)
{
    // The banks path lies inside a temporary folder of its own, so that a plain file can stand
    // where the banks folder is expected.
    const PyravinTest::TempFolder home;
    const std::filesystem::path banksPath = home.path() / "Banks";
    std::ofstream(banksPath) << "not a folder";
    // Built once, because the same sentence must open both the loading issue and the message of
    // each command below.
    const std::string notAFolder = "The banks folder " + banksPath.string() + " is not a folder";

    KavaroAudioApplication application{false};
    application.registerProgramBanks(Pyravin::File(banksPath.c_str()), ".bank", "Default",
                                     KavaroProgramLayout::buildPrototype(), true);
    ASSERT_EQ(application.getBankLoadingIssues().size(), 1u);
    EXPECT_EQ(application.getBankLoadingIssues()[0].toStdString(),
              notAFolder + ": no bank was loaded from it, and banks cannot be saved until it is moved away");
    ASSERT_EQ(application.getProgramBanks().size(), 1) << "the stand-in Default bank";

    BankStore store{application, Pyravin::File(banksPath.c_str())};
    auto& banks = application.getProgramBanks();
    // Used by all the cases below. That works because the commands are expected to fail without
    // replacing or removing the one live bank.
    const Pyravin::ProgramBank* bank = &banks.getDefaultProgramBank();
    application.setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(99.0));
    // These commands take no fixture: they share one application and one store. Since none of them
    // may change anything, each starts from the state the one before it found.
    struct Case
    {
        const char* what;
        std::function<BankStore::Result()> command;
        const char* text;
    };
    const Case cases[] = {
        {"save", [&] { return store.savePreset(); }, "Error while saving the preset."},
        {"new preset", [&] { return store.addPreset(bank, "Fresh"); }, "Error while saving the preset."},
        {"rename preset", [&] { return store.renamePreset(bank, &bank->getProgram(0), "Renamed"); },
         "Error while saving the preset."},
        {"new bank", [&] { return store.addBank(bank, "Fresh Bank"); }, "Error while saving the bank."},
        {"rename bank", [&] { return store.renameBank(bank, "Renamed Bank"); },
         "Error while saving the bank."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const BankStore::Result result = c.command();
        EXPECT_EQ(result.outcome, Outcome::failed);
        // The order is the reason, the command's line and the folder. The text asks nothing about
        // permissions, because a path that is not a folder is not a refusal of permission.
        EXPECT_EQ(result.message.toStdString(),
                  notAFolder + "\n\n" + c.text + "\nThe bank folder:\n\n" + banksPath.string());
        // Reads the file again after each command. A command that replaced it with a folder, or
        // wrote a bank over it, would show at its own case and not at the end.
        std::ifstream file(banksPath);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "not a folder");
        EXPECT_EQ(banks.size(), 1);
    }
}
