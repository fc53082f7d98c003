/*
 * Serves nested, slow, redirecting, cut and oversized replies and checks that the readers end with
 * a defined error, leave their result fields empty and stay within a time limit. Tests set the
 * routes first and then build a client or checker for the case, so that no state passes between
 * cases unless the test wants it. Service requests take their token from the static anonymous
 * session, which the fixture fills before a test and empties after it. Deadlines are short where
 * time is under test and long where depth or size must decide.
 */
#include "integrations/quenlo/api/QuenloClient.h"
#include "integrations/quenlo/config_sync/SyncConfigNamespace.h"
#include "integrations/quenlo/utils/QuenloSettings.h"
#include "services/KavaroVersionChecker.h"

#include "LocalHttpServer.h"
#include "QuenloTestTokens.h"
#include "TempFolder.h"

#include "pyravin_core/platform/CompilationInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

// The service client, the login, the version check and the readers of session, settings and stored texts
// against hostile answers from the loopback test server: each fault class is one table.

namespace
{
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// The time-out stays at 10 s and callers vary just the deadline, so a test can tell which limit
// ended a request by its error text.
QuenloClient::Config makeConfig(const std::string& baseUrl, int deadlineMs = 30000)
{
    QuenloClient::Config config("veloria_marrowind", baseUrl, "QVN Veloria - Marrowind", "1.2.2", "1.2.2",
                                juce::File("/tmp/x/.qo"), juce::File("/tmp/x/.dbqo"),
                                juce::File("/tmp/x/img_cache"));
    config.mTimeoutMs = 10000;
    config.mDeadlineMs = deadlineMs;
    return config;
}

// The default headers are an empty object, not null, so the reply has the same shape with and
// without them.
json answer(int status, const std::string& body, json headers = json::object())
{
    return json{{"status", status}, {"body", body}, {"headers", std::move(headers)}};
}

// A depth of 3 gives "[[[]]]". The text is valid JSON at any depth, so a refusal can come from the
// depth alone; 100,000 levels take just 200,000 characters, far too few to run into a size bound
// first.
std::string nestedList(size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

// The query is left to the test, and the deadline is passed on so that cases can shorten or
// stretch it.
KavaroVersionChecker versionCheckerFor(const std::string& base,
                                       int deadlineMs = KavaroVersionChecker::timeoutMs)
{
    return KavaroVersionChecker("1.2.2", base + "/license_service/api/version/", "5",
                                "QVN Veloria - Marrowind", Pyravin::CompilationInfo::MacOS, false,
                                deadlineMs);
}

const char* const versionPath = "/license_service/api/version/5";

// Uses the steady clock, so a change of the system time during a test cannot distort the measured
// span.
long long millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The folder is declared before the server because the server is built with its path, and it is
// destroyed after the server. The session is static: leftovers from another test are cleared
// before the new token is set, and the teardown keeps this token from reaching the next one.
struct HostileFixture : testing::Test
{
    PyravinTest::TempFolder folder;
    PyravinTest::LocalHttpServer server{folder.path()};

    void SetUp() override
    {
        QuenloClient::sSessionAnon.invalidate();
        QuenloClient::sSessionAnon.set(PyravinTest::makeJwtFor("user-1", 3600), "me@x.org", "me");
    }
    void TearDown() override { QuenloClient::sSessionAnon.invalidate(); }
};
} // namespace

// Nesting: every reader of outside JSON takes 10 levels and refuses 1,000 and 100,000 as malformed, without
// recursing into them.
TEST_F(HostileFixture, NestedJsonIsRefusedBeyondTheDepthBoundWithoutACrash)
{
    // One reader under test. Its function places the nested value where the reader will meet it
    // and returns whether the known content was still read; most entries use a field "x" that the
    // reader has no need of, so the bound must hold for ignored fields too.
    struct Entry
    {
        const char* name;
        /** True when the text with the nested value was taken. */
        std::function<bool(const std::string& nested)> reads;
    };
    const std::string sessionToken = PyravinTest::makeJwtFor("user-9", 7200).toStdString();
    const Entry entries[] = {
        {"service answer",
         [&](const std::string& nested)
         {
             server.setRoutes({{"/v1/usage_reports/popular", {answer(200, nested)}}});
             QuenloClient client(makeConfig(server.baseUrl()));
             QuenloClient::PopularPacksResponse response;
             return client.sendGetPopularPacksRequest(response).wasOk() && response.mPopularPacks.is_array();
         }},
        {"error answer",
         [&](const std::string& nested)
         {
             // A 404 fails at any depth, so success of the request says nothing here. The detail
             // text shows whether the body was read.
             server.setRoutes({{"/v1/user_announcements",
                                {answer(404, R"({"detail":"No such pack","x":)" + nested + "}")}}});
             QuenloClient client(makeConfig(server.baseUrl()));
             QuenloClient::UserAnnouncementsResponse response;
             return client.sendGetUserAnnouncementsRequest(response).getErrorMessage() == "No such pack";
         }},
        {"login answer",
         [&](const std::string& nested)
         {
             // A login can succeed on its Authorization header with no usable body, so the user
             // name is compared as well: it is what proves that the body was parsed.
             server.setRoutes({{"/v1/login_v2",
                                {answer(201, R"({"username":"Player","anon":false,"x":)" + nested + "}",
                                        {{"Authorization", "Bearer " + sessionToken}})}}});
             QuenloClient client(makeConfig(server.baseUrl()));
             QuenloClient::LoginV2Response response;
             return client.sendLoginV2Request({"t"}, response).wasOk() && response.mUserName == "Player";
         }},
        {"version answer",
         [&](const std::string& nested)
         {
             server.setRoutes({{versionPath, {answer(200, R"({"version":"2.0.0","x":)" + nested + "}")}}});
             const auto checker = versionCheckerFor(server.baseUrl());
             return checker.refreshLatestVersion().wasOk() && checker.getLatestVersion() == "2.0.0";
         }},
        {"token claims of a session file",
         [&](const std::string& nested)
         {
             // The claim is in seconds, hence the division by 1000. One hour ahead rules out
             // expiry as the reason for an incomplete session.
             const auto exp = juce::Time::currentTimeMillis() / 1000 + 3600;
             const juce::String token = PyravinTest::makeJwt("{\"sub\":\"u\",\"exp\":" + juce::String(exp) +
                                                             ",\"x\":" + juce::String(nested) + "}");
             QuenloClient::Session session;
             session.set(token, "me@x.org", "me");
             return session.isComplete();
         }},
        {"settings file",
         [&](const std::string& nested)
         {
             const std::string path = folder.file("quenlo_settings.json");
             // The temporary stream is closed at the end of this statement, so the whole text is
             // in the file before loadFrom() opens it.
             std::ofstream(path) << R"({"service_url":"https://other.example","x":)" << nested << "}";
             return QuenloSettings::loadFrom(path).mServiceBaseUrl == "https://other.example";
         }},
        {"stored configuration items",
         [&](const std::string& nested)
         {
             SyncConfigNamespace ns;
             // This reader refuses by throwing, where the others return a result; the exception is
             // turned into false so that one table can hold them all.
             try
             {
                 ns.setItemsFromStorage(R"({"a":{"timestamp":1,"value":)" + nested + "}}");
                 return true;
             }
             catch (const std::exception&)
             {
                 return false;
             }
         }},
    };
    struct Depth
    {
        size_t depth;
        bool taken;
    };
    for (const Depth d : {Depth{10, true}, Depth{1000, false}, Depth{100000, false}})
    {
        const std::string nested = nestedList(d.depth);
        for (const Entry& entry : entries)
        {
            SCOPED_TRACE(std::string(entry.name) + ", depth " + std::to_string(d.depth));
            const auto start = Clock::now();
            const bool taken = entry.reads(nested);
            EXPECT_EQ(taken, d.taken);
            // A coarse limit that also covers building the client and the transfer; it is there to
            // catch work that grows out of proportion to the depth.
            EXPECT_LT(millisecondsSince(start), 10000);
        }
    }

    // The answer that ended the program a second after its start: lists opened without end.
    server.setRoutes({{versionPath, {answer(200, R"({"version":)" + std::string(200000, '['))}}});
    // Unlike the lists above, these are not closed, so the parser meets the depth before it could
    // find the missing ends. The outcome must be the ordinary error for a malformed answer.
    EXPECT_EQ(versionCheckerFor(server.baseUrl()).refreshLatestVersion().getErrorMessage(),
              "Unexpected response from server");
}

// Deadlines: a server that drips its answer at 200 bytes a second holds no request past its deadline (the
// tests use short ones), and a shutdown cancels a request in flight at once.
TEST_F(HostileFixture, ADrippingAnswerEndsAtTheDeadline)
{
    // Spaces between the brackets keep the body valid JSON, so time is the one thing that can fail
    // it. At 200 bytes a second its 20,002 bytes need about 100 s, longer than even the 60 s
    // deadline used below.
    const std::string body = "[" + std::string(20000, ' ') + "]";
    const json drip{{"status", 200}, {"body", body}, {"drip_bytes_per_second", 200}};
    server.setRoutes({{"/v1/usage_reports/popular", {drip}},
                      {"/v1/login_v2", {drip}},
                      {versionPath,
                       {json{{"status", 200},
                             {"body", R"({"version":"2.0.0")" + std::string(20000, ' ') + "}"},
                             {"drip_bytes_per_second", 200}}}}});
    // withinMs leaves room above the deadline for a slow machine: 4000 ms for a deadline of 1500
    // ms, still far below the 100 s of the full answer.
    struct Case
    {
        const char* name;
        std::function<juce::Result()> request;
        juce::String error;
        long long withinMs;
    };
    QuenloClient client(makeConfig(server.baseUrl(), 1500));
    const Case cases[] = {
        {"service request",
         [&]
         {
             QuenloClient::PopularPacksResponse response;
             return client.sendGetPopularPacksRequest(response);
         },
         QuenloClient::deadlineErrorText, 4000},
        {"login",
         [&]
         {
             QuenloClient::LoginV2Response response;
             return client.sendLoginV2Request({"t"}, response);
         },
         QuenloClient::deadlineErrorText, 4000},
        {"version check", [&] { return versionCheckerFor(server.baseUrl(), 1500).refreshLatestVersion(); },
         "Version check: the answer took longer than its deadline", 4000},
        {"service request cancelled by the shutdown",
         [&]
         {
             // A 60 s deadline cannot end this request within the 3000 ms allowed, so a pass shows
             // that the cancellation after 500 ms did.
             QuenloClient patient(makeConfig(server.baseUrl(), 60000));
             std::thread shutdown(
                 [&]
                 {
                     std::this_thread::sleep_for(std::chrono::milliseconds(500));
                     patient.cancelPendingRequests();
                 });
             QuenloClient::PopularPacksResponse response;
             const auto result = patient.sendGetPopularPacksRequest(response);
             // The thread refers to the client by reference and must end before the client goes;
             // destroying a thread that was not joined would also terminate the program.
             shutdown.join();
             // The cancellation lasts: this client accepts no further requests, so it is called
             // when the client is no longer needed. The second request counts towards the same
             // 3000 ms and must not wait for the dripping server.
             QuenloClient::PopularPacksResponse later;
             EXPECT_EQ(patient.sendGetPopularPacksRequest(later).getErrorMessage(),
                       juce::String(QuenloClient::connectionErrorText))
                 << "a later request fails at once";
             return result;
         },
         QuenloClient::connectionErrorText, 3000},
    };
    // The cases pass their own deadlines and would not notice a changed default, so both defaults
    // are held here.
    EXPECT_EQ(KavaroVersionChecker::timeoutMs, 5000);
    EXPECT_EQ(QuenloClient::Config("t", "b", "n", "v", "p", {}, {}, {}).mDeadlineMs, 30000);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto start = Clock::now();
        EXPECT_EQ(c.request().getErrorMessage(), c.error);
        EXPECT_LT(millisecondsSince(start), c.withinMs);
    }
}

// Redirects: neither the service client nor the version check follows one, from https or to plain http.
TEST_F(HostileFixture, RedirectsAreNotFollowed)
{
    PyravinTest::TempFolder otherFolder;
    PyravinTest::LocalHttpServer other(otherFolder.path());
    // The target would give a perfectly good answer, so a followed redirect would show up as
    // version 9.9.9 and as a request on this server.
    other.setRoutes({{"/elsewhere", {answer(200, R"({"version":"9.9.9"})")}}});
    const std::string target = other.baseUrl() + "/elsewhere";
    // By the HTTP standard 307 and 308 keep the request's method while 301 and 302 may change it,
    // so both kinds are tried.
    for (const int status : {301, 302, 307, 308})
    {
        SCOPED_TRACE(status);
        server.setRoutes({{versionPath, {answer(status, "", {{"Location", target}})}},
                          {"/v1/usage_reports/popular", {answer(status, "", {{"Location", target}})}}});
        const auto checker = versionCheckerFor(server.baseUrl());
        EXPECT_EQ(checker.refreshLatestVersion().getErrorMessage(), "Unexpected response from server");
        EXPECT_TRUE(checker.getLatestVersion().isEmpty());

        QuenloClient client(makeConfig(server.baseUrl()));
        QuenloClient::PopularPacksResponse response;
        EXPECT_TRUE(client.sendGetPopularPacksRequest(response).failed());
        // The response carries the redirect's own status, so a caller can tell it from a failed
        // connection.
        EXPECT_EQ(response.mStatusCode, status);
    }
    EXPECT_TRUE(other.requests().empty()) << "nothing reached the redirect's target";
}

// Bodies cut short or too long are failures with their own words, never an empty success; a version
// where a text should be is refused, never shown.
TEST_F(HostileFixture, CutShortOversizedAndMisshapenAnswersFail)
{
    // Sent four times, this lands just over the bound: the division drops at most 3 bytes and the
    // four extra ones make up for them, so the total is 1 to 4 bytes too long. The repetition
    // keeps the reply stored for the server at a quarter of the size.
    const std::string oversized(QuenloClient::maxResponseBytes / 4 + 1, 'x');
    struct Case
    {
        const char* name;
        json reply;
        juce::String clientError;
        juce::String versionError;
    };
    // The first two rows break the transfer, so both readers fail, each in its own words. The
    // others are complete JSON: the client keeps the popular packs as they come and reports no
    // error, while the version check demands a text. The 200 nines have the right type and are
    // refused for their length.
    const Case cases[] = {
        {"cut short", json{{"status", 200}, {"body", R"({"version":"2.0.0"})"}, {"truncate", true}},
         QuenloClient::truncatedErrorText, "Version check: the answer ended before its announced length"},
        {"over the size bound", json{{"status", 200}, {"body", oversized}, {"repeat_body", 4}},
         QuenloClient::tooLongErrorText, "Version check: the answer is longer than allowed"},
        {"an object for the version", answer(200, R"({"version":{"major":2}})"), "",
         "Unexpected response from server"},
        {"a list for the version", answer(200, R"({"version":["2.0.0"]})"), "",
         "Unexpected response from server"},
        {"a number for the version", answer(200, R"({"version":2})"), "", "Unexpected response from server"},
        {"a long text for the version", answer(200, R"({"version":")" + std::string(200, '9') + "\"}"), "",
         "Unexpected response from server"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        server.setRoutes({{versionPath, {c.reply}}, {"/v1/usage_reports/popular", {c.reply}}});
        // Patient deadlines: a loaded machine (or a sanitizer build) may take long to move 8 MiB, and only
        // the size is to decide here.
        const auto checker = versionCheckerFor(server.baseUrl(), 120000);
        EXPECT_EQ(checker.refreshLatestVersion().getErrorMessage(), c.versionError);
        // A refused answer leaves no version behind, and with none known the installed one counts
        // as the latest, so no update is offered on a bad answer.
        EXPECT_TRUE(checker.getLatestVersion().isEmpty());
        EXPECT_TRUE(checker.isLatest());

        QuenloClient client(makeConfig(server.baseUrl(), 120000));
        QuenloClient::PopularPacksResponse response;
        EXPECT_EQ(client.sendGetPopularPacksRequest(response).getErrorMessage(), c.clientError);
    }
}

// Width: an object of 700,000 keys and 8 MiB of empty objects are refused in bounded time instead of
// taking minutes of CPU and hundreds of megabytes.
TEST_F(HostileFixture, HugeAnswersAreRefusedInBoundedTime)
{
    // The keys are all different, so none merge in the parsed object. The text comes to 7,588,891
    // bytes: 4,088,890 digits, five more characters for each entry, less the first comma, plus the
    // two braces.
    std::string keys = "{";
    for (int i = 0; i < 700000; ++i)
        keys += (i == 0 ? "\"" : ",\"") + std::to_string(i) + "\":0";
    keys += "}";
    // 2,700,000 objects at three bytes each, less one comma and plus two brackets, make 8,100,001
    // bytes: very little text for each value the parser would have to create.
    std::string empties = "[";
    for (int i = 0; i < 2700000; ++i)
        empties += i == 0 ? "{}" : ",{}";
    empties += "]";
    // Both bodies must fit the byte bound; otherwise they would be refused as too long, with
    // another error text, and the bound on the parsing work would not be reached.
    ASSERT_LT(keys.size(), static_cast<size_t>(QuenloClient::maxResponseBytes));
    ASSERT_LT(empties.size(), static_cast<size_t>(QuenloClient::maxResponseBytes));

    // The pairs hold pointers, so these bodies of several megabytes are not copied into the list.
    for (const auto& [name, body] : {std::pair<const char*, const std::string*>{"700,000 keys", &keys},
                                     std::pair<const char*, const std::string*>{"8 MiB of {}", &empties}})
    {
        SCOPED_TRACE(name);
        server.setRoutes({{"/v1/usage_reports/popular", {answer(200, *body)}}});
        // A patient deadline, so that the bound on the work decides, not the time the transfer takes here.
        QuenloClient client(makeConfig(server.baseUrl(), 120000));
        QuenloClient::PopularPacksResponse response;
        const auto start = Clock::now();
        EXPECT_EQ(client.sendGetPopularPacksRequest(response).getErrorMessage(),
                  juce::String("Unexpected response from server"));
        // Without the bounds the keys alone took minutes of CPU; with them the transfer dominates.
        EXPECT_LT(millisecondsSince(start), 90000);
        // No part of the refused answer is left in the response.
        EXPECT_TRUE(response.mPopularPacks.is_null());
    }
}
