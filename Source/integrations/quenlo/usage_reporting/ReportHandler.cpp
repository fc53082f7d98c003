/*
 * Collects per-block usage reports from many threads, sums them into database rows and uploads the
 * finished rows. Producers copy reports into a lock-free queue; the insert thread drains it, keeps
 * one open row per processor instance in mOpenReports and finishes a row when its account, pack or
 * rate changes or it grows too long. The upload thread reads finished rows of the signed-in
 * account, sends them unlocked, then marks them uploaded. Both threads take mMutex around their
 * database steps, which go through runStep for retries. Shutdown sets mStop, waits a bounded time,
 * then joins both threads.
 */
#include "ReportHandler.h"

#include "pyravin_core/logging/ConsoleLogger.h"

#include <cstring>
#include <iostream>
#include <random>

std::mutex ReportHandler::mInstanceCreationMutex;
// Held weakly, so the handler lives only as long as its users keep it; a getInstance call after
// the last one has gone creates a new handler.
std::weak_ptr<ReportHandler> ReportHandler::mInstance;

namespace
{
void logWarning(const std::string& text)
{
    Pyravin::ConsoleLogger::getInstance().print(Pyravin::WARN, Pyravin::String(text.c_str()));
}

// Gives std::make_shared a public constructor to call, which passes its arguments on to the base.
class ReportHandlerMakeSharedEnabler : public ReportHandler
{
public:
    ReportHandlerMakeSharedEnabler(std::shared_ptr<UsageReportService> service, Clock clock)
        : ReportHandler(std::move(service), std::move(clock))
    {
    }
};

// These four fields decide whether a report may be added to an open row; a difference in one of
// them makes tryProcessSingleEntry close the row and start another.
bool sameAggregate(const LocalDbReport& row, const PluginProcReport& report)
{
    return row.mUserEmail == report.mUserEmail && row.mPackName == report.mPackName &&
           row.mSamplerate == report.mSamplerate && row.mPluginInstanceId == report.mPluginInstanceId;
}

// Adds without wrapping: with a = 4294967290 and b = 10 the limit is 4294967285, a exceeds it and
// the result is 4294967295 rather than 4.
uint32_t saturatingAdd(uint32_t a, uint32_t b)
{
    return a > UINT32_MAX - b ? UINT32_MAX : a + b;
}
} // namespace

// The mutex makes the check and the creation one step, so two simultaneous first callers share one
// handler. While a handler is alive, the service and clock passed in are ignored.
std::shared_ptr<ReportHandler> ReportHandler::getInstance(std::shared_ptr<UsageReportService> service,
                                                          Clock clock)
{
    std::lock_guard<std::mutex> lock(mInstanceCreationMutex);
    if (auto live = mInstance.lock())
        return live;
    if (!clock)
        clock = [] { return std::chrono::steady_clock::now(); };
    auto created = std::make_shared<ReportHandlerMakeSharedEnabler>(std::move(service), std::move(clock));
    mInstance = created;
    return created;
}

ReportHandler::ReportHandler(std::shared_ptr<UsageReportService> service, Clock clock)
    : mAutoLoginManager(std::move(service)), mClock(std::move(clock)), mQueue(1024)
{
    try
    {
        mDbStorage =
            DbStorage::getInstance(mAutoLoginManager->getDatabasePath(), mAutoLoginManager->getDatabaseKey());
    }
    catch (const std::exception& error)
    {
        // The application starts all the same; without a database the reports are drained and dropped.
        logWarning(std::string(storageOffText) + error.what());
    }
    // The periods count from construction, so the first upload waits a full uploadPeriod after the
    // start.
    mLastLocalDbUpdate = mLastUpload = mLastUploadCheck = mClock();

    std::mt19937 generator(std::random_device{}());
    mNextPluginInstanceId = std::uniform_int_distribution<uint32_t>(100, 999999)(generator);

    // The threads start last, because their functions use the clock, the database pointer and the
    // time stamps set above.
    mInsertThread = std::thread([this] { threadFuncInsertLocalDb(); });
    mUploadThread = std::thread([this] { threadFuncUploadToQO(); });
}

ReportHandler::~ReportHandler()
{
    {
        std::unique_lock<std::mutex> lock(mStopMutex);
        // Set while holding mStopMutex: a thread that has just tested mStop but does not wait yet
        // would otherwise miss the notification and sleep out its pause.
        mStop.exchange(true);
        mStopCondition.notify_all();
        // The threads finish their work (the open rows are written) unless the disk, another process or
        // the network holds them past the bound: then the database and the requests are told to give up.
        if (!mStopCondition.wait_for(lock, std::chrono::milliseconds(shutdownBoundMs),
                                     [this] { return mRunningThreads == 0; }))
        {
            // Released before the joins below, since both threads need mStopMutex in threadEnded
            // to finish.
            lock.unlock();
            logWarning(std::string("Usage reports: the shutdown bound passed; unsaved reports are dropped"));
            if (mDbStorage != nullptr)
                mDbStorage->requestStop();
            mAutoLoginManager->cancelRequests();
        }
    }
    if (mInsertThread.joinable())
        mInsertThread.join();
    if (mUploadThread.joinable())
        mUploadThread.join();
}

// Waits 100 ms, or less when the shutdown wakes it, so an idle thread reacts to mStop at once.
void ReportHandler::pause()
{
    std::unique_lock<std::mutex> lock(mStopMutex);
    mStopCondition.wait_for(lock, std::chrono::milliseconds(100), [this] { return mStop.load(); });
}

namespace
{
/** Copies the text, cut at a character boundary when it does not fit, and ends it with a zero byte. */
template <size_t capacity>
void copyText(const std::string& text, char (&into)[capacity])
{
    // One byte stays free for the zero. With capacity 8 and a 9-byte text whose two-byte character
    // lies at offsets 6 and 7, length starts at 7, text[7] is a UTF-8 continuation byte, so length
    // drops to 6 and the whole character is left out.
    size_t length = std::min(text.size(), capacity - 1);
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xc0) == 0x80)
        --length;
    std::memcpy(into, text.data(), length);
    into[length] = 0;
}
} // namespace

// Copies the texts into fixed arrays, so that a queued entry owns no heap memory and can be made
// on the audio thread.
ReportHandler::QueuedReport ReportHandler::toQueued(const PluginProcReport& report) noexcept
{
    QueuedReport queued;
    copyText(report.mUserEmail, queued.mUserEmail);
    copyText(report.mPackName, queued.mPackName);
    queued.mSamplerate = report.mSamplerate;
    queued.mNumSamples = report.mNumSamples;
    queued.mPluginInstanceId = report.mPluginInstanceId;
    queued.mTstamp = report.mTstamp;
    return queued;
}

void ReportHandler::handlePluginProcReport(const PluginProcReport& report)
{
    // Without a token the queue makes the calling thread's own producer at its first call (an allocation);
    // after that, try_enqueue takes room from the blocks allocated with the queue and never allocates more.
    // When they are all in use (the insert thread has fallen far behind) the report is dropped.
    if (!mQueue.try_enqueue(toQueued(report)))
        dropped();
}

// Owns a queue token made in advance, which spares the audio thread the allocation of a first call
// without one. The token belongs to the handler's queue, hence the producer must be destroyed
// before the handler.
class ReportHandler::TokenProducer : public IPluginProcReportHandler::Producer
{
public:
    explicit TokenProducer(ReportHandler& handler) : mHandler(handler), mToken(handler.mQueue) {}

    void handlePluginProcReport(const PluginProcReport& report) override
    {
        // The token's producer takes its blocks from those allocated with the queue and never allocates.
        if (!mHandler.mQueue.try_enqueue(mToken, toQueued(report)))
            mHandler.dropped();
    }

private:
    ReportHandler& mHandler;
    moodycamel::ProducerToken mToken;
};

std::unique_ptr<IPluginProcReportHandler::Producer> ReportHandler::makeProducer()
{
    return std::make_unique<TokenProducer>(*this);
}

uint32_t ReportHandler::getAnotherPluginInstanceId()
{
    return mNextPluginInstanceId++;
}

// Each thread calls this as its last action; the destructor's timed wait ends when the count
// reaches 0.
void ReportHandler::threadEnded()
{
    const std::lock_guard<std::mutex> lock(mStopMutex);
    --mRunningThreads;
    mStopCondition.notify_all();
}

void ReportHandler::turnStorageOff(const std::string& reason)
{
    // The exchange lets only the first failure write the warning; later calls find the flag
    // already set.
    if (!mStorageOff.exchange(true))
        logWarning(std::string(storageOffText) + reason);
}

// Runs a database step and tells whether it succeeded. Transient database errors are retried up to
// maxStepAttempts runs in total; another error, or the last failed attempt, turns the storage off,
// after which further steps return false without running. A step can run more than once, so it
// must be written to be repeatable.
bool ReportHandler::runStep(const std::function<void()>& step, int pauseMs, const std::string& label)
{
    if (mDbStorage == nullptr || mStorageOff.load())
        return false;
    for (int attempt = 1;; ++attempt)
    {
        try
        {
            step();
            return true;
        }
        catch (const DbError& error)
        {
            if (!error.isTransient() || attempt >= maxStepAttempts || mDbStorage->isStopRequested())
            {
                turnStorageOff(error.describeCause() + " (" + label + ": " + error.what() + ")");
                return false;
            }
        }
        catch (const std::exception& error)
        {
            turnStorageOff(label + ": " + error.what());
            return false;
        }
        // Once mStop is set this wait returns immediately, so the remaining attempts during
        // shutdown follow without a pause.
        std::unique_lock<std::mutex> lock(mStopMutex);
        mStopCondition.wait_for(lock, std::chrono::milliseconds(pauseMs), [this] { return mStop.load(); });
    }
}

void ReportHandler::threadFuncInsertLocalDb()
{
    // No error leaves the thread: a report whose processing fails is dropped and the next one follows.
    const auto processOne = [this]
    {
        // The result tells whether an entry was taken, not whether it was stored: true after an
        // exception makes the loops go on with the next report, whereas false means an empty
        // queue.
        try
        {
            return tryProcessSingleEntry(mClock());
        }
        catch (const std::exception& error)
        {
            logWarning(std::string("Usage report: ") + error.what());
            return true;
        }
    };
    while (!mStop.load())
    {
        if (!processOne())
            pause();
    }
    // Reports queued before the stop are still processed here, and only then are the open rows
    // closed, so that their totals include them.
    while (processOne())
    {
    }
    for (auto& [instanceId, row] : mOpenReports)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (row.mEntryState == LocalDbReport::open)
            closeRow(row, "threadFuncInsertLocal-update");
    }
    threadEnded();
}

// Ends a row in one of three ways: removed when too short, folded into an earlier row when it has
// no account, or stored as finished. The caller holds mMutex.
void ReportHandler::closeRow(LocalDbReport& row, const std::string& label)
{
    // Changes only the copy in memory. The stored row is still open, so the search for an earlier
    // finished row below cannot find this row itself.
    row.mEntryState = LocalDbReport::finished;
    runStep(
        [&]
        {
            if (row.mTotalUsec <= minKeptUsec)
            {
                mDbStorage->removeReport(row.mPrimaryId);
                return;
            }
            if (row.mUserEmail.empty())
            {
                // Rows without an account are never uploaded: they are folded into one finished row
                // per pack and sample rate, so that the table stays bounded.
                if (auto earlier =
                        mDbStorage->findReport(LocalDbReport::finished, "", row.mPackName, row.mSamplerate))
                {
                    // The earlier row is read again in each attempt, so a retry starts from the
                    // stored totals and does not add these samples to an already increased copy.
                    earlier->mTotalNumSamples =
                        saturatingAdd(earlier->mTotalNumSamples, row.mTotalNumSamples);
                    earlier->mTotalUsec =
                        LocalDbReport::durationUsec(earlier->mTotalNumSamples, earlier->mSamplerate);
                    earlier->mInitialTstamp = std::min(earlier->mInitialTstamp, row.mInitialTstamp);
                    earlier->mLastCallTstamp = std::max(earlier->mLastCallTstamp, row.mLastCallTstamp);
                    // Update and removal belong together: between them the same samples are
                    // counted in both rows.
                    DbStorage::ExclusiveTransaction transaction(*mDbStorage, 100);
                    mDbStorage->updateReport(*earlier);
                    mDbStorage->removeReport(row.mPrimaryId);
                    return;
                }
            }
            mDbStorage->updateReport(row);
        },
        100, label);
}

bool ReportHandler::tryProcessSingleEntry(std::chrono::steady_clock::time_point now)
{
    QueuedReport queued;
    if (!mQueue.try_dequeue(queued))
        return false;
    const PluginProcReport report{queued.mUserEmail,  queued.mPackName,         queued.mSamplerate,
                                  queued.mNumSamples, queued.mPluginInstanceId, queued.mTstamp};

    std::lock_guard<std::mutex> lock(mMutex);
    // With the storage off the entry is dropped but still reported as taken, so the queue keeps
    // draining.
    if (!isStorageOn())
        return true;

    const auto openNew = [&](const std::string& label)
    {
        LocalDbReport row = LocalDbReport::buildFromProcReport(report);
        row.mEntryState = LocalDbReport::open;
        // The row enters the map only after a successful insert, because later updates and
        // removals address it by the primary id obtained here.
        if (runStep([&] { row.mPrimaryId = mDbStorage->insertReport(row); }, 100, label))
            mOpenReports[row.mPluginInstanceId] = row;
        // A new row can change which packs are the most recent, so the cached list is discarded.
        std::atomic_store(&mMostRecentCache, std::shared_ptr<MostRecentCacheItem>());
    };

    const auto open = mOpenReports.find(report.mPluginInstanceId);
    if (open == mOpenReports.end())
    {
        openNew("tryProcessSingleEntry-insert2");
    }
    else if (sameAggregate(open->second, report))
    {
        LocalDbReport& row = open->second;
        row.mTotalNumSamples += report.mNumSamples;
        // Computed from the total rather than summed per block, which would add up the truncation:
        // at 44100 Hz one sample gives 22 usec and two give 45, not 44.
        row.mTotalUsec = LocalDbReport::durationUsec(row.mTotalNumSamples, row.mSamplerate);
        row.mLastCallTstamp = report.mTstamp;
        // Between these periodic writes the newest totals exist only in mOpenReports, which saves
        // a database write for each block.
        if (now - mLastLocalDbUpdate >= localDbUpdatePeriod)
        {
            runStep([&] { mDbStorage->updateReport(row); }, 100, "tryProcessSingleEntry-update1");
            mLastLocalDbUpdate = mClock();
        }
    }
    else
    {
        // Copied first, because erasing the entry destroys the row that the iterator refers to.
        LocalDbReport old = open->second;
        mOpenReports.erase(open);
        closeRow(old, "tryProcessSingleEntry-update2");
        openNew("tryProcessSingleEntry-insert1");
    }

    // Searched again, since the branches above may have erased or inserted the entry. A row past
    // maxOpenUsec is stored as finished and leaves the map, so the instance's next report opens a
    // new one.
    const auto current = mOpenReports.find(report.mPluginInstanceId);
    if (current != mOpenReports.end() && current->second.mTotalUsec > maxOpenUsec)
    {
        LocalDbReport full = current->second;
        mOpenReports.erase(current);
        full.mEntryState = LocalDbReport::finished;
        runStep([&] { mDbStorage->updateReport(full); }, 100, "tryProcessSingleEntry-update3");
    }
    return true;
}

void ReportHandler::threadFuncUploadToQO()
{
    while (!mStop.load())
    {
        const std::string email = mAutoLoginManager->getSessionEmail();
        const auto now = mClock();
        if (now - mLastUpload < uploadPeriod || now - mLastUploadCheck < uploadCheckPeriod || email.empty() ||
            !isStorageOn())
        {
            pause();
            continue;
        }
        // Set before the attempt, so that a failed or too small upload is also not tried again
        // until uploadCheckPeriod has passed.
        mLastUploadCheck = now;
        try
        {
            uploadOnce();
        }
        catch (const std::exception& error)
        {
            logWarning(std::string("Usage report upload: ") + error.what());
        }
    }
    threadEnded();
}

void ReportHandler::uploadOnce()
{
    // The rows are read, then sent with no lock and no transaction held: another process (or this one's
    // insert thread) may use the database while the network is slow.
    std::vector<LocalDbReport> rows;
    std::string email;
    {
        std::unique_lock<std::mutex> lock(mMutex);
        // Read again under the lock, as the account may have changed since the thread's loop
        // looked; the count and the rows below then use the same address.
        email = mAutoLoginManager->getSessionEmail();
        int64_t count = 0;
        if (!runStep([&] { count = mDbStorage->countReports(LocalDbReport::finished, email); }, 1000,
                     "threadFuncUpload-count"))
            return;
        if (count < minUploadRows)
        {
            // Unlocked before pausing, otherwise the insert thread would be held up for the whole
            // pause.
            lock.unlock();
            pause();
            return;
        }
        if (!runStep([&] { rows = mDbStorage->getReports(LocalDbReport::finished, email, maxUploadRows); },
                     1000, "threadFuncUpload-read"))
            return;
    }

    mAutoLoginManager->renewSessionIfNeeded();
    std::vector<UsageReportService::UploadItem> batch;
    batch.reserve(rows.size());
    // The service takes a signed 32-bit duration, so longer ones are capped at 2147483647 usec,
    // about 35.8 minutes.
    for (const auto& row : rows)
        batch.push_back({row.mPackName, static_cast<int32_t>(std::min<uint32_t>(row.mTotalUsec, INT32_MAX)),
                         row.mInitialTstamp, row.mLastCallTstamp});

    // Set before sending, so a failed upload also waits a full uploadPeriod. Its rows stay
    // finished and are selected again later.
    mLastUpload = mClock();
    if (mStop.load() || !mAutoLoginManager->uploadUsageReports(batch))
        return;

    std::lock_guard<std::mutex> lock(mMutex);
    runStep(
        [&]
        {
            DbStorage::ExclusiveTransaction transaction(*mDbStorage, 100);
            for (auto row : rows)
            {
                // Removing earlier uploaded rows of the same pack and account before marking this
                // one keeps a single such row. With three rows of one pack, the second pass
                // removes the first row, the third pass removes the second, and the third row
                // remains.
                mDbStorage->removeReports(LocalDbReport::uploaded, row.mPackName, row.mUserEmail);
                row.mEntryState = LocalDbReport::uploaded;
                mDbStorage->updateReport(row);
            }
        },
        100, "threadFuncUpload-mark");
}

std::vector<std::string> ReportHandler::getMostRecentlyUsedPackNames(int limit)
{
    // The cached item is replaced as a whole through atomic shared_ptr operations, so a hit needs
    // neither mMutex nor the database, and a reader keeps its item alive even if the insert thread
    // clears the cache meanwhile.
    if (const auto cached = std::atomic_load(&mMostRecentCache); cached != nullptr && cached->mLimit == limit)
        return cached->mPackNames;
    if (limit == 0)
        return {};
    const std::string email = mAutoLoginManager->getSessionEmail();
    if (email.empty() || !isStorageOn())
        return {};
    const int effectiveLimit = limit < 0 ? 100 : limit;

    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<std::string> names;
    // A failed query returns an empty list without caching it, so the failure is not served as an
    // answer later.
    if (!runStep([&] { names = mDbStorage->getMostRecentlyUsedPackNames(email, effectiveLimit); }, 100,
                 "getMostRecentlyUsedPackNames-get"))
        return {};
    std::atomic_store(&mMostRecentCache,
                      std::make_shared<MostRecentCacheItem>(MostRecentCacheItem{effectiveLimit, names}));
    return names;
}
