#pragma once

#include "LocalDbReport.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class SyncConfigNamespace;

/** An error of the database engine with its SQLite result code. */
class DbError : public std::runtime_error
{
public:
    DbError(int code, const std::string& message) : std::runtime_error(message), mCode(code) {}

    /** An error of the repair's fixed statements that says the file is damaged or not a database of ours
        (also a file written with another key), rather than busy, locked or out of reach. */
    bool isCorruption() const noexcept;

    int mCode;
};

/** The local encrypted database of the service layer: one SQLCipher file with the tables "report" (usage
    rows) and "config_namespaces" (per-user configuration), shared by every thread of the process through
    getInstance. Creation takes the inter-process lock, brings the schema up to date and checks the file's
    integrity; a damaged file is deleted and created anew. Statements run on one connection, opened with the
    key; a transaction begun by one thread holds that connection until it is committed, and statements of
    other threads meanwhile run inside it. */
class DbStorage
{
public:
    /** The live database, or a new one over the file at path, opened with the key. Throws when the lock
        cannot be taken within 20,000 ms or the file cannot be repaired; a later call tries again. */
    static std::shared_ptr<DbStorage> getInstance(const std::string& path, const std::string& key);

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
    /** Reads the row of (user id, name) into the namespace's stored fields; false when there is none. */
    bool readNamespace(const std::string& userId, const std::string& name, SyncConfigNamespace& into);
    void replaceNamespace(const SyncConfigNamespace& ns);

    /** Runs statements without results (tests and repairs). */
    void execute(const std::string& sql);

    static constexpr int busyTimeoutMs = 500000;
    static constexpr int lockTimeoutMs = 20000;
    static constexpr int maxRepairPasses = 3;

protected:
    DbStorage(std::string path, std::string key);

private:
    class Statement;

    void openConnection();
    void closeConnection();
    void tryToMakeConsistent();
    void syncSchema();
    sqlite3* connection();

    std::string mPath;
    std::string mKey;
    sqlite3* mDb = nullptr;
    std::recursive_mutex mConnectionMutex;

    static std::mutex mInstanceCreationMutex;
    static std::weak_ptr<DbStorage> mInstance;
};
