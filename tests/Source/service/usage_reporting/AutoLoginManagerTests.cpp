/*
 * Runs the login manager against a local HTTP server and checks when it sends a login, what it
 * caches and when it drops a session. The fixture joins a temporary folder, the server, an account
 * provider and a plug-in interface; a test then changes the account, the routes or the session's
 * expiry and looks at the requests the server has logged. The sessions are static members of
 * QuenloClient and outlive a manager, so they are invalidated around each test. A manager ends
 * with its last shared pointer, which is why inner blocks mark where one ends and the next has to
 * read the session file.
 */
#include "integrations/quenlo/usage_reporting/AutoLoginManager.h"
#include "integrations/quenlo/usage_reporting/SessionFile.h"

#include "LocalHttpServer.h"
#include "QuenloTestDoubles.h"
#include "QuenloTestTokens.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace
{
using nlohmann::json;

// The members are built in the order they are declared, and later ones use earlier ones: the
// server needs the folder, the bridge needs the server's address, the folder and the provider.
// They are destroyed in reverse, so the bridge goes before the things it was given. Keep this
// order when adding members.
struct SessionManagerFixture : testing::Test
{
    PyravinTest::TempFolder folder;
    PyravinTest::LocalHttpServer server{folder.path()};
    PyravinTest::TestAccountProvider provider;
    PyravinTest::TestPluginInterface bridge{server.baseUrl(), folder.path(), provider};
    juce::File sessionFile = juce::File(folder.file(".qo"));
    // The user id the tests expect, "user-7", can only come from this token, because the login
    // answer's body holds just a name and a flag.
    juce::String sessionToken = PyravinTest::makeJwtFor("user-7", 3600);

    void SetUp() override
    {
        // Creates JUCE's message manager on the test's thread before a manager exists, as
        // broadcast actions travel through its message queue.
        juce::MessageManager::getInstance();
        QuenloClient::sSessionAnon.invalidate();
        QuenloClient::sSessionUser.invalidate();
        // The default answer is a successful login of a named user; tests that need a refusal, a
        // delay or an answer without a name set their own routes.
        answerLogins(sessionToken, "Player", false);
    }
    void TearDown() override
    {
        // Messages still in the queue are handled while the fixture's members exist, so none is
        // left over for the next test.
        PyravinTest::ActionRecorder::deliverPending();
        QuenloClient::sSessionAnon.invalidate();
        QuenloClient::sSessionUser.invalidate();
    }

    // The session token goes back in the Authorization header of the answer, while the user name
    // and the anonymous flag are in its JSON body. A delay above 0 keeps a login under way long
    // enough for a test to act during it.
    void answerLogins(const juce::String& token, const std::string& userName, bool anon, int delayMs = 0)
    {
        server.setRoutes({{"/v1/login_v2",
                           {json{{"status", 201},
                                 {"delay_ms", delayMs},
                                 {"headers", {{"Authorization", "Bearer " + token.toStdString()}}},
                                 {"body", json{{"username", userName}, {"anon", anon}}.dump()}}}}});
    }

    // Counts over the whole life of the server, also across changes of the routes, so a test that
    // starts from an existing login compares with a count taken earlier. Filtering by path keeps
    // usage queries out of the number.
    size_t logins() const
    {
        size_t count = 0;
        for (const auto& request : server.requests())
            count += request["path"] == "/v1/login_v2" ? 1 : 0;
        return count;
    }
};
} // namespace

TEST_F(SessionManagerFixture, WithoutAnAccountNoLoginIsSentAndACachedSessionIsCleared)
{
    // The cached text has five fields parted by bars: session token, account e-mail, plug-in
    // version, user name and anonymous flag.
    ASSERT_TRUE(SessionFile::write(sessionFile, sessionToken + "|me@x.org|1.2.2|Player|false"));
    PyravinTest::ActionRecorder recorder;
    {
        auto manager = AutoLoginManager::getInstance(bridge);
        manager->addActionListener(&recorder);
        // Checked before updateSessionIfNeeded is called: getting the manager is enough to drop
        // the file when the provider has no account.
        EXPECT_FALSE(sessionFile.exists()) << "the cached session of a signed-out account is deleted";
        manager->updateSessionIfNeeded(false);
        PyravinTest::ActionRecorder::deliverPending();
        manager->removeActionListener(&recorder);
    }
    EXPECT_EQ(logins(), 0u);
    EXPECT_TRUE(AutoLoginManager::getUserEmail().empty());
}

TEST_F(SessionManagerFixture, ALoginIsCachedAndAReturningAccountSendsNone)
{
    // Two tokens are in play: this one identifies the account and is sent with the login, whereas
    // sessionToken is what the server gives back.
    provider.setAccount("me@x.org", PyravinTest::makeJwtFor("acct", 3600));
    {
        PyravinTest::ActionRecorder recorder;
        auto manager = AutoLoginManager::getInstance(bridge);
        manager->addActionListener(&recorder);
        manager->updateSessionIfNeeded(false);
        PyravinTest::ActionRecorder::deliverPending();
        manager->removeActionListener(&recorder);
        // Getting the manager already logs in. The update that follows finds a complete session
        // and adds no request, so the count stays at 1.
        EXPECT_EQ(logins(), 1u);
        EXPECT_EQ(AutoLoginManager::getUserId(), "user-7");
        EXPECT_EQ(AutoLoginManager::getUserEmail(), "me@x.org");
        EXPECT_EQ(QuenloClient::sSessionUser.mUserName, "Player");
        EXPECT_EQ(server.requests()[0]["headers"]["authorization"],
                  "Bearer " + provider.getAccessToken().toStdString());
        EXPECT_EQ(AutoLoginManager::getInstance(bridge), manager);
        // The second getInstance call returned the live manager, so the provider still has a
        // single listener.
        EXPECT_EQ(provider.listenerCount(), 1u);
    }
    // The last pointer went with the block, and the manager has to take itself off the provider,
    // which outlives it.
    EXPECT_EQ(provider.listenerCount(), 0u);

    struct stat info = {};
    ASSERT_EQ(::stat(sessionFile.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
    // the owner alone. The key file below is held to the same rule.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(SessionFile::getKeyFile(sessionFile).getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    juce::MemoryBlock bytes;
    sessionFile.loadFileAsData(bytes);
    EXPECT_FALSE(bytes.toString().contains("me@x.org"));

    // With the static sessions emptied and the first manager gone, whatever the next manager knows
    // must have been read from the file, as after a restart of the program.
    QuenloClient::sSessionAnon.invalidate();
    QuenloClient::sSessionUser.invalidate();
    {
        auto manager = AutoLoginManager::getInstance(bridge);
        EXPECT_EQ(logins(), 1u) << "the session comes from the file";
        EXPECT_EQ(AutoLoginManager::getUserId(), "user-7");
        EXPECT_EQ(QuenloClient::sSessionUser.mUserName, "Player");
    }

    QuenloClient::sSessionAnon.invalidate();
    provider.setAccount("Me@x.org", provider.getAccessToken());
    bridge.mVersion = "1.2.3";
    {
        auto manager = AutoLoginManager::getInstance(bridge);
        EXPECT_EQ(logins(), 2u) << "another account (letter case counts) or version logs in";
    }
}

TEST_F(SessionManagerFixture, FailedLoginsAndRenewalsLeaveNoSessionAndNoFile)
{
    provider.setAccount("me@x.org", PyravinTest::makeJwtFor("acct", 3600));
    // The login made here succeeds and writes the file, so its absence further down is the work of
    // the refused login.
    auto manager = AutoLoginManager::getInstance(bridge);
    ASSERT_TRUE(sessionFile.exists());

    server.setRoutes({{"/v1/login_v2", {json{{"status", 401}, {"body", "{}"}}}}});
    // A complete session would make the update return without a request, and the 401 would never
    // be seen.
    QuenloClient::sSessionAnon.invalidate();
    PyravinTest::ActionRecorder recorder;
    manager->addActionListener(&recorder);
    manager->updateSessionIfNeeded(false);
    // Actions are queued, not delivered at once: without this step before the listener is removed,
    // the recorder would have no message to compare.
    PyravinTest::ActionRecorder::deliverPending();
    manager->removeActionListener(&recorder);
    EXPECT_FALSE(sessionFile.exists());
    EXPECT_FALSE(QuenloClient::sSessionAnon.isComplete());
    EXPECT_EQ(recorder.mMessages, juce::StringArray("USER_ID_CHANGED")) << "sent also after a failed login";

    // Logins succeed again from here, so a session that is still missing below is due to the
    // renewal and not to the server.
    answerLogins(sessionToken, "Player", false);
    // 5 * 60 = 300 seconds is the edge of the renewal range. No renewed token has been set yet, so
    // the provider counts the attempt and the manager gives up without a session.
    provider.setAccount("me@x.org", PyravinTest::makeJwtFor("acct", 5 * 60));
    manager->updateSessionIfNeeded(false);
    EXPECT_EQ(provider.mRenewals.load(), 1) << "a token expiring within 5 minutes is renewed first";
    EXPECT_FALSE(QuenloClient::sSessionAnon.isComplete()) << "the renewal was refused";

    // The same update now gets a token valid for 3600 seconds, and the last request must carry
    // this one instead of the token about to expire.
    const juce::String renewed = PyravinTest::makeJwtFor("acct", 3600);
    provider.setRenewedToken(renewed);
    manager->updateSessionIfNeeded(false);
    EXPECT_TRUE(QuenloClient::sSessionAnon.isComplete());
    EXPECT_EQ(server.requests().back()["headers"]["authorization"], "Bearer " + renewed.toStdString());
}

TEST_F(SessionManagerFixture, ConcurrentCallersCauseOneLogin)
{
    provider.setAccount("me@x.org", PyravinTest::makeJwtFor("acct", 3600));
    auto manager = AutoLoginManager::getInstance(bridge);
    // Taken after the manager's own first login, so that only the logins caused by the two threads
    // are counted.
    const size_t before = logins();
    // An expired session: both callers find a login due; the second waits for the first.
    {
        // The expiry is shared with the threads that log in, so it is changed under the session's
        // own lock.
        const juce::ScopedLock lock(QuenloClient::sSessionAnon.mLock);
        QuenloClient::sSessionAnon.mExpiresAtMs = juce::Time::currentTimeMillis() - 1000;
    }
    // The answer is held for 300 ms so that the second thread arrives while the first is still
    // logging in. Once it gets its turn it finds a fresh session and sends nothing.
    answerLogins(sessionToken, "Player", false, 300);
    std::thread first([&] { manager->updateSessionIfNeeded(false); });
    std::thread second([&] { manager->updateSessionIfNeeded(false); });
    first.join();
    second.join();
    EXPECT_EQ(logins() - before, 1u);
}

TEST_F(SessionManagerFixture, SignOutClearsBothSessionsAndSignInRerunsRequestedQueries)
{
    provider.setAccount("me@x.org", PyravinTest::makeJwtFor("acct", 3600));
    auto manager = AutoLoginManager::getInstance(bridge);
    ASSERT_TRUE(QuenloClient::sSessionUser.isComplete());

    provider.setAccount("", "");
    // Nothing waits after this call: the sign-out has to be handled in full before notify returns,
    // or the checks below would fail.
    provider.notify(QuenloAccountProvider::MessageType::SignedOut);
    EXPECT_FALSE(QuenloClient::sSessionUser.isComplete());
    EXPECT_FALSE(QuenloClient::sSessionAnon.isComplete());
    EXPECT_FALSE(sessionFile.exists());

    // The body names no user, so a login with this answer completes sSessionAnon and leaves
    // sSessionUser incomplete.
    server.setRoutes({{"/v1/login_v2",
                       {json{{"status", 201},
                             {"headers", {{"Authorization", "Bearer " + sessionToken.toStdString()}}},
                             {"body", "{}"}}}},
                      {"/v1/usage_reports/popular", {json{{"status", 200}, {"body", "[]"}}}}});
    // Asked for while signed out. The manager must remember the request, because the sign-in below
    // is expected to run the query again unasked.
    manager->requestPopularPacksCheck(true);
    ASSERT_TRUE(PyravinTest::waitFor(
        [&] { return server.requests().back()["path"] == "/v1/usage_reports/popular"; }));
    // The query counts as running until its answer has been handled: a rerun meanwhile would add nothing.
    ASSERT_TRUE(PyravinTest::waitFor([&] { return manager->mJobThread.getNumJobs() == 0; }));
    // Taken once the job pool is idle, so every request beyond this number was caused by the
    // sign-in.
    const auto before = server.requests().size();

    provider.setAccount("me@x.org", PyravinTest::makeJwtFor("acct", 3600));
    provider.notify(QuenloAccountProvider::MessageType::SignedIn);
    // The sign-in logs in before it returns; the rerun query's own login (the answer names no user) keeps
    // that session in place until its answer.
    EXPECT_TRUE(QuenloClient::sSessionAnon.isComplete());
    EXPECT_FALSE(QuenloClient::sSessionUser.isComplete()) << "an anonymous login fills only the session";
    // The first query left a request with the same path in the log; comparing the size as well
    // keeps that one from ending the wait.
    ASSERT_TRUE(PyravinTest::waitFor(
        [&]
        {
            return server.requests().size() > before &&
                   server.requests().back()["path"] == "/v1/usage_reports/popular";
        }))
        << "the requested popular-packs query ran again";
}

namespace
{
// Adds nothing to the fixture and only gives these tests a suite name of their own.
struct SessionManagerFaults : SessionManagerFixture
{
};
} // namespace

TEST_F(SessionManagerFaults, ALoginOfTheSameAccountKeepsItsSessionUntilTheAnswer)
{
    provider.setAccount("me@x.org", PyravinTest::makeJwtFor("acct", 3600));
    auto manager = AutoLoginManager::getInstance(bridge);
    ASSERT_TRUE(QuenloClient::sSessionAnon.isComplete());
    const size_t before = logins();
    {
        // Still valid, but within the 3 minutes before its end that call for a new login.
        const juce::ScopedLock lock(QuenloClient::sSessionAnon.mLock);
        QuenloClient::sSessionAnon.mExpiresAtMs = juce::Time::currentTimeMillis() + 60 * 1000;
    }
    // The one-second stall is the time in which this thread can look at the session between the
    // logged request and its answer.
    answerLogins(sessionToken, "Player", false, 1000);
    std::thread job([&] { manager->updateSessionIfNeeded(false); });
    // The server logs the request before its stalled answer: the login is under way.
    const bool sent = PyravinTest::waitFor([&] { return logins() > before; });
    const bool completeMeanwhile = QuenloClient::sSessionAnon.isComplete();
    const std::string userMeanwhile = AutoLoginManager::getUserId();
    job.join();
    // Asserted only after the join: a failing ASSERT leaves the function, and destroying a thread
    // that is still joinable ends the process.
    ASSERT_TRUE(sent);
    EXPECT_TRUE(completeMeanwhile) << "other threads find the session in place while its login runs";
    EXPECT_EQ(userMeanwhile, "user-7");
    EXPECT_TRUE(QuenloClient::sSessionAnon.isComplete());
    EXPECT_EQ(logins() - before, 1u);
}

TEST_F(SessionManagerFaults, ItsEndWaitsForTheRunningJobInsteadOfKillingItsThread)
{
    // A job pool that waits for a running job 5 s (twice: at the manager's end and at its own) and for its
    // thread 0.5 s kills the thread, which ends the process, when the job or the thread's end comes later, as
    // on a loaded machine: this job outlasts all three bounds.
    constexpr auto pastThePoolBounds = std::chrono::milliseconds(5000 + 5000 + 500 + 1000);
    provider.setAccount("me@x.org", PyravinTest::makeJwtFor("acct", 3600));
    // Written on the pool's thread and read here, hence atomic. Both flags stand outside the block
    // because the job refers to them until the manager has ended.
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    {
        auto manager = AutoLoginManager::getInstance(bridge);
        manager->mJobThread.addJob(
            [&]
            {
                started = true;
                // 5000 + 5000 + 500 + 1000 = 11,500 ms, which makes this test slow by design.
                std::this_thread::sleep_for(pastThePoolBounds);
                finished = true;
            });
        // The job must be running when the block ends; one still waiting in the queue would not
        // test the wait.
        ASSERT_TRUE(PyravinTest::waitFor([&] { return started.load(); }));
    }
    EXPECT_TRUE(finished.load()) << "the session manager ended only after its running job";
}

TEST_F(SessionManagerFixture, AnOldFormSessionFileIsReadOnceAndRewritten)
{
    const juce::MemoryBlock old =
        SessionFile::encryptOldForm(sessionFile, sessionToken + "|me@x.org|1.2.2|Player|False");
    // Stored as raw bytes, since SessionFile::write would not produce the old form.
    ASSERT_TRUE(sessionFile.replaceWithData(old.getData(), old.getSize()));
    provider.setAccount("me@x.org", PyravinTest::makeJwtFor("acct", 3600));
    {
        auto manager = AutoLoginManager::getInstance(bridge);
        // No login is sent, so the old form was accepted as a valid session for this account and
        // version.
        EXPECT_EQ(logins(), 0u);
        EXPECT_EQ(AutoLoginManager::getUserId(), "user-7");
        EXPECT_EQ(QuenloClient::sSessionUser.mUserName, "Player") << "\"False\" is not anonymous";
    }
    const auto reread = SessionFile::read(sessionFile);
    ASSERT_TRUE(reread.has_value());
    EXPECT_FALSE(reread->mOldForm);
    // The rewriting changes only the encryption: the text stays the same, down to the capital
    // letter of "False".
    EXPECT_EQ(reread->mText, sessionToken + "|me@x.org|1.2.2|Player|False");
}

TEST(SessionFile, AuthenticatedEncryptionRefusesTamperingAndOtherKeys)
{
    PyravinTest::TempFolder folder;
    const juce::File file(folder.file(".qo"));
    ASSERT_TRUE(SessionFile::write(file, "token|me@x.org|1.2.2|Name|true"));
    EXPECT_EQ(SessionFile::read(file)->mText, "token|me@x.org|1.2.2|Name|true");

    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    // Flips the lowest bit of the last byte. One changed bit must make the whole file unreadable
    // instead of yielding altered text.
    bytes[bytes.getSize() - 1] = static_cast<char>(bytes[bytes.getSize() - 1] ^ 1);
    file.replaceWithData(bytes.getData(), bytes.getSize());
    EXPECT_FALSE(SessionFile::read(file).has_value());

    // Writes a valid file again first, so that the failure after the key's deletion cannot come
    // from the changed bit.
    ASSERT_TRUE(SessionFile::write(file, "again"));
    SessionFile::getKeyFile(file).deleteFile();
    EXPECT_FALSE(SessionFile::read(file).has_value()) << "without its key the file reads as no session";

    // The parent folder does not exist, and the write reports this through its result.
    EXPECT_FALSE(SessionFile::write(juce::File(folder.file("missing/.qo")), "x").wasOk());
}
