/*
 * Sends requests to a loopback server and checks three sides of each exchange: the returned
 * result, the fields filled in the response and, where it matters, the request as the server
 * recorded it. The fixture's client takes its token from the static anonymous session, which is
 * set anew for each test because a 401 answer empties it. Several tables are also about partial
 * results: what stays in a response when a later element or field is refused.
 */
#include "integrations/quenlo/api/QuenloClient.h"

#include "LocalHttpServer.h"
#include "QuenloTestTokens.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace
{
using nlohmann::json;

// The 3 s time-out is shorter than the client's default, so a stalled test ends sooner. The
// deadline keeps its default unless a test changes it on the returned config.
QuenloClient::Config makeConfig(const std::string& baseUrl, int timeoutMs = 3000)
{
    QuenloClient::Config config("veloria_marrowind", baseUrl, "QVN Veloria - Marrowind", "1.2.2", "1.2.2",
                                juce::File("/tmp/x/.qo"), juce::File("/tmp/x/.dbqo"),
                                juce::File("/tmp/x/img_cache"));
    config.mTimeoutMs = timeoutMs;
    return config;
}

json answer(int status, const std::string& body, json headers = json::object())
{
    return json{{"status", status}, {"body", body}, {"headers", std::move(headers)}};
}

// The order of the members matters: the server needs the folder's path and the client needs the
// server's address, and they are destroyed in the reverse order.
struct ClientFixture : testing::Test
{
    PyravinTest::TempFolder folder;
    PyravinTest::LocalHttpServer server{folder.path()};
    QuenloClient client{makeConfig(server.baseUrl())};

    void SetUp() override
    {
        // Clears what another test may have left in the static session, then sets a token for
        // "user-1" that is valid for an hour. The same user id is expected again in the
        // configuration sync test.
        QuenloClient::sSessionAnon.invalidate();
        QuenloClient::sSessionAnon.set(PyravinTest::makeJwtFor("user-1", 3600), "me@x.org", "me");
    }
    void TearDown() override { QuenloClient::sSessionAnon.invalidate(); }

    // Returns a copy, which stays valid when more requests follow. At least one request must have
    // reached the server, as back() needs a list that is not empty.
    json lastRequest() const { return server.requests().back(); }
};
} // namespace

TEST(QuenloClientConfig, EndpointsAreTheBaseFollowedByTheirPaths)
{
    const auto config = makeConfig("https://service.example/");
    const std::pair<const juce::String*, const char*> table[] = {
        {&config.mRegisterUrl, "/v1/register"},
        {&config.mLoginUrl, "/v1/login"},
        {&config.mLoginV2Url, "/v1/login_v2"},
        {&config.mPresetsUrl, "/v1/presets"},
        {&config.mPresetsMultipleUrl, "/v1/presets/multiple"},
        {&config.mPresetsFoldersUrl, "/v1/presets/folders"},
        {&config.mPresetsFoldersOneShotUrl, "/v1/presets/folders_one_shot"},
        {&config.mActionsDownloadUrl, "/v1/actions/download"},
        {&config.mActionsLikeUrl, "/v1/actions/like"},
        {&config.mActionsBookmarkUrl, "/v1/actions/bookmark"},
        {&config.mUserActionsFollowUrl, "/v1/user_actions/follow"},
        {&config.mUserInfoUrl, "/v1/user_info"},
        {&config.mUserFollowersUrl, "/v1/user_following/followers"},
        {&config.mUserFolloweesUrl, "/v1/user_following/followees"},
        {&config.mTraceJobsUrl, "/v1/trace_jobs"},
        {&config.mUsageReportsUrl, "/v1/usage_reports"},
        {&config.mSearchUserUrl, "/v1/search_user"},
        {&config.mUserAnnouncementsUrl, "/v1/user_announcements"},
        {&config.mUserConfigSyncUrl, "/v1/user_config_sync"},
        {&config.mDownloadablePacksUrl, "/v1/downloadable_packs"},
        {&config.mMagicLinkUrl, "/v1/magic_link"},
        {&config.mProductDataBroadcastUrl, "/v1/product_data_broadcast"},
    };
    for (const auto& [field, path] : table)
        EXPECT_EQ(*field, juce::String("https://service.example/") + path) << "nothing is normalised";
    EXPECT_EQ(QuenloClient::Config(config).mSystemInformation.length() > 4, true);
    // makeConfig() always sets its own time-out, so the default is checked on a config built
    // directly.
    EXPECT_EQ(QuenloClient::Config("t", "b", "n", "v", "p", {}, {}, {}).mTimeoutMs, 10000);
}

TEST(QuenloClientHeaders, ExtraHeaderBlockLines)
{
    struct Case
    {
        const char* url;
        const char* token;
        bool json;
        const char* expectedTail;
    };
    // The lines are joined by '\n' with none at the end. The origin keeps the scheme, the host and
    // an explicit port but drops path and query; the content type appears just when the flag is
    // set; an empty token still leaves "Bearer " with its space.
    const Case cases[] = {
        {"https://h.example:444/v1/x?a=1", "tok", true,
         "authorization: Bearer tok\norigin: https://h.example:444\nContent-Type: application/json"},
        {"https://h.example/v1/x", "", false, "authorization: Bearer \norigin: https://h.example"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(buildExtraHeadersString("P", juce::URL(c.url), c.token, c.json),
                  juce::String("P\n") + c.expectedTail);
}

TEST_F(ClientFixture, StatusRulesOfTheRequestFrame)
{
    struct Case
    {
        json reply;
        bool ok;
        const char* error;
        bool sessionEmptied;
    };
    // A 200 or 204 succeeds whatever its body. For the 4xx answers a detail text that is not empty
    // becomes the error, else the general words are used; the 500 hides its detail. The 401 row
    // has to stay last: it empties the session, nothing refills it between rows, and the earlier
    // rows expect it complete.
    const Case cases[] = {
        {answer(200, R"({"a":1})"), true, "", false},
        {answer(204, ""), true, "", false},
        {answer(200, "plain text"), true, "", false},
        {answer(404, R"({"detail":"No such pack"})"), false, "No such pack", false},
        {answer(404, "<html><body>Not Found</body></html>", {{"Content-Type", "text/html"}}), false,
         "Unexpected response from server", false},
        {answer(422, R"({"detail":""})"), false, "Unexpected response from server", false},
        {answer(403, R"({"detail":"Forbidden"})"), false, "Forbidden", false},
        {answer(500, R"({"detail":"database down"})"), false,
         "Unexpected server error. Please try again later.", false},
        {answer(302, "", {{"Location", "http://127.0.0.1:1/elsewhere"}}), false,
         "Unexpected response from server", false},
        {answer(401, R"({"detail":"Token expired"})"), false, "Token expired", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reply.dump());
        server.setRoutes({{"/v1/frame", {c.reply}}});
        // A marker value tells "set to nothing" from "left alone": an empty 204 makes the target
        // void, while a 200 that is not JSON does not touch it.
        juce::var target("untouched");
        // Written through the pointer in the stream options; it starts at 0 so that a status from
        // the row before cannot pass for this one.
        int status = 0;
        const auto result = client.commonQuenloRequestHandler(
            juce::URL(server.baseUrl() + "/v1/frame"),
            juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress).withStatusCode(&status),
            &target, QuenloClient::sSessionAnon);
        EXPECT_EQ(result.wasOk(), c.ok);
        EXPECT_EQ(result.getErrorMessage(), juce::String(c.error));
        EXPECT_EQ(status, c.reply["status"].get<int>());
        EXPECT_EQ(!QuenloClient::sSessionAnon.isComplete(), c.sessionEmptied);
        if (c.reply["status"] == 204)
        {
            EXPECT_TRUE(target.isVoid());
        }
        if (c.reply["body"] == "plain text")
        {
            EXPECT_EQ(target.toString(), "untouched");
        }
    }
    // The 401 row has cleared the session's expiry and user name along with its token.
    EXPECT_EQ(QuenloClient::sSessionAnon.mExpiresAtMs, 0);
    EXPECT_TRUE(QuenloClient::sSessionAnon.mUserName.isEmpty());
}

TEST_F(ClientFixture, NoConnectionStallsAndOversizedAnswersFailCleanly)
{
    // Nothing is expected to listen on this port, so the connection itself fails.
    QuenloClient unreachable(makeConfig("http://127.0.0.1:9"));
    QuenloClient::PopularPacksResponse response;
    EXPECT_EQ(unreachable.sendGetPopularPacksRequest(response).getErrorMessage(),
              juce::String(QuenloClient::connectionErrorText));

    // The server holds its answer for 8000 ms and the time-out is 1000 ms. The limit of 7000 ms
    // below lies under the delay, so the test can pass just when the client gave up by itself. The
    // default deadline is far off and has words of its own, so it cannot be the cause.
    QuenloClient impatient(makeConfig(server.baseUrl(), 1000));
    server.setRoutes(
        {{"/v1/usage_reports/popular", {json{{"status", 200}, {"body", "[]"}, {"delay_ms", 8000}}}}});
    // The counter is an unsigned 32-bit number, so the difference below stays right even if it
    // wraps in between.
    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_EQ(impatient.sendGetPopularPacksRequest(response).getErrorMessage(),
              juce::String(QuenloClient::connectionErrorText));
    EXPECT_LT(juce::Time::getMillisecondCounter() - start, 7000u) << "the time-out ends a stall";

    // A loaded machine may take seconds to serve the oversized answer: a patient client, so that only the
    // size decides.
    auto patientConfig = makeConfig(server.baseUrl(), 60000);
    patientConfig.mDeadlineMs = 120000;
    QuenloClient patient(patientConfig);
    // Leading spaces are allowed in JSON, so the body would parse as an empty list if it were
    // read; the null result below therefore shows that it was refused for its length.
    server.setRoutes({{"/v1/usage_reports/popular",
                       {answer(200, std::string(QuenloClient::maxResponseBytes + 10, ' ') + "[]")}}});
    EXPECT_EQ(patient.sendGetPopularPacksRequest(response).getErrorMessage(),
              juce::String(QuenloClient::tooLongErrorText))
        << "an oversized answer is a failure, not an empty success";
    EXPECT_TRUE(response.mPopularPacks.is_null()) << "an oversized answer is not read";

    // The text is broken JSON as well, but the cut transfer must be found first: the error names
    // the truncation, not an invalid response.
    server.setRoutes(
        {{"/v1/user_announcements", {json{{"status", 200}, {"body", "[{\"id\":"}, {"truncate", true}}}}});
    QuenloClient::UserAnnouncementsResponse announcements;
    EXPECT_EQ(patient.sendGetUserAnnouncementsRequest(announcements).getErrorMessage(),
              juce::String(QuenloClient::truncatedErrorText))
        << "a truncated answer";
    EXPECT_TRUE(announcements.mAnnouncements.empty());
}

TEST_F(ClientFixture, RequestsCarryProductHeadersTokenAndOrigin)
{
    server.setRoutes({{"/v1/user_announcements", {answer(200, "[]")}}});
    QuenloClient::UserAnnouncementsResponse response;
    ASSERT_TRUE(client.sendGetUserAnnouncementsRequest(response).wasOk());
    const auto request = lastRequest();
    EXPECT_EQ(request["method"], "GET");
    EXPECT_EQ(request["query"], "product_type=veloria_marrowind");
    // The server records header names in lower case, whatever spelling the client sent, so they
    // are looked up that way.
    const auto& headers = request["headers"];
    EXPECT_EQ(headers["qvn-product-name"], "QVN Veloria - Marrowind");
    EXPECT_EQ(headers["qvn-product-version"], "1.2.2");
    EXPECT_EQ(headers["qvn-preset-api-version"], "1.2.2");
    EXPECT_TRUE(headers.contains("qvn-system-information"));
    EXPECT_EQ(headers["authorization"], "Bearer " + QuenloClient::sSessionAnon.mToken.toStdString());
    EXPECT_EQ(headers["origin"], server.baseUrl());
    EXPECT_EQ(headers["content-type"], "application/json");
}

TEST_F(ClientFixture, TheTokenStaysWithTheServiceAndIsNotCarriedAcrossARedirect)
{
    PyravinTest::TempFolder otherFolder;
    PyravinTest::LocalHttpServer other(otherFolder.path());
    // The target answers with a valid empty list, so following the redirect would make the request
    // succeed and leave a trace on the second server.
    other.setRoutes({{"/steal", {answer(200, "[]")}}});
    server.setRoutes(
        {{"/v1/user_announcements", {answer(302, "", {{"Location", other.baseUrl() + "/steal"}})}}});

    QuenloClient::UserAnnouncementsResponse response;
    EXPECT_TRUE(client.sendGetUserAnnouncementsRequest(response).failed());
    EXPECT_EQ(response.mStatusCode, 302);
    EXPECT_TRUE(other.requests().empty()) << "redirects are not followed";

    other.setRoutes({{"/v1/frame", {answer(200, "{}")}}});
    // A direct request to another address with a full session: the client compares the target with
    // its own service and sends the header with an empty token. The null target means that the
    // parsed body is not wanted.
    client.commonQuenloRequestHandler(juce::URL(other.baseUrl() + "/v1/frame"),
                                      juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress),
                                      nullptr, QuenloClient::sSessionAnon);
    // An assertion that ends the test, because the next line reads the first element.
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_EQ(other.requests()[0]["headers"]["authorization"], "Bearer ") << "no token for another host";
}

TEST_F(ClientFixture, LoginReadsTheAuthorizationHeaderAndItsBody)
{
    const juce::String sessionToken = PyravinTest::makeJwtFor("user-9", 7200);
    struct Case
    {
        json reply;
        const char* error;
        juce::String token;
        const char* userName;
        bool anon;
    };
    // Just 201 counts as a login; even a 200 with a token is refused. The header's name may have
    // any case, but "Bearer" must be spelt exactly so, and "bearer abc" yields no token. The body
    // is optional: if it is empty or not an object, the user name stays empty and the login counts
    // as anonymous. The detail of a 401 is replaced by fixed words.
    const Case cases[] = {
        {answer(201, R"({"username":"Player","anon":false})",
                {{"Authorization", "Bearer " + sessionToken.toStdString()}}),
         "", sessionToken, "Player", false},
        {answer(201, "", {{"authorization", "Bearer abc"}}), "", "abc", "", true},
        {answer(201, R"({"username":"P"})", {{"Authorization", "bearer abc"}}),
         "Couldn't parse authorization header.", "", "", true},
        {answer(201, "{}"), "Couldn't parse authorization header.", "", "", true},
        {answer(201, R"(["username"])", {{"Authorization", "Bearer abc"}}), "", "abc", "", true},
        {answer(401, R"({"detail":"x"})"), "Login failed", "", "", true},
        {answer(200, "{}", {{"Authorization", "Bearer abc"}}), "Unexpected error occurred.", "", "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reply.dump());
        server.setRoutes({{"/v1/login_v2", {c.reply}}});
        QuenloClient::LoginV2Response response;
        // The access token given here goes into the request's Authorization header in place of the
        // session's token, as the check further down confirms.
        const auto result = client.sendLoginV2Request({"access-token"}, response);
        EXPECT_EQ(result.getErrorMessage(), juce::String(c.error));
        EXPECT_EQ(response.mStatusCode, c.reply["status"].get<int>());
        // Compared for the failing rows too: no token may stay in the response when the login is
        // refused.
        EXPECT_EQ(response.mToken, c.token);
        EXPECT_EQ(response.mUserName, juce::String(c.userName));
        EXPECT_EQ(response.mAnon, c.anon);

        const auto request = lastRequest();
        EXPECT_EQ(request["method"], "POST");
        EXPECT_EQ(request["headers"]["authorization"], "Bearer access-token");
        // The test for presence must come first: the request is constant, and reading a missing
        // key of a constant JSON object is undefined. A missing content type and one other than
        // JSON are both accepted.
        EXPECT_FALSE(request["headers"].contains("content-type") &&
                     request["headers"]["content-type"] == "application/json");
    }
}

TEST_F(ClientFixture, UsageReportBodyIsAnArrayOfFiveMemberObjects)
{
    server.setRoutes({{"/v1/usage_reports", {answer(201, "")}}});
    QuenloClient::PostUsageReportRequest request;
    // The quote and the backslash have to be escaped on the way out and come back unchanged. The
    // two time stamps do not fit into 32 bits, so a narrower type on the way would alter them.
    request.mReports.add({"Quote \" and \\ back", 1500000001, 1700000000000, 1700000001000});
    request.mReports.add({"Second", 2, 3, 4});
    QuenloClient::PostUsageReportResponse response;
    ASSERT_TRUE(client.sendPostUsageReportRequest(request, response).wasOk());
    const auto sent = lastRequest();
    EXPECT_EQ(sent["method"], "POST");
    // The recorded body is a text. It is parsed before the comparison, so the order of the members
    // and the spacing do not matter here.
    const auto body = json::parse(sent["body"].get<std::string>());
    ASSERT_EQ(body.size(), 2u);
    // The product type is not part of the report; the client adds it to each entry from its
    // config.
    EXPECT_EQ(body[0], (json{{"product_type", "veloria_marrowind"},
                             {"pack_name", "Quote \" and \\ back"},
                             {"total_usec", 1500000001},
                             {"initial_tstamp", 1700000000000},
                             {"last_call_tstamp", 1700000001000}}));
    EXPECT_EQ(body[1]["pack_name"], "Second");

    server.setRoutes({{"/v1/usage_reports", {answer(422, R"({"detail":"bad batch"})")}}});
    EXPECT_EQ(client.sendPostUsageReportRequest(request, response).getErrorMessage(), "bad batch");
}

TEST_F(ClientFixture, BroadcastItemsAreReadOrRefused)
{
    struct Case
    {
        std::string body;
        bool ok;
    };
    // "value" must be present but may be null. Numbers are read leniently, so 10.7 becomes 10 and
    // true is taken for expire_in_seconds, but the text "60" is refused. If both spellings of the
    // namespace are there, "namespace" wins over "_namespace". A list or an empty body is no item
    // at all.
    const Case cases[] = {
        {R"({"namespace":"assistant","value":{"a":1},"last_modified":10,"expire_in_seconds":60})", true},
        {R"({"namespace":"assistant","_namespace":"old","value":null,"last_modified":10.7,"expire_in_seconds":true})",
         true},
        {R"({"namespace":"assistant","last_modified":10,"expire_in_seconds":60})", false},
        {R"({"namespace":"assistant","value":1,"last_modified":10,"expire_in_seconds":"60"})", false},
        {R"([1,2])", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.body);
        server.setRoutes({{"/v1/product_data_broadcast", {answer(200, c.body)}}});
        QuenloClient::ProductDataBroadcastResponse response;
        // A marker that must survive a refusal: the broadcast is replaced as a whole or not at
        // all.
        response.mBroadcast._namespace = "before";
        const auto result = client.sendAssistantProductDataBroadcastRequest(response);
        EXPECT_EQ(result.wasOk(), c.ok);
        if (!c.ok)
        {
            EXPECT_EQ(result.getErrorMessage(), "Invalid response");
            EXPECT_EQ(response.mBroadcast._namespace, "before");
            continue;
        }
        EXPECT_EQ(response.mBroadcast._namespace, "assistant");
        EXPECT_EQ(response.mBroadcast.last_modified, 10);
        EXPECT_EQ(lastRequest()["query"], "product_type=veloria_marrowind&namespace=assistant");
    }
    // Writing uses the key "_namespace" while reading takes "namespace", so the written form is
    // not simply what the service sends. The members come out in alphabetical order because the
    // JSON library keeps object keys sorted.
    json written = ProductDataBroadcast{"assistant", nullptr, 10, 60};
    EXPECT_EQ(written.dump(),
              R"({"_namespace":"assistant","expire_in_seconds":60,"last_modified":10,"value":null})");
}

TEST_F(ClientFixture, AnnouncementsAndPacksAreReadElementByElement)
{
    // The first entry has loosely typed values, the second lacks most fields, and the third has
    // its type in capitals, which is not accepted. Reading stops there, so the valid fourth entry
    // is not reached and two announcements remain.
    const std::string announcements = R"([
        {"notification_type":"trace_pack","id":"a1","seen":true,
         "preset":{"id":123,"download_count":"12","like_count":7.9,"user_checkmark":true,"liked":1,
                   "children_presets":[{"id":"c1","name":"N","entity_type":"preset"},5,{"name":"only"}]}},
        {"notification_type":"downloadable_pack","id":"a2"},
        {"notification_type":"TRACE_PACK","id":"a3"},
        {"notification_type":"trace_pack","id":"a4","preset":{}}
    ])";
    server.setRoutes({{"/v1/user_announcements", {answer(200, announcements)}}});
    QuenloClient::UserAnnouncementsResponse response;
    // The request fails, yet the entries read before the bad one stay in the response; a caller
    // that looks at the list must check the result as well.
    EXPECT_EQ(client.sendGetUserAnnouncementsRequest(response).getErrorMessage(),
              "Invalid notification type in response");
    ASSERT_EQ(response.mAnnouncements.size(), 2u);
    const auto& preset = *response.mAnnouncements[0].mPreset;
    // Values are converted where possible: the number 123 becomes the text "123", the text "12"
    // the number 12, 7.9 is cut to 7, true becomes 1 and the number 1 becomes true.
    EXPECT_EQ(preset.mId, "123");
    EXPECT_EQ(preset.mDownloadCount, 12);
    EXPECT_EQ(preset.mLikeCount, 7);
    EXPECT_EQ(preset.mUserCheckmark, 1);
    EXPECT_TRUE(preset.mLiked);
    // Of the three children the bare 5 is skipped without an error, while the one with just a name
    // is kept.
    ASSERT_EQ(preset.mChildrenPresets.size(), 2u);
    EXPECT_EQ(preset.mChildrenPresets[1].mName, "only");
    // The optional fields depend on the type: a trace pack has no version, and a downloadable pack
    // has no preset but gets defaults for its own fields when the answer leaves them out.
    EXPECT_FALSE(response.mAnnouncements[0].mVersion.has_value());
    const auto& pack = response.mAnnouncements[1];
    EXPECT_FALSE(pack.mSeen);
    EXPECT_EQ(pack.mVersion, 0);
    EXPECT_TRUE(pack.mEntityMetadata->is_null());
    EXPECT_EQ(pack.mFilenameInBucket, "");
    EXPECT_FALSE(pack.mPreset.has_value());

    // An object in place of the list, a preset that is not an object and a text that does not
    // parse all end in the same error.
    for (const char* body :
         {R"({"a":1})", R"([{"notification_type":"trace_pack","preset":"text"}])", "{bad json"})
    {
        server.setRoutes({{"/v1/user_announcements", {answer(200, body)}}});
        QuenloClient::UserAnnouncementsResponse refused;
        EXPECT_EQ(client.sendGetUserAnnouncementsRequest(refused).getErrorMessage(), "Invalid response")
            << body;
    }

    server.setRoutes(
        {{"/v1/downloadable_packs",
          {answer(
              200,
              R"([{"id":"p1","version":"3","filename_in_bucket":"x","entity_metadata":{"k":[1]}},2])")}}});
    QuenloClient::DownloadablePacksResponse packs;
    // The bare 2 is refused here, unlike a bad child of a preset, but the pack before it is kept.
    EXPECT_EQ(client.sendGetDownloadablePacksRequest(packs).getErrorMessage(), "Invalid response");
    ASSERT_EQ(packs.mDownloadablePacks.size(), 1u);
    EXPECT_EQ(packs.mDownloadablePacks[0].mVersion, 3);
    EXPECT_EQ(packs.mDownloadablePacks[0].mFilenameInBucket, "");
    // The inner braces build a list with one element, matching [1] in the answer, not the number
    // 1.
    EXPECT_EQ(packs.mDownloadablePacks[0].mEntityMetadata, (json{{"k", {1}}}));
}

TEST_F(ClientFixture, PopularPacksAreKeptWhole)
{
    // Two replies for one path are served in turn: the first request gets the list, the second the
    // 404.
    server.setRoutes(
        {{"/v1/usage_reports/popular", {answer(200, R"([{"name":"A"}])"), answer(404, "<html></html>")}}});
    QuenloClient::PopularPacksResponse response;
    ASSERT_TRUE(client.sendGetPopularPacksRequest(response).wasOk());
    // The answer is stored as it came, without reading its elements, so unknown members are kept.
    EXPECT_EQ(response.mPopularPacks, json::parse(R"([{"name":"A"}])"));
    EXPECT_EQ(lastRequest()["query"], "product_type=veloria_marrowind");

    QuenloClient::PopularPacksResponse failed;
    EXPECT_EQ(client.sendGetPopularPacksRequest(failed).getErrorMessage(), "Unexpected response from server");
    EXPECT_EQ(failed.mStatusCode, 404);
    EXPECT_TRUE(failed.mPopularPacks.is_null());
}

TEST_F(ClientFixture, ConfigSyncSendsNamesAndItemsAndReadsTheAnswer)
{
    SyncConfigNamespace favourites;
    favourites.mNamespace = "veloria_marrowind_artist_pack_favourites";
    // Stores the value "A" under the key "p" with the time stamp 5; all three are found again in
    // the body sent below.
    favourites.setValueNoSync("p", "A", 5);
    // The second reply lacks "items" and is kept for the second request, which must be refused.
    server.setRoutes({{"/v1/user_config_sync",
                       {answer(200, R"([{"name":"n1","items":{"k":{"value":1,"timestamp":2}}}])"),
                        answer(200, R"([{"name":"n1"}])")}}});
    QuenloClient::PatchMultipleUserConfigSyncResponse response;
    ASSERT_TRUE(client.sendPatchMultipleUserConfigSync({{favourites}}, response).wasOk());
    EXPECT_EQ(lastRequest()["method"], "POST");
    // The body is compared as text, so the sorted order of the keys counts. The namespace travels
    // under "name", and its items keep their time stamps.
    EXPECT_EQ(
        lastRequest()["body"],
        R"([{"items":{"p":{"timestamp":5,"value":"A"}},"name":"veloria_marrowind_artist_pack_favourites"}])");
    ASSERT_EQ(response.mNamespaces.size(), 1u);
    // The answer names no user; the id is that of the session the fixture has set.
    EXPECT_EQ(response.mNamespaces[0].mUserId, "user-1");
    EXPECT_EQ(response.mNamespaces[0].mItems.at("k").timestamp, 2);

    // A fresh response, so that nothing from the successful request can be mistaken for a result
    // of this one.
    QuenloClient::PatchMultipleUserConfigSyncResponse refused;
    EXPECT_EQ(client.sendPatchMultipleUserConfigSync({{favourites}}, refused).getErrorMessage(),
              "Invalid response");
}
