/*
 * Checks which user name is shown, what two facades have in common and how the image cache reports
 * finished downloads. Much of the state involved is shared across the process, namely the static
 * sessions and the objects behind SharedResourcePointer, so the tests clear the sessions and
 * remove their listeners before they end.
 */
#include "integrations/quenlo/QuenloManager.h"
#include "integrations/quenlo/usage_reporting/AutoLoginManager.h"

#include "QuenloTestDoubles.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

TEST(QuenloManager, UserNameSkipsNamesWithAHash)
{
    struct Case
    {
        const char* userSessionName;
        const char* sessionName;
        const char* expected;
    };
    // The user session's name wins unless it is empty or holds a '#'; then the other session's
    // name is tried under the same rule. "Al#ice" with "Bob" gives "Bob", while "" with "B#ob"
    // leaves nothing to show.
    const Case cases[] = {
        {"Alice", "Bob", "Alice"}, {"Al#ice", "Bob", "Bob"}, {"", "B#ob", ""}, {"", "", ""},
        {"", "Bob", "Bob"},
    };
    for (const Case& c : cases)
    {
        {
            // Each lock ends with its block, so neither is held when getUserName() runs.
            const juce::ScopedLock lock(QuenloClient::sSessionUser.mLock);
            QuenloClient::sSessionUser.mUserName = c.userSessionName;
        }
        {
            const juce::ScopedLock lock(QuenloClient::sSessionAnon.mLock);
            QuenloClient::sSessionAnon.mUserName = c.sessionName;
        }
        EXPECT_EQ(QuenloManager::getUserName(), c.expected) << c.userSessionName << " / " << c.sessionName;
    }
    // The sessions are static and would carry these names into later tests.
    QuenloClient::sSessionUser.invalidate();
    QuenloClient::sSessionAnon.invalidate();
}

TEST(QuenloManager, FacadesShareTheSessionManagerAndTheReportHandler)
{
    juce::MessageManager::getInstance();
    PyravinTest::TempFolder folder;
    NoAccountProvider provider;
    auto firstBridge =
        std::make_unique<PyravinTest::TestPluginInterface>("http://127.0.0.1:9", folder.path(), provider);
    auto secondBridge =
        std::make_unique<PyravinTest::TestPluginInterface>("http://127.0.0.1:9", folder.path(), provider);
    // Taken before the move below, which empties secondBridge; it can be used while
    // applicationFacade, the new owner, lives.
    auto* second = secondBridge.get();

    QuenloManager usageFacade(std::move(firstBridge));
    EXPECT_EQ(firstBridge, nullptr) << "the facade owns its bridge";
    QuenloManager applicationFacade(std::move(secondBridge));
    EXPECT_EQ(usageFacade.getAutoLoginManager(), applicationFacade.getAutoLoginManager());
    // The shared login manager already exists from the first facade, so building the second one
    // must not make it ask this bridge too.
    EXPECT_EQ(second->mConfigRequests.load(), 1) << "only the facade itself asked the second bridge";

    const auto handler = usageFacade.getPluginProcReportHandler();
    EXPECT_EQ(usageFacade.getPluginProcReportHandler(), handler);
    EXPECT_EQ(applicationFacade.getPluginProcReportHandler(), handler);

    juce::SharedResourcePointer<ProfileImageCache> cache;
    juce::SharedResourcePointer<ProfileImageCache> same;
    EXPECT_EQ(&*cache, &*same);
}

TEST(ProfileImageCache, FinishedDownloadsAreAnnouncedAndRemovedOnTheMessageThread)
{
    juce::MessageManager::getInstance();
    juce::SharedResourcePointer<ProfileImageCache> cache;
    PyravinTest::ActionRecorder recorder;
    cache->addActionListener(&recorder);

    struct StubTask : juce::URL::DownloadTask
    {
    };
    auto ok = std::make_unique<StubTask>();
    auto failed = std::make_unique<StubTask>();
    StubTask unregistered;
    // The cache takes over the tasks, so plain pointers are kept to report their end. They are not
    // used after the delivery, when the cache has dropped both.
    auto* okPointer = ok.get();
    auto* failedPointer = failed.get();
    cache->addDownloadTask("https://img.example/a.png", std::move(ok));
    cache->addDownloadTask("https://img.example/b.png", std::move(failed));

    // A success, a failure and a task the cache does not know: just the first is announced, but
    // both known tasks are removed.
    cache->finished(okPointer, true);
    cache->finished(failedPointer, false);
    cache->finished(&unregistered, true);
    EXPECT_TRUE(cache->hasDownloadTask("https://img.example/a.png")) << "removed only on the message thread";
    PyravinTest::ActionRecorder::deliverPending();
    EXPECT_EQ(recorder.mMessages, juce::StringArray("https://img.example/a.png"));
    EXPECT_FALSE(cache->hasDownloadTask("https://img.example/a.png"));
    EXPECT_FALSE(cache->hasDownloadTask("https://img.example/b.png"));
    // The recorder is destroyed before the cache pointer, so it must be off the listener list by
    // then.
    cache->removeActionListener(&recorder);
}
