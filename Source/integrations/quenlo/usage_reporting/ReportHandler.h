#pragma once

#include "DbStorage.h"
#include "LocalDbReport.h"
#include "PluginProcReport.h"
#include "UsageReportService.h"

#include <concurrentqueue/concurrentqueue.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

/** The process-wide usage-report handler. Audio threads hand reports to its lock-free queue; the insert
    thread folds the reports of each processor instance into one open row of the table "report" (written
    when it opens, at most every 300 s while it grows, and when it closes on a change of account, pack or
    sample rate, after 1,500 s of audio, or at stop); the upload thread sends finished rows of the session's
    account in batches of at most 50, at most every 360 s, once at least 10 are waiting: it reads the rows,
    sends them with no transaction open, then marks them uploaded in a short transaction of its own.
    A database that cannot be opened, or a write that fails for any reason but a passing lock, turns the
    storage off for the rest of the run, said once on standard output; reports are then dropped. The
    destructor gives the threads shutdownBoundMs to finish their work, then interrupts the database and the
    network and drops what is left. */
class ReportHandler : public IPluginProcReportHandler
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    struct MostRecentCacheItem
    {
        int mLimit = 0;
        std::vector<std::string> mPackNames;
    };

    /** The live handler, or a new one over the service's database; clock is the monotonic time source of
        the 300/360/15-second rules (the steady clock when empty). */
    static std::shared_ptr<ReportHandler> getInstance(std::shared_ptr<UsageReportService> service,
                                                      Clock clock = {});

    ~ReportHandler() override;

    std::vector<std::string> getMostRecentlyUsedPackNames(int limit) override;
    void handlePluginProcReport(const PluginProcReport& report) override;
    /** A producer with a token of its own on the queue: the token, made here, holds the producer's room,
        so that its reports never make the queue allocate for the thread that hands them over. */
    std::unique_ptr<Producer> makeProducer() override;
    uint32_t getAnotherPluginInstanceId() override;

    /** Reports dropped because the queue was full (the insert thread had fallen behind by more than its
        pre-allocated room). */
    uint64_t getDroppedReportCount() const noexcept { return mDroppedReports.load(); }

    /** The database, or null when it could not be opened (reports are then dropped). */
    std::shared_ptr<DbStorage> getStorage() const { return mDbStorage; }
    /** False once the storage is off for the run (never opened, or a write failed). */
    bool isStorageOn() const noexcept { return mDbStorage != nullptr && !mStorageOff.load(); }

    static constexpr auto localDbUpdatePeriod = std::chrono::seconds(300);
    static constexpr auto uploadPeriod = std::chrono::seconds(360);
    static constexpr auto uploadCheckPeriod = std::chrono::seconds(15);
    static constexpr int64_t minUploadRows = 10;
    static constexpr int maxUploadRows = 50;
    static constexpr uint32_t minKeptUsec = 999999;
    static constexpr uint32_t maxOpenUsec = 1500000000;
    static constexpr int shutdownBoundMs = 2000;
    static constexpr int maxStepAttempts = 5;
    static constexpr const char* storageOffText = "Usage reports are off for this run: ";

protected:
    ReportHandler(std::shared_ptr<UsageReportService> service, Clock clock);

private:
    void threadFuncInsertLocalDb();
    void threadFuncUploadToQO();
    bool tryProcessSingleEntry(std::chrono::steady_clock::time_point now);
    void closeRow(LocalDbReport& row, const std::string& label);
    void uploadOnce();
    /** Runs a database step, again after a passing lock (up to maxStepAttempts); false when it failed, which
        turns the storage off. */
    bool runStep(const std::function<void()>& step, int pauseMs, const std::string& label);
    void turnStorageOff(const std::string& reason);
    void threadEnded();
    /** Sleeps the polling pause, or less when the handler is being stopped. */
    void pause();

    std::shared_ptr<UsageReportService> mAutoLoginManager;
    Clock mClock;
    uint32_t mNextPluginInstanceId = 0;
    /** A report as it waits in the queue: texts in fixed storage, so that handing a report over allocates
        nothing on the audio thread. */
    struct QueuedReport
    {
        char mUserEmail[256];
        char mPackName[128];
        uint32_t mSamplerate;
        uint32_t mNumSamples;
        uint32_t mPluginInstanceId;
        int64_t mTstamp;
    };

    class TokenProducer;
    static QueuedReport toQueued(const PluginProcReport& report) noexcept;
    /** Counts a report the full queue turned away. */
    void dropped() noexcept { mDroppedReports.fetch_add(1, std::memory_order_relaxed); }

    moodycamel::ConcurrentQueue<QueuedReport> mQueue;
    std::atomic<uint64_t> mDroppedReports{0};
    std::atomic<bool> mStop{false};
    std::atomic<bool> mStorageOff{false};
    int mRunningThreads = 2;
    std::mutex mStopMutex;
    std::condition_variable mStopCondition;
    std::mutex mMutex;
    std::shared_ptr<DbStorage> mDbStorage;
    std::unordered_map<uint32_t, LocalDbReport> mOpenReports;
    std::chrono::steady_clock::time_point mLastLocalDbUpdate;
    std::chrono::steady_clock::time_point mLastUpload;
    std::chrono::steady_clock::time_point mLastUploadCheck;
    std::shared_ptr<MostRecentCacheItem> mMostRecentCache;
    std::thread mInsertThread;
    std::thread mUploadThread;

    static std::mutex mInstanceCreationMutex;
    static std::weak_ptr<ReportHandler> mInstance;
};
