#pragma once

#include "LocalDbReport.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

/** One row of the table "config_namespaces": a user's named set of configuration items, the items as the
    JSON text they are stored as. */
struct ConfigNamespaceRow
{
    std::string mNamespace;
    std::string mItems;
    std::string mUserId;
    bool mDirty = false;
};

/** An error of the database engine with its SQLite result code. */
class DbError : public std::runtime_error
{
public:
    DbError(int code, const std::string& message) : std::runtime_error(message), mCode(code) {}

    /** An answer of the engine that says the file is damaged or not a database of ours (also a file written
        with another key): corrupt, not a database, or a plain error of the fixed statements of the opening
        (how SQLCipher reports a page that fails authentication). Busy, locked, read-only, full, refused and
        every other answer are not. SQLCipher gives the same answers when its cipher cannot be loaded, so the
        opening also checks the cipher before it takes any of them for damage. */
    bool isCorruption() const noexcept;

    /** Busy or locked: another connection holds the database for now. */
    bool isTransient() const noexcept;

    /** Words for the log: why the file cannot be used ("another program is using the database"). */
    std::string describeCause() const;

    int mCode;
};

/** The local encrypted database of the service layer: one SQLCipher file with the tables "report" (usage
    rows) and "config_namespaces" (per-user configuration), shared by every thread of the process through
    getInstance. Creation takes the inter-process lock, brings the schema up to date and checks the file's
    integrity, all within startupBoundMs; a damaged file (see DbError::isCorruption, and only while the
    cipher works) is kept aside as "<file>.damaged" (".damaged-2", ... never over an earlier one: the
    player files' list, PlayerFiles::usageDatabase) and created anew. Any other failure leaves the file as
    it is and throws, in words. The file, its journal and its lock file are readable by the user only.
   Statements run on one connection, opened with the key; a transaction begun by one thread holds that
   connection until it is committed, and statements of other threads meanwhile run inside it. */
class DbStorage
{
public:
    /** The live database, or a new one over the file at path, opened with the key. Throws when the lock
        cannot be taken or the file cannot be opened within startupBoundMs, or the file cannot be repaired;
        a later call tries again. */
    static std::shared_ptr<DbStorage> getInstance(const std::string& path, const std::string& key);

    /** Makes every statement waiting for another process, and every one running, give up at once (their
        callers see SQLITE_INTERRUPT or SQLITE_BUSY): the shutdown's last resort. Any thread. */
    void requestStop();
    bool isStopRequested() const noexcept { return mStopping.load(); }

    /** Whether SQLCipher can encrypt at all here (a scratch database in the temporary folder is written and
        read back). False when its cipher provider cannot be loaded. */
    static bool isCipherUsable();

    ~DbStorage();

    /** Runs the operation until it returns, up to attempts times (-1: no limit), sleeping pauseMs after each
        failure derived from std::exception and writing one line per failure with the label; throws
        std::runtime_error "runWithRetriesAndExceptionHandling (label) failed" when every attempt failed. */
    static void runWithRetriesAndExceptionHandling(const std::function<void()>& operation, int pauseMs,
                                                   int attempts, const std::string& label);

    /** "BEGIN EXCLUSIVE TRANSACTION" with 5 attempts 1000 ms apart; the destructor commits, or rolls back
        when the commit fails. */
    class ExclusiveTransaction
    {
    public:
        explicit ExclusiveTransaction(DbStorage& storage, int pauseMs = 1000);
        ~ExclusiveTransaction();
        ExclusiveTransaction(const ExclusiveTransaction&) = delete;
        ExclusiveTransaction& operator=(const ExclusiveTransaction&) = delete;

        DbStorage& mStorage;
        bool mIsOpen = false;
    };

    /** Commits the open transaction, if any; when the commit fails the transaction is rolled back. Errors
        are written, not raised. */
    void closeTransactionIfOpen();

    /** PRAGMA integrity_check: true only for the single row "ok"; otherwise writes the rows and returns
        false. */
    bool isIntegrityCheckOk();

    const std::string& getPath() const noexcept { return mPath; }

    // Table "report".
    int64_t insertReport(const LocalDbReport& row);
    void updateReport(const LocalDbReport& row);
    void removeReport(int64_t primaryId);
    int64_t countReports(int32_t state, const std::string& email);
    std::vector<LocalDbReport> getReports(int32_t state, const std::string& email, int limit);
    std::vector<LocalDbReport> getAllReports();
    void removeReports(int32_t state, const std::string& packName, const std::string& email);
    std::optional<LocalDbReport> findReport(int32_t state, const std::string& email,
                                            const std::string& packName, uint32_t samplerate);
    /** Pack keys (the name before the first unit separator) of the account's rows, latest use first. */
    std::vector<std::string> getMostRecentlyUsedPackNames(const std::string& email, int limit);

    // Table "config_namespaces".
    /** The row of (user id, name); none when there is none. */
    std::optional<ConfigNamespaceRow> readNamespace(const std::string& userId, const std::string& name);
    void replaceNamespace(const ConfigNamespaceRow& row);

    /** Runs statements without results (tests and repairs). */
    void execute(const std::string& sql);

    /** How long one statement waits for another process's transaction before it fails as busy. */
    static constexpr int busyTimeoutMs = 10000;
    /** The whole opening: lock, schema and integrity check, waiting for other processes included. */
    static constexpr int startupBoundMs = 1500;
    /** The suffix of the lock file beside the database that opening and repairing it hold. */
    static constexpr const char* lockFileSuffix = ".qvnlock";
    static constexpr int maxRepairPasses = 3;

protected:
    DbStorage(std::string path, std::string key);

private:
    class Statement;

    static int onBusy(void* storage, int count);
    void openConnection();
    void closeConnection();
    void tryToMakeConsistent();
    void syncSchema();
    sqlite3* connection();

    std::string mPath;
    std::string mKey;
    sqlite3* mDb = nullptr;
    std::recursive_mutex mConnectionMutex;
    /** Guards mDb against closing while another thread interrupts it. */
    std::mutex mHandleMutex;
    std::atomic<bool> mStopping{false};
    bool mOpening = false;
    std::chrono::steady_clock::time_point mOpenDeadline;
    std::chrono::steady_clock::time_point mBusySince;

    static std::mutex mInstanceCreationMutex;
    static std::weak_ptr<DbStorage> mInstance;
};
