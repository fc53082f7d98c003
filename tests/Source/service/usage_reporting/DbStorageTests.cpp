/*
 * Tests the encrypted SQLite store of usage reports: opening and repair, retries, transactions,
 * the query for recent packs and file permissions. getInstance shares an instance as long as
 * someone holds it, so a test has to let go of its pointer before the file is really closed and
 * opened anew. A damaged database is moved aside and replaced by an empty one, while an error of
 * the environment leaves the path alone and reaches the caller. What the store prints is captured
 * and compared, since its output tells a silent creation from a repair.
 */
#include "integrations/quenlo/usage_reporting/DbStorage.h"
#include "pyravin_core/files/RecordFileLock.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sqlite3.h>
#include <sys/stat.h>

namespace
{
// 64 characters, the same length as the other key with which the repair test writes its file.
const std::string key = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// The figures agree with each other: 96000 samples at 48000 per second are 2 seconds, which is
// 2000000 microseconds and a first call 2000 ms before the last. With small values of lastCall the
// first time stamp is negative, e.g. 100 gives -1900.
LocalDbReport finishedRow(const std::string& email, const std::string& pack, int64_t lastCall)
{
    LocalDbReport row;
    row.mUserEmail = email;
    row.mPackName = pack;
    row.mTotalUsec = 2000000;
    row.mSamplerate = 48000;
    row.mTotalNumSamples = 96000;
    row.mInitialTstamp = lastCall - 2000;
    row.mLastCallTstamp = lastCall;
    row.mEntryState = LocalDbReport::finished;
    return row;
}

// Google Test allows one capture of stdout at a time, so the capture is also ended when the action
// throws. The exception then becomes a test failure, and the output gathered so far is returned.
std::string capture(const std::function<void()>& action)
{
    testing::internal::CaptureStdout();
    try
    {
        action();
    }
    catch (const std::exception& error)
    {
        const std::string output = testing::internal::GetCapturedStdout();
        ADD_FAILURE() << error.what() << "\n" << output;
        return output;
    }
    return testing::internal::GetCapturedStdout();
}
} // namespace

TEST(DbStorage, MissingFileIsCreatedWithBothTablesSilently)
{
    PyravinTest::TempFolder folder;
    const std::string path = folder.file(".dbqo");
    std::shared_ptr<DbStorage> storage;
    const std::string output = capture([&] { storage = DbStorage::getInstance(path, key); });
    // A new file is no repair: a missing database must not print the lines that a damaged one
    // does.
    EXPECT_EQ(output, "");
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(storage->isIntegrityCheckOk());

    const auto id = storage->insertReport(finishedRow("a@b.c", "JCM800", 100));
    EXPECT_GT(id, 0);
    EXPECT_EQ(storage->countReports(LocalDbReport::finished, "a@b.c"), 1);
    EXPECT_EQ(DbStorage::getInstance(path, key), storage) << "a live instance is shared";
}

TEST(DbStorage, ContentSurvivesReopeningAndIsNotReadableWithoutTheKey)
{
    PyravinTest::TempFolder folder;
    const std::string path = folder.file(".dbqo");
    // The temporary pointer dies at the end of this statement and closes the database, so the next
    // line reads from the disk. The quotation marks in the name must come back unchanged.
    DbStorage::getInstance(path, key)->insertReport(finishedRow("a@b.c", "Pack \"1\"", 100));
    const auto reopened = DbStorage::getInstance(path, key);
    ASSERT_EQ(reopened->getAllReports().size(), 1u);
    EXPECT_EQ(reopened->getAllReports()[0].mPackName, "Pack \"1\"");

    std::ifstream raw(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    // An unencrypted SQLite file starts with this text. Neither it nor a stored e-mail address may
    // appear in the raw bytes.
    EXPECT_EQ(bytes.find("SQLite format 3"), std::string::npos);
    EXPECT_EQ(bytes.find("a@b.c"), std::string::npos);
}

TEST(DbStorage, DamagedFilesAreMovedAsideAndRecreatedEmpty)
{
    // A damage step must leave no instance alive on the path; otherwise getInstance would hand
    // that one out and the damaged file would never be opened.
    struct Case
    {
        const char* name;
        std::function<void(const std::string&)> damage;
    };
    const Case cases[] = {
        {"written with another key", [](const std::string& path)
         { DbStorage::getInstance(path, std::string(64, 'f'))->insertReport(finishedRow("x", "y", 1)); }},
        {"not a database", [](const std::string& path) { std::ofstream(path) << std::string(4096, 'z'); }},
        {"pages overwritten",
         [](const std::string& path)
         {
             {
                 auto storage = DbStorage::getInstance(path, key);
                 // 200 rows make the database large enough for the overwritten range to lie within
                 // it.
                 for (int i = 0; i < 200; ++i)
                     storage->insertReport(finishedRow("a@b.c", "pack " + std::to_string(i), i));
             }
             std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
             // Starts at byte 1124 and overwrites 3000 bytes, up to 4123. The beginning of the
             // file stays intact, so the damage is in the pages behind it.
             file.seekp(1024 + 100);
             file << std::string(3000, '\x5a');
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so the file kept aside gets the plain ".damaged" name each
        // time.
        PyravinTest::TempFolder folder;
        const std::string path = folder.file(".dbqo");
        c.damage(path);
        // Measured before the repair, to show afterwards that the file was moved whole.
        const auto damagedSize = std::filesystem::file_size(path);
        std::shared_ptr<DbStorage> storage;
        const std::string output = capture([&] { storage = DbStorage::getInstance(path, key); });
        EXPECT_NE(output.find(" - Moving the damaged database file aside"), std::string::npos) << output;
        EXPECT_EQ(std::filesystem::file_size(path + ".damaged"), damagedSize) << "kept aside, not deleted";
        EXPECT_TRUE(storage->isIntegrityCheckOk());
        EXPECT_TRUE(storage->getAllReports().empty());
        // The replacement must also accept reports and not merely open.
        storage->insertReport(finishedRow("a@b.c", "after repair", 5));
        EXPECT_EQ(storage->countReports(LocalDbReport::finished, "a@b.c"), 1);
    }
}

// A second damaged file used to be renamed over the one the first repair had kept aside: each is kept now,
// beside the earlier ones, as the other player files are.
TEST(DbStorageFaults, ADamagedFileIsKeptBesideTheOnesKeptBefore)
{
    PyravinTest::TempFolder folder;
    const std::string path = folder.file(".dbqo");
    const auto bytesOf = [](const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // Takes the first name in advance, so the two repairs below have to move on to -2 and -3.
    std::ofstream(path + ".damaged") << "kept by an earlier repair";
    for (const char* kept : {".damaged-2", ".damaged-3"})
    {
        SCOPED_TRACE(kept);
        // The suffix is part of the content, which makes the two damaged files differ: one kept
        // under the wrong name would be noticed. Truncating replaces the database that the
        // previous round created.
        std::ofstream(path, std::ios::trunc) << std::string(4096, 'z') + kept;
        const std::string damaged = bytesOf(path);
        const std::string output =
            capture([&] { EXPECT_TRUE(DbStorage::getInstance(path, key)->isIntegrityCheckOk()); });
        EXPECT_NE(output.find("kept as " + path + kept), std::string::npos) << output;
        // Compared inside EXPECT_TRUE so that a failure does not print thousands of bytes.
        EXPECT_TRUE(bytesOf(path + kept) == damaged) << "not kept whole";
    }
    EXPECT_EQ(bytesOf(path + ".damaged"), "kept by an earlier repair");
}

TEST(DbStorage, AnUnopenableFileIsNotDeletedAndTheErrorPropagates)
{
    PyravinTest::TempFolder folder;
    // A folder where the file should be: opening fails with an error that no deletion can mend.
    const std::string path = folder.file(".dbqo");
    std::filesystem::create_directory(path);
    EXPECT_THROW(DbStorage::getInstance(path, key), std::exception);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // A busy or locked database is in use, not broken. Taken for corruption, it would be moved
    // aside with its reports.
    EXPECT_FALSE(DbError(SQLITE_BUSY, "busy").isCorruption());
    EXPECT_FALSE(DbError(SQLITE_LOCKED, "locked").isCorruption());
    EXPECT_TRUE(DbError(SQLITE_NOTADB, "not a database").isCorruption());
    EXPECT_TRUE(DbError(SQLITE_CORRUPT, "malformed").isCorruption());
    // These come from permissions, disk space, memory or an interruption, and the file may be
    // sound. SQLITE_IOERR_WRITE is an extended code, so the test also covers a value beyond the
    // primary ones.
    for (const int environmental : {SQLITE_READONLY, SQLITE_PERM, SQLITE_FULL, SQLITE_CANTOPEN, SQLITE_IOERR,
                                    SQLITE_IOERR_WRITE, SQLITE_NOMEM, SQLITE_AUTH, SQLITE_INTERRUPT})
        EXPECT_FALSE(DbError(environmental, "environment").isCorruption()) << environmental;
}

TEST(DbStorage, RetryWrapperCountsAttemptsAndLabelsItsLines)
{
    struct Case
    {
        int attempts;
        int failuresBeforeSuccess;
        bool expectThrow;
        int expectedRuns;
    };
    // The number of attempts is an upper limit: 5 attempts with 2 failures make 3 runs. With 0 the
    // action never runs and the call still throws; -1 sets no limit, so 7 failures are followed by
    // an eighth run that succeeds.
    const Case cases[] = {
        {5, 100, true, 5}, {0, 0, true, 0}, {5, 2, false, 3}, {-1, 7, false, 8}, {1, 0, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("attempts " + std::to_string(c.attempts));
        int runs = 0;
        bool thrown = false;
        const std::string output = capture(
            [&]
            {
                try
                {
                    DbStorage::runWithRetriesAndExceptionHandling(
                        [&]
                        {
                            // The counter rises on failing runs too. With 2 failures, runs 0 and 1
                            // throw and the next one returns, leaving the counter at 3.
                            if (runs++ < c.failuresBeforeSuccess)
                                throw std::runtime_error("boom");
                        },
                        0, c.attempts, "test-step");
                }
                catch (const std::runtime_error& error)
                {
                    thrown = true;
                    // The caller gets the wrapper's own message with the label; the cause, "boom",
                    // appears only in the printed lines.
                    EXPECT_STREQ(error.what(), "runWithRetriesAndExceptionHandling (test-step) failed");
                }
            });
        EXPECT_EQ(thrown, c.expectThrow);
        EXPECT_EQ(runs, c.expectedRuns);
        // If the call throws, every run has failed; otherwise only those before the success have.
        const int failedRuns = c.expectThrow ? c.expectedRuns : c.failuresBeforeSuccess;
        const std::string line = "Exception in runWithRetriesAndExceptionHandling (test-step): boom\n";
        size_t lines = 0;
        // Continues behind each match, so a printed line is counted once.
        for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + line.size()))
            ++lines;
        EXPECT_EQ(lines, static_cast<size_t>(failedRuns));
    }
}

TEST(DbStorage, ExclusiveTransactionCommitsWhatWasDoneBeforeAnError)
{
    PyravinTest::TempFolder folder;
    auto storage = DbStorage::getInstance(folder.file(".dbqo"), key);
    try
    {
        DbStorage::ExclusiveTransaction transaction(*storage);
        ASSERT_TRUE(transaction.mIsOpen);
        storage->insertReport(finishedRow("a@b.c", "kept", 1));
        // Unwinding destroys the transaction before the handler is entered. Its destructor
        // commits, so the row inserted above is kept in spite of the error.
        throw std::runtime_error("leaving the scope");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(storage->countReports(LocalDbReport::finished, "a@b.c"), 1);
    // A second transaction can begin: the first one was closed.
    DbStorage::ExclusiveTransaction again(*storage, 0);
    EXPECT_TRUE(again.mIsOpen);
}

TEST(DbStorage, MostRecentlyUsedPacksGroupByTheNameBeforeTheUnitSeparator)
{
    PyravinTest::TempFolder folder;
    auto storage = DbStorage::getInstance(folder.file(".dbqo"), key);
    // Built as a string of its own because a hexadecimal escape takes in all hex digits that
    // follow: "\x1f1" would not be the separator and a 1.
    const std::string sep(1, '\x1f');
    // X counts with the later of its two times, 300, ahead of Y with 200 and Z with 100. The name
    // starting with the separator has an empty part before it and yields "" at time 10.
    storage->insertReport(finishedRow("me", "X" + sep + "1", 300));
    storage->insertReport(finishedRow("me", "X" + sep + "2", 50));
    storage->insertReport(finishedRow("me", "Y", 200));
    storage->insertReport(finishedRow("me", "Z", 100));
    storage->insertReport(finishedRow("me", sep + "lead", 10));
    // The latest row of this user, yet "" comes after Z in the result: a row without any pack name
    // is left out, and the "" stems from the one above.
    storage->insertReport(finishedRow("me", "", 1000));
    storage->insertReport(finishedRow("other", "W", 5000));
    storage->insertReport(finishedRow("me", "' OR 1=1 --", 1));

    EXPECT_EQ(storage->getMostRecentlyUsedPackNames("me", 2), (std::vector<std::string>{"X", "Y"}));
    EXPECT_EQ(storage->getMostRecentlyUsedPackNames("me", 100),
              (std::vector<std::string>{"X", "Y", "Z", "", "' OR 1=1 --"}));
    // Quotes in an e-mail or a pack name are plain data: this text matches no user, and the
    // similar pack name above is returned as it was stored.
    EXPECT_TRUE(storage->getMostRecentlyUsedPackNames("' OR '1'='1", 100).empty());
}

// The database, its journal and its lock file are the user's only, whatever the umask; a file of ours left
// readable by others is closed to them at the next opening.
TEST(DbStorage, TheFileItsJournalAndItsLockAreTheUsersOnly)
{
    const auto modeOf = [](const std::string& path)
    {
        // Gives 0 for a file that cannot be examined, so a missing file fails the comparison with
        // 0600.
        struct stat info = {};
        return ::stat(path.c_str(), &info) == 0 ? static_cast<unsigned>(info.st_mode & 0777) : 0u;
    };
    // Under this mask a file created with the usual mode 0666 would be readable by others (0644),
    // so 0600 must be the store's doing. The mask applies to the whole process and is put back at
    // the end.
    const mode_t previousMask = ::umask(022);
    struct Case
    {
        const char* name;
        bool existingOpenFile;
    };
    for (const Case c : {Case{"created", false}, Case{"found readable by others", true}})
    {
        SCOPED_TRACE(c.name);
        PyravinTest::TempFolder folder;
        const std::string path = folder.file(".dbqo");
        if (c.existingOpenFile)
        {
            DbStorage::getInstance(path, key)->insertReport(finishedRow("a@b.c", "before", 1));
            ::chmod(path.c_str(), 0644);
        }
        // The instance that wrote the file is gone by now, so this call really opens it, which is
        // when the mode is corrected.
        auto storage = DbStorage::getInstance(path, key);
        EXPECT_EQ(modeOf(path), 0600u);
        {
            // The journal exists only while a transaction with changes is open, hence the checks
            // before the block ends.
            DbStorage::ExclusiveTransaction transaction(*storage);
            storage->insertReport(finishedRow("a@b.c", "in a transaction", 2));
            ASSERT_TRUE(std::filesystem::exists(path + "-journal"));
            EXPECT_EQ(modeOf(path + "-journal"), 0600u);
        }
        // The lock file lives while the database is opened; it is made the same way as a held one.
        const Pyravin::RecordFileLock guard(path + DbStorage::lockFileSuffix, 1000, 100);
        ASSERT_TRUE(guard.isHeld());
        EXPECT_EQ(modeOf(path + DbStorage::lockFileSuffix), 0600u);
    }
    ::umask(previousMask);
}
