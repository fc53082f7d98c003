// The cabinet library: the folder scan and its order, load states that last for the run, the transparent
// stand-in, the next and previous valid cabinets, and the generated cabinets loading under every name the
// cabinet view expects.

#include "cabinet/KavaroCabinetManager.h"

#include "cabinets/CabinetArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace Pyravin;
namespace fs = std::filesystem;

namespace
{
// Tests the cabinet library on real folders. The source archives are written once for the suite,
// and each test fills a folder named after itself by copying from them under the names it needs.
class KavaroCabinetManagerTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps test processes that run at the same time from deleting each other's
        // archives.
        archives = fs::path(PYRAVIN_TEST_BINARY_DIR) / "cabinet" /
                   ("library-archives-" + std::to_string(::getpid()));
        fs::remove_all(archives);
        const std::string command = "/usr/bin/python3 " PYRAVIN_TEST_SOURCE_DIR
                                    "/tests/Source/cabinet/reference/make_cabinet_archives.py '" +
                                    archives.string() + "'";
        // A failed script is only remembered here. SetUp then reports it, and its fatal assertion
        // keeps the test body from running on missing archives.
        generated = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() { fs::remove_all(archives); }
    void SetUp() override
    {
        ASSERT_TRUE(generated) << "the archive writer failed";
        folder = fs::path(PYRAVIN_TEST_BINARY_DIR) / "cabinet" /
                 testing::UnitTest::GetInstance()->current_test_info()->name();
        // Files left by an earlier run would show up in the scan, so the folder is emptied before
        // the test and not after it.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    /** Copies a written archive into the library folder under a new file name. */
    void place(const char* archive, const std::string& fileName) const
    {
        fs::copy_file(archives / archive, folder / fileName, fs::copy_options::overwrite_existing);
    }

    // Makes a new manager, and with it a new scan of the folder as it is now. A manager made
    // earlier keeps its own list when files come or go.
    KavaroCabinetManager library() const
    {
        return KavaroCabinetManager(File(String(folder.string())), String("kvc"));
    }

    static std::vector<std::string> names(const KavaroCabinetManager& manager)
    {
        std::vector<std::string> result;
        for (int i = 0; i < manager.getCabinetReferences().size(); ++i)
            result.push_back(manager.getCabinetReferences()[i].name.toStdString());
        return result;
    }

    static inline fs::path archives;
    static inline bool generated = false;
    fs::path folder;
};
} // namespace

TEST_F(KavaroCabinetManagerTest, TheScanKeepsArchivesByExactExtensionSortedByteWise)
{
    // Upper case sorts before lower case in byte order, so the result is A, Z, b, where an
    // alphabetical order would give A, b, Z. X.KVC is left out for the case of its extension, and
    // dir.kvc because it is a directory.
    for (const char* name : {"b.kvc", "A.kvc", "Z.kvc", "X.KVC"})
        place("good.kvc", name);
    std::ofstream(folder / "notes.txt") << "not a cabinet";
    fs::create_directories(folder / "dir.kvc");

    const KavaroCabinetManager manager = library();
    EXPECT_TRUE(manager.getScanResult().success);
    EXPECT_EQ(manager.getScanResult().message.toStdString(), "OK");
    EXPECT_EQ(names(manager), (std::vector<std::string>{"A", "Z", "b"}));
    EXPECT_TRUE(manager.containsCabinet("A"));
    EXPECT_FALSE(manager.containsCabinet("a"));
    EXPECT_EQ(manager.getCabinetIndex("b"), 2);
    EXPECT_EQ(manager.getCabinetIndex("X"), -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(manager.getCabinetReferences()[i].state, KavaroCabinetManager::CabinetReference::notLoaded);

    // Hidden files are listed like others; a name that is only an extension keeps its whole name.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // This file is no archive and is listed all the same, as the scan does not judge content. In
    // the expected order '_' (0x5F) comes before 'k' (0x6B), and "A.b.kvc" loses just its last
    // extension.
    place("not_zip.kvc", "._A.kvc");
    place("good.kvc", ".kvc");
    place("good.kvc", "A.b.kvc");
    EXPECT_EQ(names(library()), (std::vector<std::string>{"._A", ".kvc", "A.b"}));
}

TEST_F(KavaroCabinetManagerTest, WithoutAFolderTheLibraryIsEmpty)
{
    std::ofstream(folder / "plain-file") << "x";
    // A path that leads to an ordinary file is answered like a path that does not exist.
    for (const fs::path& missing : {folder / "missing", folder / "plain-file"})
    {
        KavaroCabinetManager manager(File(String(missing.string())), "kvc");
        EXPECT_FALSE(manager.getScanResult().success);
        EXPECT_EQ(manager.getScanResult().message.toStdString(), "Cabinet folder does not exist");
        EXPECT_EQ(manager.getCabinetReferences().size(), 0);
        EXPECT_EQ(manager.getNextValidCabinetIndex(-1, true), -1);
        EXPECT_EQ(manager.getPreviousValidCabinetIndex(-1, true), -1);
    }
    // The folder exists and holds only plain-file, which has no matching extension. That is a
    // successful scan with no cabinets, unlike the failure above.
    const KavaroCabinetManager empty = library();
    EXPECT_TRUE(empty.getScanResult().success);
    EXPECT_EQ(empty.getCabinetReferences().size(), 0);
}

TEST_F(KavaroCabinetManagerTest, LoadStatesLastForTheRun)
{
    using State = KavaroCabinetManager::CabinetReference;
    place("good.kvc", "Good.kvc");
    place("not_zip.kvc", "Junk.kvc");
    place("good.kvc", "Deleted.kvc");
    place("good.kvc", ".kvc");
    ASSERT_EQ(::mkfifo((folder / "Pipe.kvc").c_str(), 0600), 0);
    KavaroCabinetManager manager = library();
    // The indexes used below follow this order: 0 is ".kvc", 1 Deleted, 2 Good, 3 Junk and 4 Pipe.
    ASSERT_EQ(names(manager), (std::vector<std::string>{".kvc", "Deleted", "Good", "Junk", "Pipe"}));
    KavaroCabinet* transparent = manager.getTransparentCabinet();
    EXPECT_EQ(transparent, KavaroCabinet::getTransparentCabinet());

    // The first load passes on the cabinet's own message, which is "Not initialized" even on
    // success. A repeated load answers "OK", so callers must go by the success flag and not by the
    // text.
    const Result first = manager.loadCabinet(2);
    EXPECT_TRUE(first.success);
    EXPECT_EQ(first.message.toStdString(), "Not initialized");
    EXPECT_EQ(manager.getCabinetReferences()[2].state, State::loaded);
    // With the file gone, the second load can succeed only from what the manager already holds.
    fs::remove(folder / "Good.kvc");
    const Result second = manager.loadCabinet(2);
    EXPECT_TRUE(second.success);
    EXPECT_EQ(second.message.toStdString(), "OK");
    KavaroCabinet* good = manager.getCabinet(2);
    EXPECT_NE(good, transparent);
    EXPECT_EQ(good->irHandler->irLength, 8);

    const Result junk = manager.loadCabinet(3);
    EXPECT_FALSE(junk.success);
    EXPECT_EQ(junk.message.toStdString(), KavaroCabinet::noConfigMessage);
    EXPECT_EQ(manager.getCabinetReferences()[3].state, State::invalid);
    EXPECT_EQ(manager.getCabinet(3), transparent);
    // The detailed reason is given once, by the load that failed. Later loads of the same cabinet
    // answer "KO".
    EXPECT_EQ(manager.loadCabinet(3).message.toStdString(), "KO");

    // Deleted after the scan, and restored: still unreadable for this run.
    fs::remove(folder / "Deleted.kvc");
    // getCabinet tries the load itself: no loadCabinet came before it for this index, yet the
    // state changes to unreadable.
    EXPECT_EQ(manager.getCabinet(1), transparent);
    EXPECT_EQ(manager.getCabinetReferences()[1].state, State::unreadable);
    place("good.kvc", "Deleted.kvc");
    EXPECT_EQ(manager.loadCabinet(1).message.toStdString(), "KO");

    // ".kvc" looks for ".kvc.kvc"; a FIFO is refused without waiting for a writer.
    for (const int index : {0, 4})
    {
        const Result r = manager.loadCabinet(index);
        EXPECT_FALSE(r.success) << index;
        EXPECT_EQ(r.message.toStdString(), "KO") << index;
        EXPECT_EQ(manager.getCabinetReferences()[index].state, State::unreadable) << index;
    }

    // Indexes outside the list are answered like a failed cabinet.
    for (const int index : {-1, 5, 1000})
    {
        EXPECT_EQ(manager.loadCabinet(index).message.toStdString(), "KO");
        EXPECT_EQ(manager.getCabinet(index), transparent);
    }
    // With a list of five, 5 is just past the end and -2 lies below the -1 that means no current
    // cabinet. Both are refused instead of being wrapped round.
    EXPECT_EQ(manager.getNextValidCabinetIndex(5, false), -1);
    EXPECT_EQ(manager.getPreviousValidCabinetIndex(-2, false), -1);
}

TEST_F(KavaroCabinetManagerTest, NextAndPreviousFindValidCabinetsWrappingRound)
{
    struct Case
    {
        std::vector<const char*> archives; // placed as 0.kvc, 1.kvc, ...
        bool load;
        bool next;
        int from;
        int expected;
    };
    // Starting from -1 gives the first cabinet going forward and the last going backward. With
    // invalid neighbours the search comes round to its starting point, so 1 gives 1. In the last
    // row nothing is loaded, so cabinets not yet tried count as valid and 0 gives 1, although that
    // file would fail.
    const Case cases[] = {
        {{"good.kvc", "good.kvc", "good.kvc"}, true, true, 2, 0},
        {{"good.kvc", "good.kvc", "good.kvc"}, true, false, 0, 2},
        {{"good.kvc", "good.kvc", "good.kvc"}, true, true, -1, 0},
        {{"good.kvc", "good.kvc", "good.kvc"}, true, false, -1, 2},
        {{"not_zip.kvc", "good.kvc", "not_zip.kvc"}, true, true, 1, 1},
        {{"not_zip.kvc", "good.kvc", "not_zip.kvc"}, true, false, 1, 1},
        {{"not_zip.kvc", "not_zip.kvc", "not_zip.kvc"}, true, true, 0, -1},
        {{"not_zip.kvc", "not_zip.kvc", "not_zip.kvc"}, false, true, 0, 1},
    };
    for (const Case& c : cases)
    {
        // The folder is emptied for each row, since rows use the same file names 0.kvc, 1.kvc and
        // so on.
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (size_t i = 0; i < c.archives.size(); ++i)
            place(c.archives[i], std::to_string(i) + ".kvc");
        KavaroCabinetManager manager = library();
        const int found = c.next ? manager.getNextValidCabinetIndex(c.from, c.load)
                                 : manager.getPreviousValidCabinetIndex(c.from, c.load);
        EXPECT_EQ(found, c.expected) << (c.next ? "next" : "previous") << " from " << c.from;
        // A search with load set to false must leave the states as the scan set them.
        for (int i = 0; !c.load && i < manager.getCabinetReferences().size(); ++i)
            EXPECT_EQ(manager.getCabinetReferences()[i].state, 0) << "nothing is loaded";
        if (c.expected == -1 && c.load)
        {
            // Every archive was tried once: a second search reads none again.
            fs::remove_all(folder);
            // If the search read the files again, their absence would turn the states to
            // unreadable. They must still be invalid, the result of the first attempt.
            EXPECT_EQ(manager.getNextValidCabinetIndex(c.from, true), -1);
            for (int i = 0; i < manager.getCabinetReferences().size(); ++i)
                EXPECT_EQ(manager.getCabinetReferences()[i].state,
                          KavaroCabinetManager::CabinetReference::invalid);
        }
    }
}

TEST_F(KavaroCabinetManagerTest, GeneratedCabinetsLoadUnderEveryName)
{
    const auto cabinets = Pyravin::Cabinets::allCabinets();
    for (const auto& cabinet : cabinets)
    {
        const auto bytes = cabinet.build();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the library scans the folder.
        std::ofstream(folder / (cabinet.getName() + ".kvc"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    KavaroCabinetManager manager = library();
    // Equal counts show that no two generated cabinets share a name, as one file would then have
    // replaced the other.
    ASSERT_EQ(manager.getCabinetReferences().size(), static_cast<int>(cabinets.size()));
    for (const auto& cabinet : cabinets)
    {
        const String name(cabinet.getName());
        ASSERT_TRUE(manager.containsCabinet(name)) << cabinet.getName();
        const int index = manager.getCabinetIndex(name);
        const Result r = manager.loadCabinet(index);
        EXPECT_TRUE(r.success) << cabinet.getName() << ": " << r.message.toStdString();
        const KavaroCabinet* loaded = manager.getCabinet(index);
        // Stops the test here if there is no grid, because the checks below read through this
        // pointer.
        ASSERT_NE(loaded->irHandler, nullptr);
        EXPECT_TRUE(loaded->irHandler->isComplete()) << cabinet.getName();
        EXPECT_TRUE(loaded->irHandler->sdd);
        EXPECT_EQ(loaded->irHandler->radiusCount, 5);
    }
}
