/*
 * Feeds blocks, finished rows and simulated time to a real ReportHandler and checks the database
 * rows and upload batches that come out. The handler writes to a database in a temporary folder
 * and uploads to a scripted service, while its clock is a counter that the tests move by hand.
 * Blocks are stored asynchronously, so a test either polls with waitFor until the effect shows, or
 * stops the handler and reads the rows through the storage pointer it kept. The last test leaves
 * the fixture and runs capture, upload and pack queries on several threads at once.
 */
#include "integrations/quenlo/usage_reporting/ReportHandler.h"

#include "ScriptedUsageService.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace
{
using PyravinTest::ScriptedService;

// Takes the fields in a different order from PluginProcReport. Samples and rate are both uint32_t,
// so swapping them compiles and only shows as a wrong duration: block(7, 512, 44100) is 512
// samples at 44,100 Hz.
PluginProcReport block(uint32_t instance, uint32_t samples, uint32_t rate, std::string pack = "JCM800",
                       std::string email = "me@x.org", int64_t tstamp = 1000)
{
    return PluginProcReport{std::move(email), std::move(pack), rate, samples, instance, tstamp};
}

struct HandlerFixture : testing::Test
{
    // Members are initialized in this order and destroyed in reverse, so the folder exists before
    // the service and handler use it and goes away only after they are released.
    PyravinTest::TempFolder folder;
    std::shared_ptr<ScriptedService> service = std::make_shared<ScriptedService>(folder.file(".dbqo"));
    std::shared_ptr<std::atomic<int64_t>> seconds = std::make_shared<std::atomic<int64_t>>(1000000);
    // The lambda holds its own shared_ptr to the counter, so the clock stays valid for as long as
    // the handler keeps the function. The counter is atomic because the handler may read it from
    // another thread.
    std::shared_ptr<ReportHandler> handler = ReportHandler::getInstance(
        service,
        [s = seconds] { return std::chrono::steady_clock::time_point(std::chrono::seconds(s->load())); });
    // A separate reference, so rows can still be read after the handler is released.
    std::shared_ptr<DbStorage> storage = handler->getStorage();

    /** Stops the handler (draining its queue and closing its rows) and returns the table. */
    std::vector<LocalDbReport> stopAndReadRows()
    {
        handler.reset();
        return storage->getAllReports();
    }

    // Inserts rows directly, bypassing capture. The index is appended to the pack name, so rows of
    // one call have different packs and are not thinned out by the rule that keeps only a pack's
    // latest uploaded row.
    void addFinishedRows(int count, const std::string& email, const std::string& pack = "P")
    {
        for (int i = 0; i < count; ++i)
        {
            LocalDbReport row;
            row.mUserEmail = email;
            row.mPackName = pack + std::to_string(i);
            row.mTotalUsec = 2000000;
            row.mSamplerate = 48000;
            row.mEntryState = LocalDbReport::finished;
            storage->insertReport(row);
        }
    }

    // Moves simulated time only. The handler still needs real time to notice, so callers follow
    // this with waitFor, or with a short sleep when they expect nothing to happen.
    void advance(std::chrono::seconds by) { seconds->fetch_add(by.count()); }
};
} // namespace

TEST_F(HandlerFixture, BlocksAreFoldedIntoOneRowPerInstance)
{
    handler->handlePluginProcReport(block(7, 512, 44100, "JCM800", "me@x.org", 500));
    ASSERT_TRUE(PyravinTest::waitFor([&] { return storage->getAllReports().size() == 1; }));
    auto first = storage->getAllReports()[0];
    EXPECT_EQ(first.mEntryState, LocalDbReport::open);
    // 512 samples at 44,100 Hz last 11,609.98 us, and the fraction is cut off.
    EXPECT_EQ(first.mTotalUsec, 11609u);
    EXPECT_EQ(first.mInitialTstamp, 500);
    EXPECT_EQ(first.mLastCallTstamp, 500);

    for (int i = 1; i <= 86; ++i)
        handler->handlePluginProcReport(block(7, 512, 44100, "JCM800", "me@x.org", 500 + i));
    const auto rows = stopAndReadRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].mTotalNumSamples, 44544u);
    // The duration comes from the sample total: 87 * 512 = 44,544 samples give 1,010,068 us.
    // Adding up 87 truncated blocks of 11,609 us would give only 1,009,983.
    EXPECT_EQ(rows[0].mTotalUsec, 1010068u);
    EXPECT_EQ(rows[0].mLastCallTstamp, 586);
    EXPECT_EQ(rows[0].mEntryState, LocalDbReport::finished) << "closed at stop";
}

TEST_F(HandlerFixture, AChangeClosesTheRowWhichStaysOnlyWhenLongerThanASecond)
{
    struct Case
    {
        PluginProcReport first;
        PluginProcReport change;
        bool oldRowKept;
    };
    // A row of exactly one second is kept. Each change block has 10 samples, at most about 227 us,
    // so its own row is too short to survive the stop.
    const Case cases[] = {
        {block(1, 1000000, 1000000), block(1, 10, 1000000, "Other"), true},       // exactly 1,000,000 us
        {block(2, 999999, 1000000), block(2, 10, 1000000, "Other"), false},       // 999,999 us
        {block(3, 96000, 48000), block(3, 10, 44100), true},                      // sample rate change
        {block(4, 96000, 48000), block(4, 10, 48000, "JCM800", "other@x"), true}, // account change
        {block(5, 96000, 0), block(5, 10, 48000), false},                         // rate 0: duration 0
    };
    for (const Case& c : cases)
    {
        handler->handlePluginProcReport(c.first);
        handler->handlePluginProcReport(c.change);
    }
    const auto rows = stopAndReadRows();
    for (const Case& c : cases)
    {
        SCOPED_TRACE("instance " + std::to_string(c.first.mPluginInstanceId));
        int oldRows = 0;
        int newRows = 0;
        for (const auto& row : rows)
        {
            if (row.mPluginInstanceId != c.first.mPluginInstanceId)
                continue;
            // The sample count tells the rows apart: the first blocks have 96,000 or more, the
            // changes 10.
            if (row.mTotalNumSamples == c.first.mNumSamples)
                ++oldRows;
            else
                ++newRows;
        }
        EXPECT_EQ(oldRows, c.oldRowKept ? 1 : 0);
        EXPECT_EQ(newRows, 0) << "the 10-sample rows are deleted at stop";
    }
}

TEST_F(HandlerFixture, ARowPastTheOpenLimitIsClosedAndTheNextBlockOpensAnother)
{
    // 1,500,000,000 us exactly at a rate of 1,000,000 Hz stays open; one more sample closes it.
    handler->handlePluginProcReport(block(9, 1500000000u, 1000000));
    // The limit is checked with this sample included, so it still counts in the old row, which
    // closes at 1,500,000,001 us. The next block lasts 2 s, long enough for its row to survive the
    // stop.
    handler->handlePluginProcReport(block(9, 1, 1000000));
    handler->handlePluginProcReport(block(9, 2000000, 1000000));
    const auto rows = stopAndReadRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].mTotalUsec, 1500000001u);
    EXPECT_EQ(rows[0].mEntryState, LocalDbReport::finished);
    EXPECT_EQ(rows[1].mTotalNumSamples, 2000000u);
}

TEST_F(HandlerFixture, RowsWithoutAnAccountAreAggregatedPerPackAndRate)
{
    // The rate alternates with each block on one instance, which would otherwise leave ten rows of
    // about 2 s each. With an empty email they end up as one row per rate, the 48,000 Hz one
    // holding 5 * 2 s = 10,000,000 us.
    for (int i = 0; i < 5; ++i)
    {
        handler->handlePluginProcReport(block(11, 96000, 48000, "JCM800", ""));
        handler->handlePluginProcReport(block(11, 96000, 44100, "JCM800", ""));
    }
    const auto rows = stopAndReadRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].mTotalNumSamples, 5u * 96000u);
    EXPECT_EQ(rows[0].mTotalUsec, 10000000u);
    EXPECT_EQ(rows[1].mSamplerate, 44100u);
}

TEST_F(HandlerFixture, InstanceIdsAreConsecutiveFromARandomStartAndTheHandlerIsShared)
{
    const uint32_t first = handler->getAnotherPluginInstanceId();
    EXPECT_GE(first, 100u);
    EXPECT_LE(first, 999999u);
    EXPECT_EQ(handler->getAnotherPluginInstanceId(), first + 1);
    // While a handler exists, getInstance returns it and the null service passed here does not
    // replace the one in use.
    EXPECT_EQ(ReportHandler::getInstance(nullptr), handler);
}

TEST_F(HandlerFixture, UploadsBatchesOfFiftyAtMostEvery360Seconds)
{
    addFinishedRows(120, "me@x.org");
    addFinishedRows(30, "other@x.org");
    service->setEmail("me@x.org");

    advance(std::chrono::seconds(359));
    // An absence cannot be polled for, so the handler gets a fixed stretch of real time in which
    // it could have uploaded.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(service->batches().empty()) << "nothing within the first 360 s";

    // 120 rows of the current account split into 50 + 50 + 20. A fourth interval sends nothing,
    // since the 30 rows left belong to another account.
    const size_t expected[] = {50, 50, 20};
    for (size_t i = 0; i < 3; ++i)
    {
        advance(std::chrono::seconds(361));
        ASSERT_TRUE(PyravinTest::waitFor([&] { return service->batches().size() == i + 1; }))
            << "batch " << i;
        EXPECT_EQ(service->batches()[i].size(), expected[i]);
    }
    advance(std::chrono::seconds(361));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(service->batches().size(), 3u);
    EXPECT_TRUE(PyravinTest::waitFor(
        [&] { return storage->countReports(LocalDbReport::uploaded, "me@x.org") == 120; }));
    EXPECT_EQ(storage->countReports(LocalDbReport::finished, "other@x.org"), 30) << "never sent";
}

TEST_F(HandlerFixture, NineRowsWaitAndAFailedUploadChangesNothing)
{
    addFinishedRows(9, "me@x.org");
    service->setEmail("me@x.org");
    advance(std::chrono::seconds(400));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(service->batches().empty());

    addFinishedRows(1, "me@x.org", "Tenth");
    service->setAccept(false);
    // Only 16 s after the check that found nine rows, the tenth triggers an upload: too few rows
    // does not start a new 360 s wait. The refusal is set before the clock moves, so this attempt
    // is sure to fail.
    advance(std::chrono::seconds(16));
    ASSERT_TRUE(PyravinTest::waitFor([&] { return service->batches().size() == 1; }));
    EXPECT_EQ(service->batches()[0].size(), 10u);
    EXPECT_GE(service->mRenewals.load(), 1);
    EXPECT_EQ(storage->countReports(LocalDbReport::finished, "me@x.org"), 10);

    service->setAccept(true);
    advance(std::chrono::seconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(service->batches().size(), 1u) << "the next attempt waits 360 s after the failed one";
    // 100 + 300 = 400 s after the failed attempt, which is past the 360 s wait.
    advance(std::chrono::seconds(300));
    ASSERT_TRUE(PyravinTest::waitFor([&] { return service->batches().size() == 2; }));
    EXPECT_TRUE(PyravinTest::waitFor(
        [&] { return storage->countReports(LocalDbReport::uploaded, "me@x.org") == 10; }));
}

TEST_F(HandlerFixture, OnlyTheLatestUploadedRowOfAPackRemains)
{
    addFinishedRows(10, "me@x.org", "Same");
    // Renames the rows Same0 to Same9 to a single pack. The clock has not moved yet, so no upload
    // can take them under their old names.
    for (auto row : storage->getAllReports())
    {
        row.mPackName = "Same";
        storage->updateReport(row);
    }
    service->setEmail("me@x.org");
    advance(std::chrono::seconds(361));
    ASSERT_TRUE(PyravinTest::waitFor([&] { return service->batches().size() == 1; }));
    ASSERT_TRUE(PyravinTest::waitFor(
        [&] { return storage->countReports(LocalDbReport::finished, "me@x.org") == 0; }));
    const auto rows = storage->getAllReports();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].mEntryState, LocalDbReport::uploaded);
}

TEST_F(HandlerFixture, MostRecentPacksAreCachedUntilANewRowOpens)
{
    service->setEmail("me@x.org");
    handler->handlePluginProcReport(block(1, 512, 48000, "X", "me@x.org", 300));
    handler->handlePluginProcReport(block(2, 512, 48000, "Y", "me@x.org", 200));
    ASSERT_TRUE(PyravinTest::waitFor([&] { return storage->getAllReports().size() == 2; }));

    EXPECT_TRUE(handler->getMostRecentlyUsedPackNames(0).empty());
    EXPECT_EQ(handler->getMostRecentlyUsedPackNames(-1), (std::vector<std::string>{"X", "Y"}));
    // Without an account a fresh query finds no packs, so a list that still comes back must be
    // from the cache.
    service->setEmail("");
    EXPECT_EQ(handler->getMostRecentlyUsedPackNames(100), (std::vector<std::string>{"X", "Y"}))
        << "cached under 100";
    EXPECT_TRUE(handler->getMostRecentlyUsedPackNames(-1).empty()) << "a negative limit queries again";

    service->setEmail("me@x.org");
    EXPECT_EQ(handler->getMostRecentlyUsedPackNames(1), (std::vector<std::string>{"X"}));
    handler->handlePluginProcReport(block(3, 512, 48000, "Z", "me@x.org", 900));
    ASSERT_TRUE(PyravinTest::waitFor([&] { return storage->getAllReports().size() == 3; }));
    // Polled rather than checked once, because the new row can be visible in the database before
    // the cached list for limit 1 is dropped.
    ASSERT_TRUE(
        PyravinTest::waitFor([&] { return handler->getMostRecentlyUsedPackNames(1).front() == "Z"; }));
}

TEST(ReportHandlerThreadSafety, AudioThreadsCaptureWhileRowsAreInsertedAndUploaded)
{
    PyravinTest::TempFolder folder;
    auto service = std::make_shared<ScriptedService>(folder.file(".dbqo"));
    service->setEmail("me@x.org");
    auto seconds = std::make_shared<std::atomic<int64_t>>(0);
    auto handler = ReportHandler::getInstance(
        service,
        [seconds] { return std::chrono::steady_clock::time_point(std::chrono::seconds(seconds->load())); });
    auto storage = handler->getStorage();
    // Twenty finished rows exceed the minimum of ten, so uploads have work while the audio threads
    // are still capturing.
    for (int i = 0; i < 20; ++i)
    {
        LocalDbReport row;
        row.mUserEmail = "me@x.org";
        row.mPackName = "old" + std::to_string(i);
        row.mEntryState = LocalDbReport::finished;
        storage->insertReport(row);
    }

    constexpr int blocksPerThread = 2000;
    std::vector<std::thread> audioThreads;
    for (uint32_t t = 0; t < 3; ++t)
        audioThreads.emplace_back(
            [&handler, t, instance = handler->getAnotherPluginInstanceId()]
            {
                for (int i = 0; i < blocksPerThread; ++i)
                    handler->handlePluginProcReport(
                        block(instance, 48000, 48000,
                              (i < blocksPerThread / 2 ? "A" : "B") + std::to_string(t), "me@x.org", i));
            });
    std::thread clockMover(
        [seconds]
        {
            for (int i = 0; i < 40; ++i)
            {
                seconds->fetch_add(100);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    std::thread reader(
        [&handler]
        {
            for (int i = 0; i < 20; ++i)
                handler->getMostRecentlyUsedPackNames(5);
        });
    for (auto& thread : audioThreads)
        thread.join();
    clockMover.join();
    reader.join();
    ASSERT_TRUE(PyravinTest::waitFor([&] { return !service->batches().empty(); }));

    // Read after the audio threads have ended, when the count can no longer grow, and before the
    // handler is released.
    const uint64_t dropped = handler->getDroppedReportCount();
    handler.reset();
    uint64_t seconds48k = 0;
    for (const auto& row : storage->getAllReports())
        if (row.mPackName[0] == 'A' || row.mPackName[0] == 'B')
            seconds48k += row.mTotalNumSamples / 48000;
    EXPECT_EQ(seconds48k + dropped, 3u * blocksPerThread)
        << "every block is counted once or reported dropped";
    // Without this check, a handler that dropped all 6,000 blocks would also satisfy the sum
    // above.
    EXPECT_LT(dropped, 3u * blocksPerThread);
}
