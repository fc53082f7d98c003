/*
 * Runs an AutoLoginManager against a scripted local HTTP server and checks the namespaces kept by
 * its SyncConfigManager and the results of its query managers. The fixture scripts the answers and
 * the account first and obtains the manager last. Queries run as background jobs, so the tests
 * poll with waitFor before they read a result. The two client sessions are static and outlive a
 * test, which is why they are cleared at both ends.
 */
#include "integrations/quenlo/config_sync/SyncConfigManager.h"
#include "integrations/quenlo/usage_reporting/AutoLoginManager.h"

#include "LocalHttpServer.h"
#include "QuenloTestDoubles.h"
#include "QuenloTestTokens.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace
{
using nlohmann::json;

/** A signed-in account with a current session of the user "user-7" and a scripted service. */
struct SignedInFixture : testing::Test
{
    PyravinTest::TempFolder folder;
    PyravinTest::LocalHttpServer server{folder.path()};
    PyravinTest::TestAccountProvider provider;
    // Takes the server's address, the folder and the provider, so it must be declared after them:
    // members are built in declaration order and destroyed in reverse.
    PyravinTest::TestPluginInterface bridge{server.baseUrl(), folder.path(), provider};
    std::shared_ptr<AutoLoginManager> manager;

    void SetUp() override
    {
        // The first call creates JUCE's message manager and makes the calling thread the message
        // thread, which action messages need for their delivery.
        juce::MessageManager::getInstance();
        QuenloClient::sSessionAnon.invalidate();
        QuenloClient::sSessionUser.invalidate();
        routes = {
            {"/v1/login_v2",
             {json{{"status", 201},
                   {"headers",
                    {{"Authorization", "Bearer " + PyravinTest::makeJwtFor("user-7", 3600).toStdString()}}},
                   {"body", R"({"username":"Player","anon":false})"}}}},
            {"/v1/user_config_sync", {json{{"status", 200}, {"body", "[]"}}}}};
        server.setRoutes(routes);
        // The account's token names "acct" while the login answer names "user-7", so the two
        // identities can be told apart.
        provider.setAccount("me@x.org", PyravinTest::makeJwtFor("acct", 3600));
        manager = AutoLoginManager::getInstance(bridge);
    }
    void TearDown() override
    {
        // The manager is let go while the server, provider and bridge it was built on still exist.
        // The sessions are cleared after that, so the next test starts signed out.
        manager.reset();
        PyravinTest::ActionRecorder::deliverPending();
        QuenloClient::sSessionAnon.invalidate();
        QuenloClient::sSessionUser.invalidate();
    }

    // Replaces the whole answer list of one path and hands the server the complete table again, so
    // the answers scripted for other paths stay in force.
    void route(const std::string& path, json answers)
    {
        routes[path] = std::move(answers);
        server.setRoutes(routes);
    }

    // Keeps the server's own order, so index 0 is the earliest recorded request for that path.
    std::vector<json> requestsTo(const std::string& path) const
    {
        std::vector<json> found;
        for (const auto& request : server.requests())
            if (request["path"] == path)
                found.push_back(request);
        return found;
    }

    json routes;
};
} // namespace

TEST_F(SignedInFixture, CloudNamespacesGoUpRightAfterCreationAndLocalOnesNever)
{
    route(
        "/v1/user_config_sync",
        {json{
            {"status", 200},
            {"body",
             R"([{"name":"veloria_marrowind_artist_pack_favourites","items":{"p":{"value":"A","timestamp":5}}}])"}}});
    auto* sync = manager->getSyncConfigManager();
    EXPECT_EQ(manager->getSyncConfigManager(), sync);
    // No value has been set so far, so this request stems from creating the namespaces and not
    // from a change to them.
    ASSERT_TRUE(PyravinTest::waitFor([&] { return !requestsTo("/v1/user_config_sync").empty(); }));
    const auto body = json::parse(requestsTo("/v1/user_config_sync")[0]["body"].get<std::string>());
    std::set<std::string> names;
    for (const auto& element : body)
    {
        names.insert(element["name"].get<std::string>());
        EXPECT_EQ(element["items"], json::object());
    }
    // Comparing the whole set also proves that "local_def" was not sent.
    EXPECT_EQ(names, (std::set<std::string>{"veloria_marrowind_artist_pack_favourites",
                                            "veloria_marrowind_artist_preset_favourites"}));

    // A recorded request does not mean that its answer has been processed, so the merged item
    // needs a wait of its own.
    ASSERT_TRUE(PyravinTest::waitFor(
        [&]
        {
            const auto favourites = sync->getNamespaceCopy("veloria_marrowind_artist_pack_favourites");
            return favourites && favourites->mItems.count("p") == 1;
        }))
        << "the service's item is merged";
    const auto merged = sync->getNamespaceCopy("veloria_marrowind_artist_pack_favourites");
    EXPECT_TRUE(merged->mDirty) << "a namespace that took something new goes up once more";
    EXPECT_FALSE(sync->getNamespaceCopy("veloria_marrowind_artist_preset_favourites")->mDirty)
        << "left out of the answer: clean";

    sync->setValue("local_def", "k", 1);
    // An unknown name is ignored; setting a value does not create a namespace.
    sync->setValue("no such namespace", "k", 1);
    EXPECT_EQ(sync->getNamespaceCopy("local_def")->mItems.at("k").value, 1);
    EXPECT_FALSE(sync->getNamespaceCopy("no such namespace").has_value());
    for (const auto& dirty : sync->getDirtyCloudNamespacesCopy())
        EXPECT_NE(dirty.mNamespace, "local_def");
}

TEST_F(SignedInFixture, OnlyUserIdChangedRebuildsTheNamespaces)
{
    auto* sync = manager->getSyncConfigManager();
    sync->setValue("local_def", "k", "v");
    // Without a session a rebuild leaves no namespaces, so a surviving "local_def" shows that a
    // message was ignored. The trailing space and the lower case in the list below show that the
    // message must match exactly.
    QuenloClient::sSessionAnon.invalidate();
    for (const char* ignored : {"USER_ID_CHANGED ", "user_id_changed", "POPULAR_PACKS_UPDATED"})
    {
        sync->actionListenerCallback(ignored);
        EXPECT_TRUE(sync->getNamespaceCopy("local_def").has_value()) << ignored;
    }
    sync->actionListenerCallback("USER_ID_CHANGED");
    EXPECT_FALSE(sync->getNamespaceCopy("local_def").has_value()) << "no user: no namespaces";

    // The same user id as before leads back to the same stored row, so the value set before the
    // rebuild returns.
    QuenloClient::sSessionAnon.set(PyravinTest::makeJwtFor("user-7", 3600), "me@x.org", "Player");
    sync->actionListenerCallback("USER_ID_CHANGED");
    EXPECT_EQ(sync->getNamespaceCopy("local_def")->mItems.at("k").value, "v") << "loaded from the user's row";
}

TEST_F(SignedInFixture, QueryManagersStoreAndAnnounceTheirResults)
{
    PyravinTest::ActionRecorder recorder;
    manager->addActionListener(&recorder);
    // Each of the three paths gets two answers, one for each round of requests below. Packs and
    // announcements succeed and then fail; the broadcast fails first and then succeeds.
    route("/v1/usage_reports/popular",
          {json{{"status", 200}, {"body", R"([{"name":"A"}])"}}, json{{"status", 500}, {"body", "{}"}}});
    route("/v1/product_data_broadcast",
          {json{{"status", 404}, {"body", R"({"detail":"none"})"}},
           json{{"status", 200},
                {"body",
                 R"({"namespace":"assistant","value":{"a":1},"last_modified":10,"expire_in_seconds":60})"}}});
    route("/v1/user_announcements",
          {json{{"status", 200}, {"body", R"([{"notification_type":"downloadable_pack","seen":false},
                             {"notification_type":"downloadable_pack","seen":true},
                             {"notification_type":"downloadable_pack"}])"}},
           json{{"status", 500}, {"body", "{}"}}});

    // The string "absent" stands for a missing key, which keeps it distinct from a key whose
    // stored value is null.
    const auto stored = [&](const char* key)
    {
        const auto local = manager->getSyncConfigManager()->getNamespaceCopy("local_def");
        return local && local->mItems.count(key) ? local->mItems.at(key).value : json("absent");
    };
    const auto idle = [&] { return manager->mJobThread.getNumJobs() == 0; };

    manager->requestPopularPacksCheck(true);
    manager->requestAssistantBroadcastDataCheck(true);
    // Passing false still sends a query here because no results are held yet.
    manager->requestNotificationCheck(false);
    ASSERT_TRUE(PyravinTest::waitFor([&] { return idle() && manager->AnnouncementManager::hasResults(); }));
    EXPECT_EQ(stored("qo_popular_packs"), json::parse(R"([{"name":"A"}])"));
    // The 404 stores null under the key instead of leaving it absent, and the answer's "detail"
    // text becomes the last error.
    EXPECT_EQ(stored("qo_assistant_broadcast_data"), json());
    EXPECT_EQ(manager->getLastError(), "none");
    // An entry without a "seen" field counts as unseen, so false and missing give 2 and only the
    // explicit true is left out.
    EXPECT_EQ(manager->getNumUnseenNotifications(), 2);
    EXPECT_EQ(manager->getAnnouncements().size(), 3u);

    manager->requestPopularPacksCheck(true);
    manager->requestAssistantBroadcastDataCheck(true);
    manager->requestNotificationCheck(true);
    // Results from the first round may still be held, so the wait counts requests: the second one
    // proves that passing true queries again.
    ASSERT_TRUE(
        PyravinTest::waitFor([&] { return idle() && requestsTo("/v1/user_announcements").size() == 2; }));
    // A failed announcement query empties the list, unlike the popular packs, which keep their
    // stored value.
    ASSERT_TRUE(PyravinTest::waitFor([&] { return manager->getNumUnseenNotifications() == 0; }));
    EXPECT_EQ(stored("qo_popular_packs"), json::parse(R"([{"name":"A"}])"))
        << "a failed query keeps the stored value";
    // The answer's "namespace" is stored as "_namespace". The order of keys does not matter to
    // this comparison.
    EXPECT_EQ(stored("qo_assistant_broadcast_data"),
              json::parse(
                  R"({"_namespace":"assistant","expire_in_seconds":60,"last_modified":10,"value":{"a":1}})"));
    // The successful broadcast answer clears the "none" left by the first round.
    EXPECT_FALSE(manager->getLastError().has_value());
    EXPECT_TRUE(manager->getAnnouncements().empty());

    // The failed query left an empty list, yet that still counts as held results, so passing false
    // must not raise this count.
    const size_t queries = requestsTo("/v1/user_announcements").size();
    manager->requestNotificationCheck(false);
    // Action messages are delivered asynchronously, so they have to be flushed before the recorder
    // is examined.
    PyravinTest::ActionRecorder::deliverPending();
    EXPECT_EQ(requestsTo("/v1/user_announcements").size(), queries)
        << "held results are only announced again";
    EXPECT_TRUE(recorder.mMessages.contains("NUM_NOTIFICATIONS_UPDATED"));
    EXPECT_TRUE(recorder.mMessages.contains("POPULAR_PACKS_UPDATED"));
    EXPECT_TRUE(recorder.mMessages.contains("ASSISTANT_BROADCAST_DATA_UPDATED"));
    // The recorder is a local that dies before TearDown releases the manager, so it must be
    // unregistered here.
    manager->removeActionListener(&recorder);
}
