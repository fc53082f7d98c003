/*
 * Stores usage rows and per-user configuration in one encrypted SQLite file, shared by the threads
 * of the process through a single connection. Construction runs the whole opening under an
 * inter-process lock: create the file, key it, compare the tables, check integrity, and move a
 * damaged file aside before trying again. Afterwards each query method locks mConnectionMutex,
 * obtains the handle from connection(), which reopens it if it was closed, and works through a
 * Statement. Engine failures travel as DbError, whose result code decides between repairing and
 * giving up. A stop request bypasses mConnectionMutex, which a running statement holds.
 */
#include "DbStorage.h"

#include "engine/application/PlayerFiles.h"
#include "pyravin_core/files/RecordFileLock.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
void writeLine(const std::string& line)
{
    std::cout << line << std::endl;
}

// SQLite keeps the text that created a table, and syncSchema compares that text with this one
// character by character. A change of spacing or quoting alone therefore counts as a different
// table.
const char* const reportTableSql =
    "CREATE TABLE \"report\" (\"mPrimaryId\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, \"mUserEmail\" TEXT "
    "NOT NULL, \"mPackName\" TEXT NOT NULL, \"mTotalUsec\" INTEGER NOT NULL, \"mSamplerate\" INTEGER NOT "
    "NULL, "
    "\"mTotalNumSamples\" INTEGER NOT NULL, \"mPluginInstanceId\" INTEGER NOT NULL, \"mInitialTstamp\" "
    "INTEGER "
    "NOT NULL, \"mLastCallTstamp\" INTEGER NOT NULL, \"mEntryState\" INTEGER NOT NULL)";

// The primary key over user and namespace is what makes replaceNamespace overwrite a user's
// earlier row instead of adding a second one.
const char* const namespaceTableSql =
    "CREATE TABLE \"config_namespaces\" (\"mNamespace\" TEXT NOT NULL, \"mItems\" TEXT NOT NULL, \"mUserId\" "
    "TEXT NOT NULL, \"mDirty\" INTEGER NOT NULL, PRIMARY KEY(\"mUserId\", \"mNamespace\"))";

// readReport fetches these columns by position, 0 to 9, so their order here and the indexes there
// must change together.
const char* const reportColumns =
    "\"mPrimaryId\", \"mUserEmail\", \"mPackName\", \"mTotalUsec\", \"mSamplerate\", \"mTotalNumSamples\", "
    "\"mPluginInstanceId\", \"mInitialTstamp\", \"mLastCallTstamp\", \"mEntryState\"";
} // namespace

bool DbError::isCorruption() const noexcept
{
    // The low byte is the primary result code; extended codes add detail above it.
    // SQLITE_CORRUPT_INDEX, for example, is 779 = 3 * 256 + 11, and masking gives 11,
    // SQLITE_CORRUPT.
    switch (mCode & 0xff)
    {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_ERROR:
        return true;
    default:
        return false;
    }
}

bool DbError::isTransient() const noexcept
{
    // Extended variants count as well: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5,
    // SQLITE_BUSY.
    return (mCode & 0xff) == SQLITE_BUSY || (mCode & 0xff) == SQLITE_LOCKED;
}

std::string DbError::describeCause() const
{
    switch (mCode & 0xff)
    {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "another program is using the database";
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return "the database file or its folder is not writable";
    case SQLITE_CANTOPEN:
        return "the database file cannot be opened or created";
    case SQLITE_FULL:
        return "the disk is full";
    case SQLITE_IOERR:
        return "the disk reports an error";
    case SQLITE_NOMEM:
        return "out of memory";
    case SQLITE_INTERRUPT:
        return "the program is ending";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return "the database file is damaged";
    // SQLITE_ERROR ends here too: isCorruption accepts it as a sign of damage, but the code alone
    // does not justify telling the reader that the file is damaged.
    default:
        return "the database reports an error";
    }
}

/** A prepared statement whose parameters are bound, never written into its text. */
class DbStorage::Statement
{
public:
    Statement(sqlite3* db, const std::string& sql) : mDb(db)
    {
        // A throwing constructor skips the destructor, but nothing leaks: SQLite leaves the
        // statement pointer null when preparing fails.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &mStatement, nullptr) != SQLITE_OK)
            fail(sqlite3_extended_errcode(db));
    }
    ~Statement() { sqlite3_finalize(mStatement); }

    // Parameters are numbered from 1, whereas the result columns read by integer() and text()
    // start at 0.
    Statement& bind(int index, const std::string& text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so a temporary string may be bound,
        // as syncSchema does. The explicit length keeps zero bytes inside the text.
        check(sqlite3_bind_text(mStatement, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int index, int64_t value)
    {
        check(sqlite3_bind_int64(mStatement, index, value));
        return *this;
    }

    /** Steps once: true when a row is available. */
    bool step()
    {
        const int rc = sqlite3_step(mStatement);
        if (rc == SQLITE_ROW)
            return true;
        // Statements that return no rows finish here on success, which is why the inserting,
        // updating and deleting methods ignore the result; their failures arrive as exceptions.
        if (rc == SQLITE_DONE)
            return false;
        fail(rc);
        return false;
    }

    int64_t integer(int column) const { return sqlite3_column_int64(mStatement, column); }
    std::string text(int column) const
    {
        // The text is fetched before its byte count, because fetching may convert the value and
        // the count must describe the converted form. SQL NULL becomes an empty string.
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(mStatement, column));
        return data == nullptr
                   ? std::string()
                   : std::string(data, static_cast<size_t>(sqlite3_column_bytes(mStatement, column)));
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            fail(rc);
    }
    // The message belongs to the connection's latest call, so the caller must still hold
    // mConnectionMutex; otherwise another thread's statement could replace it.
    [[noreturn]] void fail(int rc) { throw DbError(rc, sqlite3_errmsg(mDb)); }

    sqlite3* mDb;
    sqlite3_stmt* mStatement = nullptr;
};

std::mutex DbStorage::mInstanceCreationMutex;
// Being weak, this does not keep the database open: it closes with its last holder, and the next
// getInstance opens it again.
std::weak_ptr<DbStorage> DbStorage::mInstance;

namespace
{
// std::make_shared needs a public constructor, and that of DbStorage is protected; this subclass
// passes the arguments through.
class DbStorageMakeSharedEnabler : public DbStorage
{
public:
    DbStorageMakeSharedEnabler(std::string path, std::string key) : DbStorage(std::move(path), std::move(key))
    {
    }
};
} // namespace

std::shared_ptr<DbStorage> DbStorage::getInstance(const std::string& path, const std::string& key)
{
    // Held during the whole construction, so two threads cannot open the file twice; the second
    // waits and receives the first one's instance. While an instance lives, the path and key
    // passed in are not looked at. If construction throws, mInstance stays unset.
    std::lock_guard<std::mutex> lock(mInstanceCreationMutex);
    if (auto live = mInstance.lock())
        return live;
    // The product folder of the shared data folder may not exist yet on a fresh installation; without it the
    // lock could never be taken and start-up would wait out the lock's time-out for nothing.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    auto created = std::make_shared<DbStorageMakeSharedEnabler>(path, key);
    mInstance = created;
    return created;
}

DbStorage::DbStorage(std::string path, std::string key) : mPath(std::move(path)), mKey(std::move(key))
{
    tryToMakeConsistent();
}

DbStorage::~DbStorage()
{
    // The commit has to come before the close, since SQLite rolls back a transaction that is still
    // open when its connection closes.
    closeTransactionIfOpen();
    closeConnection();
}

void DbStorage::requestStop()
{
    // The flag is set before the interrupt so that onBusy, which may be sleeping between two
    // tries, gives up at its next call, and a later openConnection refuses to start.
    mStopping.store(true);
    // mConnectionMutex would be the wrong lock here: the statement to be stopped holds it until it
    // ends. mHandleMutex is held only briefly and keeps the handle from being closed during the
    // interrupt.
    const std::lock_guard<std::mutex> lock(mHandleMutex);
    if (mDb != nullptr)
        sqlite3_interrupt(mDb);
}

// SQLite calls this when a lock is taken by another connection, with the number of earlier calls
// for the same wait. Returning 1 tries again; returning 0 ends the wait, and the statement fails
// as busy.
int DbStorage::onBusy(void* storage, int count)
{
    auto& self = *static_cast<DbStorage*>(storage);
    if (self.mStopping.load())
        return 0;
    const auto now = std::chrono::steady_clock::now();
    if (count == 0)
        self.mBusySince = now;
    // During the opening all waits share one fixed deadline, so several short waits cannot add up
    // beyond it. Later each wait has its own 10000 ms, counted from its first call.
    const auto limit =
        self.mOpening ? self.mOpenDeadline : self.mBusySince + std::chrono::milliseconds(busyTimeoutMs);
    if (now >= limit)
        return 0;
    // The sleep is cut to the time left: 9990 ms into a 10000 ms wait it lasts 10 ms instead of
    // 20, and the next call gives up.
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(20), limit - now));
    return 1;
}

namespace
{
/** Creates the file for the user only when it is missing; takes group and other access away from one of
    ours that has it. Throws when the file cannot be created. */
void prepareUserOnlyFile(const std::string& path)
{
    // O_EXCL makes the call succeed only if it creates the file itself, so the mode 0600 applies
    // from the first moment. The file stays empty, which SQLite accepts as a new database.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd != -1)
    {
        ::close(fd);
        return;
    }
    // Saved at once, because lstat below may overwrite errno.
    const int error = errno;
    struct stat info = {};
    if (error == EEXIST && ::lstat(path.c_str(), &info) == 0)
    {
        // Only the owner's bits survive: 0644 becomes 0600. lstat does not follow links, so a
        // symbolic link is not a regular file here and is left alone, as is a file of another
        // user.
        if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) != 0)
            ::chmod(path.c_str(), info.st_mode & 0700);
        return;
    }
    // Refused permissions and read-only file systems get a code that describeCause words as "not
    // writable". Neither code counts as corruption, so a failure here cannot start a repair.
    throw DbError(error == EACCES || error == EPERM || error == EROFS ? SQLITE_READONLY : SQLITE_CANTOPEN,
                  "cannot create " + path + ": " + std::strerror(error));
}
} // namespace

bool DbStorage::isCipherUsable()
{
    std::error_code ignored;
    const auto folder = std::filesystem::temp_directory_path(ignored);
    std::string name = (folder / "qvn-cipher-check-XXXXXX").string();
    // mkstemp creates the file and writes the chosen name into the string, hence the mutable
    // data(). The opening below can then do without SQLITE_OPEN_CREATE.
    const int fd = ::mkstemp(name.data());
    if (fd == -1)
        return false;
    ::close(fd);
    // A raw key, as the real one: a passphrase would cost two key derivations.
    const std::string checkKey = "x'" + std::string(64, '0') + "'";
    bool usable = false;
    // Each statement text gets a connection of its own. The second has to read and decrypt the
    // pages from the file, which a query on the first connection could have answered from its
    // cache.
    for (const char* sql : {"CREATE TABLE t (x); INSERT INTO t VALUES (randomblob(64));", "SELECT x FROM t;"})
    {
        sqlite3* db = nullptr;
        usable = sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                 sqlite3_key(db, checkKey.data(), static_cast<int>(checkKey.size())) == SQLITE_OK &&
                 sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        // Needed after a failed opening as well, since SQLite usually returns a handle even then;
        // closing a null handle does nothing.
        sqlite3_close(db);
        if (!usable)
            break;
    }
    std::remove(name.c_str());
    std::remove((name + "-journal").c_str());
    return usable;
}

// Does nothing while a connection exists, so after closeConnection the next statement opens the
// file afresh; the repair loop relies on this. The caller must hold mConnectionMutex.
void DbStorage::openConnection()
{
    if (mDb != nullptr)
        return;
    if (mStopping.load())
        throw DbError(SQLITE_INTERRUPT, "the program is ending");
    // SQLite gives the journal the mode of the database file.
    prepareUserOnlyFile(mPath);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(
        mPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK)
    {
        // Read before closing, as the message lives in the handle. The handle is null only when
        // SQLite could not allocate it.
        const std::string message = db != nullptr ? sqlite3_errmsg(db) : "cannot open database";
        sqlite3_close(db);
        throw DbError(rc, message);
    }
    // SQLite opens a file it may not write read-only, without a word; every write would fail later.
    if (sqlite3_db_readonly(db, "main") == 1)
    {
        sqlite3_close(db);
        throw DbError(SQLITE_READONLY, "the database file is read-only: " + mPath);
    }
    // A key of 64 hexadecimal characters is a 256-bit key, handed over raw (no passphrase derivation, which
    // would cost a PBKDF2 run at every opening); any other text is a passphrase.
    const bool rawKey = mKey.size() == 64 &&
                        std::all_of(mKey.begin(), mKey.end(),
                                    [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    const std::string keyText = rawKey ? "x'" + mKey + "'" : mKey;
    // This only hands over the key; a wrong one is not noticed here. It shows when the first page
    // is read, which during the opening happens in syncSchema.
    if (const int keyed = sqlite3_key(db, keyText.data(), static_cast<int>(keyText.size()));
        keyed != SQLITE_OK)
    {
        sqlite3_close(db);
        throw DbError(SQLITE_AUTH, "the database cipher cannot be used");
    }
    // Set on every opening, so that a reopened connection waits for other processes as long as the first,
    // and gives up at once when the program is ending.
    sqlite3_busy_handler(db, onBusy, this);
    // The handle is published last, so that requestStop finds either null or a connection that is
    // already keyed and has its busy handler.
    const std::lock_guard<std::mutex> lock(mHandleMutex);
    mDb = db;
}

void DbStorage::closeConnection()
{
    // mConnectionMutex first, then mHandleMutex, the same order as when a statement opens the
    // connection; the reverse order could deadlock.
    std::lock_guard<std::recursive_mutex> lock(mConnectionMutex);
    const std::lock_guard<std::mutex> handleLock(mHandleMutex);
    if (mDb != nullptr)
        sqlite3_close_v2(mDb);
    mDb = nullptr;
}

// The pointer is valid only while the caller holds mConnectionMutex, since closeConnection may
// otherwise close it. The mutex is recursive because methods that already hold it call others that
// lock it again, such as syncSchema calling execute.
sqlite3* DbStorage::connection()
{
    openConnection();
    return mDb;
}

void DbStorage::execute(const std::string& sql)
{
    std::lock_guard<std::recursive_mutex> lock(mConnectionMutex);
    char* error = nullptr;
    const int rc = sqlite3_exec(connection(), sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK)
    {
        // The message is copied before sqlite3_free releases the buffer it comes from.
        const std::string message = error != nullptr ? error : sqlite3_errmsg(mDb);
        sqlite3_free(error);
        throw DbError(rc, message);
    }
}

void DbStorage::syncSchema()
{
    std::lock_guard<std::recursive_mutex> lock(mConnectionMutex);
    const std::pair<const char*, const char*> tables[] = {{"report", reportTableSql},
                                                          {"config_namespaces", namespaceTableSql}};
    for (const auto& [name, sql] : tables)
    {
        // The stored creation text tells whether the table has the expected shape. In a new file
        // the query finds no row, and the table is created directly.
        Statement query(connection(), "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?");
        query.bind(1, std::string(name));
        if (query.step())
        {
            if (query.text(0) == sql)
                continue;
            // A table of another shape is recreated; its rows are not kept.
            execute("DROP TABLE \"" + std::string(name) + "\"");
        }
        execute(sql);
    }
}

bool DbStorage::isIntegrityCheckOk()
{
    std::lock_guard<std::recursive_mutex> lock(mConnectionMutex);
    std::vector<std::string> rows;
    Statement check(connection(), "PRAGMA integrity_check");
    while (check.step())
        rows.push_back(check.text(0));
    if (rows.size() == 1 && rows.front() == "ok")
        return true;
    writeLine("Integrity check results: " + std::to_string(rows.size()));
    for (const auto& row : rows)
        writeLine(row);
    return false;
}

void DbStorage::tryToMakeConsistent()
{
    // Set before the file lock is requested, so time spent on that lock counts: if it took 1200
    // ms, the busy handler has 300 ms left for all later waits.
    mOpenDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(startupBoundMs);
    mOpening = true;
    // Resets mOpening on every way out, exceptions included, so that later statements get the
    // normal busy time-out.
    struct OpeningEnds
    {
        bool& opening;
        ~OpeningEnds() { opening = false; }
    } openingEnds{mOpening};

    // Other processes only (a record lock belongs to the process), on "<database>.qvnlock", which the holder
    // removes when it is done.
    const std::string lockPath = mPath + lockFileSuffix;
    // Held until the function returns, so another process opening the same database cannot check
    // or move the file in the middle of a repair.
    const Pyravin::RecordFileLock guard(lockPath, startupBoundMs, 100);
    if (guard.getRefusal() == Pyravin::RecordFileLock::Refusal::cannotOpen)
        throw std::runtime_error("Cannot create the lock file " + lockPath + ": " + guard.getReason());
    if (!guard.isHeld())
        throw std::runtime_error("Failed to acquire file lock");
    // A damaged file normally takes two passes: the first moves it aside, the second creates an
    // empty file with new tables and checks that. Exceptions other than DbError leave the loop at
    // once.
    for (int pass = 0; pass < maxRepairPasses; ++pass)
    {
        try
        {
            std::lock_guard<std::recursive_mutex> lock(mConnectionMutex);
            syncSchema();
            if (!isIntegrityCheckOk())
                throw DbError(SQLITE_CORRUPT, "Integrity check failed");
            closeTransactionIfOpen();
            return;
        }
        catch (const DbError& error)
        {
            // Closed before anything is moved, because an open handle would keep referring to the
            // moved file. The next pass then opens whatever is at mPath. A rethrown error keeps
            // its code, so isTransient still works for the caller.
            closeConnection();
            // Only a damaged file is replaced, and only while the cipher works: without it every file looks
            // damaged. A busy or locked database, a refused permission, a full disk: nothing is touched.
            if (!error.isCorruption())
                throw DbError(error.mCode, "The database " + mPath + " cannot be used: " +
                                               error.describeCause() + " (" + error.what() + ")");
            if (!isCipherUsable())
                throw DbError(SQLITE_AUTH, "The database " + mPath +
                                               " cannot be used: the database cipher is not available; the "
                                               "file is left as it is");
            writeLine(std::string(error.what()) + " - Moving the damaged database file aside");
            // Never over a file an earlier repair kept aside.
            const Pyravin::UnreadableFiles::KeptAside kept =
                PlayerFiles::keepAside(PlayerFiles::usageDatabase, mPath);
            if (!kept.done)
                throw DbError(SQLITE_CANTOPEN,
                              "The damaged database " + mPath + " cannot be moved aside: " + kept.reason);
            writeLine("The damaged database file was kept as " + kept.path);
            // A journal left beside the new file could be taken by SQLite for that file's own and
            // played back into it.
            std::remove((mPath + "-journal").c_str());
        }
    }
    throw std::runtime_error("Database file could not be repaired: " + mPath);
}

void DbStorage::closeTransactionIfOpen()
{
    std::lock_guard<std::recursive_mutex> lock(mConnectionMutex);
    // Autocommit is on whenever no transaction is open. The transaction belongs to the shared
    // connection, so this ends it whichever thread began it.
    if (mDb == nullptr || sqlite3_get_autocommit(mDb) != 0)
        return;
    try
    {
        execute("COMMIT");
    }
    catch (const std::exception& error)
    {
        writeLine(std::string("Exception in closeTransactionIfOpen: ") + error.what());
        // Asked again because some failed commits have already rolled back, while a busy one
        // leaves the transaction open. The direct call ignores errors instead of throwing, as
        // destructors run this code.
        if (sqlite3_get_autocommit(mDb) == 0)
            sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void DbStorage::runWithRetriesAndExceptionHandling(const std::function<void()>& operation, int pauseMs,
                                                   int attempts, const std::string& label)
{
    // With 0 attempts, or a negative number other than -1, the operation is never run and the
    // function goes straight to the exception.
    if (attempts == -1 || attempts > 0)
    {
        for (int attempt = 1;; ++attempt)
        {
            try
            {
                operation();
                return;
            }
            catch (const std::exception& error)
            {
                writeLine("Exception in runWithRetriesAndExceptionHandling (" + label + "): " + error.what());
                // The pause also follows the last failure, so 5 attempts at 1000 ms sleep 5
                // seconds in all before the exception. That exception carries only the label; the
                // causes are in the written lines.
                if (pauseMs > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                if (attempts != -1 && attempt >= attempts)
                    break;
            }
        }
    }
    throw std::runtime_error("runWithRetriesAndExceptionHandling (" + label + ") failed");
}

DbStorage::ExclusiveTransaction::ExclusiveTransaction(DbStorage& storage, int pauseMs) : mStorage(storage)
{
    // Each attempt may itself wait 10000 ms for another process, so giving up can take about 5 *
    // (10 + 1) = 55 seconds. SQLite does not nest transactions: beginning one while another is
    // open on this connection fails on each attempt.
    runWithRetriesAndExceptionHandling(
        [this]
        {
            mStorage.execute("BEGIN EXCLUSIVE TRANSACTION");
            mIsOpen = true;
        },
        pauseMs, 5, "ExclusiveTransaction-begin_exclusive_transaction");
}

DbStorage::ExclusiveTransaction::~ExclusiveTransaction()
{
    // Runs also when an exception leaves the scope, so statements completed until then are
    // committed. If the constructor threw, this destructor does not run.
    mStorage.closeTransactionIfOpen();
}

namespace
{
// The parameter is generic because Statement is private to DbStorage and cannot be named in a free
// function. Unsigned 32-bit values are stored as 64-bit integers, so 4000000000 comes back
// unchanged.
LocalDbReport readReport(const auto& statement)
{
    LocalDbReport row;
    row.mPrimaryId = statement.integer(0);
    row.mUserEmail = statement.text(1);
    row.mPackName = statement.text(2);
    row.mTotalUsec = static_cast<uint32_t>(statement.integer(3));
    row.mSamplerate = static_cast<uint32_t>(statement.integer(4));
    row.mTotalNumSamples = static_cast<uint32_t>(statement.integer(5));
    row.mPluginInstanceId = static_cast<uint32_t>(statement.integer(6));
    row.mInitialTstamp = statement.integer(7);
    row.mLastCallTstamp = statement.integer(8);
    row.mEntryState = static_cast<int32_t>(statement.integer(9));
    return row;
}
} // namespace

// The row's own mPrimaryId is ignored; SQLite assigns the id, which is returned.
int64_t DbStorage::insertReport(const LocalDbReport& row)
{
    std::lock_guard<std::recursive_mutex> lock(mConnectionMutex);
    Statement insert(connection(),
                     "INSERT INTO \"report\" (\"mUserEmail\", \"mPackName\", \"mTotalUsec\", "
                     "\"mSamplerate\", \"mTotalNumSamples\", \"mPluginInstanceId\", \"mInitialTstamp\", "
                     "\"mLastCallTstamp\", \"mEntryState\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, row.mUserEmail)
        .bind(2, row.mPackName)
        .bind(3, int64_t(row.mTotalUsec))
        .bind(4, int64_t(row.mSamplerate))
        .bind(5, int64_t(row.mTotalNumSamples))
        .bind(6, int64_t(row.mPluginInstanceId))
        .bind(7, row.mInitialTstamp)
        .bind(8, row.mLastCallTstamp)
        .bind(9, int64_t(row.mEntryState));
    insert.step();
    // Still under the lock taken above, so no other thread's insert can change the last row id in
    // between.
    return sqlite3_last_insert_rowid(mDb);
}

// Overwrites all columns of the row with this id. An id that does not exist changes nothing and
// raises no error.
void DbStorage::updateReport(const LocalDbReport& row)
{
    std::lock_guard<std::recursive_mutex> lock(mConnectionMutex);
    Statement update(connection(),
                     "UPDATE \"report\" SET \"mUserEmail\" = ?, \"mPackName\" = ?, \"mTotalUsec\" = ?, "
                     "\"mSamplerate\" = ?, \"mTotalNumSamples\" = ?, \"mPluginInstanceId\" = ?, "
                     "\"mInitialTstamp\" = ?, \"mLastCallTstamp\" = ?, \"mEntryState\" = ? WHERE "
                     "\"mPrimaryId\" = ?");
    update.bind(1, row.mUserEmail)
        .bind(2, row.mPackName)
        .bind(3, int64_t(row.mTotalUsec))
        .bind(4, int64_t(row.mSamplerate))
        .bind(5, int64_t(row.mTotalNumSamples))
        .bind(6, int64_t(row.mPluginInstanceId))
        .bind(7, row.mInitialTstamp)
        .bind(8, row.mLastCallTstamp)
        .bind(9, int64_t(row.mEntryState))
        .bind(10, row.mPrimaryId);
    update.step();
}

void DbStorage::removeReport(int64_t primaryId)
{
    std::lock_guard<std::recursive_mutex> lock(mConnectionMutex);
    Statement remove(connection(), "DELETE FROM \"report\" WHERE \"mPrimaryId\" = ?");
    remove.bind(1, primaryId);
    remove.step();
}

int64_t DbStorage::countReports(int32_t state, const std::string& email)
{
    std::lock_guard<std::recursive_mutex> lock(mConnectionMutex);
    Statement count(connection(),
                    "SELECT COUNT(*) FROM \"report\" WHERE \"mEntryState\" = ? AND \"mUserEmail\" = ?");
    count.bind(1, int64_t(state)).bind(2, email);
    return count.step() ? count.integer(0) : 0;
}

// Without an ORDER BY, which rows a limit cuts off is up to SQLite; a negative limit means no
// limit.
std::vector<LocalDbReport> DbStorage::getReports(int32_t state, const std::string& email, int limit)
{
    std::lock_guard<std::recursive_mutex> lock(mConnectionMutex);
    Statement select(connection(),
                     std::string("SELECT ") + reportColumns +
                         " FROM \"report\" WHERE \"mEntryState\" = ? AND \"mUserEmail\" = ? LIMIT ?");
    select.bind(1, int64_t(state)).bind(2, email).bind(3, int64_t(limit));
    std::vector<LocalDbReport> rows;
    while (select.step())
        rows.push_back(readReport(select));
    return rows;
}

std::vector<LocalDbReport> DbStorage::getAllReports()
{
    std::lock_guard<std::recursive_mutex> lock(mConnectionMutex);
    Statement select(connection(),
                     std::string("SELECT ") + reportColumns + " FROM \"report\" ORDER BY \"mPrimaryId\"");
    std::vector<LocalDbReport> rows;
    while (select.step())
        rows.push_back(readReport(select));
    return rows;
}

// Matches the full stored pack name, including anything after a unit separator, unlike
// getMostRecentlyUsedPackNames, which shortens it.
void DbStorage::removeReports(int32_t state, const std::string& packName, const std::string& email)
{
    std::lock_guard<std::recursive_mutex> lock(mConnectionMutex);
    Statement remove(connection(),
                     "DELETE FROM \"report\" WHERE \"mEntryState\" = ? AND \"mPackName\" = ? AND "
                     "\"mUserEmail\" = ?");
    remove.bind(1, int64_t(state)).bind(2, packName).bind(3, email);
    remove.step();
}

// If several rows match, any one of them may be returned, as the query sets no order.
std::optional<LocalDbReport> DbStorage::findReport(int32_t state, const std::string& email,
                                                   const std::string& packName, uint32_t samplerate)
{
    std::lock_guard<std::recursive_mutex> lock(mConnectionMutex);
    Statement select(connection(),
                     std::string("SELECT ") + reportColumns +
                         " FROM \"report\" WHERE \"mEntryState\" = ? AND \"mUserEmail\" = ? AND "
                         "\"mPackName\" = ? AND \"mSamplerate\" = ? LIMIT 1");
    select.bind(1, int64_t(state)).bind(2, email).bind(3, packName).bind(4, int64_t(samplerate));
    if (select.step())
        return readReport(select);
    return std::nullopt;
}

// Rows of every entry state count, and several rows with the same shortened name yield one entry,
// ranked by the latest call among them.
std::vector<std::string> DbStorage::getMostRecentlyUsedPackNames(const std::string& email, int limit)
{
    std::lock_guard<std::recursive_mutex> lock(mConnectionMutex);
    Statement select(
        connection(),
        "SELECT CASE WHEN INSTR(\"mPackName\", CHAR(?)) > ? THEN SUBSTR(\"mPackName\", ?, "
        "INSTR(\"mPackName\", CHAR(?)) - ?) ELSE \"mPackName\" END AS \"PackNameAlias\" FROM \"report\" "
        "WHERE \"mUserEmail\" = ? AND \"mPackName\" != '' GROUP BY \"PackNameAlias\" ORDER BY "
        "MAX(\"mLastCallTstamp\") DESC LIMIT ?");
    // Character 31 is the separator. For "Pack", separator, "x", INSTR gives 5, which is above 0,
    // so SUBSTR takes 5 - 1 = 4 characters from position 1: "Pack". A name without the separator
    // gives 0 and is used whole.
    select.bind(1, int64_t(31))
        .bind(2, int64_t(0))
        .bind(3, int64_t(1))
        .bind(4, int64_t(31))
        .bind(5, int64_t(1));
    select.bind(6, email).bind(7, int64_t(limit));
    std::vector<std::string> names;
    while (select.step())
        names.push_back(select.text(0));
    return names;
}

std::optional<ConfigNamespaceRow> DbStorage::readNamespace(const std::string& userId, const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(mConnectionMutex);
    Statement select(connection(), "SELECT \"mNamespace\", \"mItems\", \"mUserId\", \"mDirty\" FROM "
                                   "\"config_namespaces\" WHERE \"mUserId\" = ? AND \"mNamespace\" = ?");
    select.bind(1, userId).bind(2, name);
    if (!select.step())
        return std::nullopt;
    return ConfigNamespaceRow{select.text(0), select.text(1), select.text(2), select.integer(3) != 0};
}

// Replaces the whole row of this user and namespace, or inserts it; the stored items are not
// merged with the new ones.
void DbStorage::replaceNamespace(const ConfigNamespaceRow& row)
{
    std::lock_guard<std::recursive_mutex> lock(mConnectionMutex);
    Statement replace(connection(),
                      "INSERT OR REPLACE INTO \"config_namespaces\" (\"mNamespace\", \"mItems\", "
                      "\"mUserId\", \"mDirty\") VALUES (?, ?, ?, ?)");
    replace.bind(1, row.mNamespace)
        .bind(2, row.mItems)
        .bind(3, row.mUserId)
        .bind(4, int64_t(row.mDirty ? 1 : 0));
    replace.step();
}
