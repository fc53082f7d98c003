/*
 * Runs the version check against a loopback server with canned replies and looks at its error
 * text, its verdict, the download address and the notice to listeners. Where the last constructor
 * argument is false, the test drives the query itself through refreshLatestVersion(). Where it is
 * true, the query runs in the background, so the routes are set before the checker is built and
 * the test waits for the outcome. A failed query leaves the verdict at "latest", so a broken
 * connection does not report an update.
 */
#include "services/KavaroVersionChecker.h"

#include "LocalHttpServer.h"
#include "QuenloTestDoubles.h"
#include "TempFolder.h"

#include "pyravin_core/platform/CompilationInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace
{
using nlohmann::json;

// The base comes without a trailing slash, since the path begins with one; the "5" is appended to
// the path, which gives the route /license_service/api/version/5. The final false leaves the query
// to the test, so a checker knows nothing until refreshLatestVersion() is called.
KavaroVersionChecker checkerFor(const std::string& base, const juce::String& installed = "1.2.2",
                                int os = Pyravin::CompilationInfo::MacOS)
{
    return KavaroVersionChecker(installed, base + "/license_service/api/version/", "5",
                                "QVN Veloria - Marrowind", os, false);
}
} // namespace

TEST(KavaroVersionChecker, AnswersOfTheVersionService)
{
    PyravinTest::TempFolder folder;
    PyravinTest::LocalHttpServer server(folder.path());
    struct Case
    {
        const char* installed;
        json reply;
        const char* error;
        bool latest;
    };
    // Versions compare number by number: 1.10.0 is newer than 1.9.0 because 10 > 9, though as text
    // "1.10.0" would sort first. A suffix such as -RC1 does not make a version newer, and a
    // missing or null version is no error. The 404 row offers 9.0.0 to show that the body of a
    // failed answer is not used.
    const Case cases[] = {
        {"1.2.2", {{"status", 200}, {"body", R"({"version":"1.2.2"})"}}, "", true},
        {"1.2.2", {{"status", 200}, {"body", R"({"version":"1.2.3"})"}}, "", false},
        {"1.9.0", {{"status", 200}, {"body", R"({"version":"1.10.0"})"}}, "", false},
        {"1.10.0", {{"status", 200}, {"body", R"({"version":"1.9.0"})"}}, "", true},
        {"1.2.2", {{"status", 200}, {"body", R"({"version":"1.2.2-RC1"})"}}, "", true},
        {"1.2.2-rc1", {{"status", 200}, {"body", R"({"version":"1.2.2-RC1"})"}}, "", true},
        {"1.2.2", {{"status", 200}, {"body", R"({})"}}, "", true},
        {"1.2.2", {{"status", 200}, {"body", R"({"version":null})"}}, "", true},
        {"1.2.2",
         {{"status", 404}, {"body", R"({"version":"9.0.0"})"}},
         "Unexpected response from server",
         true},
        {"1.2.2", {{"status", 200}, {"body", "not json"}}, "Unexpected response from server", true},
        {"1.2.2", {{"status", 200}, {"body", R"(["9.0.0"])"}}, "Unexpected response from server", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.installed) + " " + c.reply.dump());
        // The routes are replaced and a new checker is built for each row, so no version from the
        // row before can decide the verdict.
        server.setRoutes({{"/license_service/api/version/5", {c.reply}}});
        const auto checker = checkerFor(server.baseUrl(), c.installed);
        EXPECT_TRUE(checker.isLatest()) << "nothing known before the query";
        EXPECT_EQ(checker.refreshLatestVersion().getErrorMessage(), juce::String(c.error));
        EXPECT_EQ(checker.isLatest(), c.latest);
    }
    EXPECT_EQ(server.requests().back()["headers"]["content-type"], "application/json");

    // Nothing is expected to listen on this port. A failed connection has different words from an
    // unusable answer, and the download address is still built, with an empty version between the
    // "+" and ".pkg".
    const auto unreachable = checkerFor("http://127.0.0.1:9");
    EXPECT_EQ(unreachable.refreshLatestVersion().getErrorMessage(), "Server replied with error");
    EXPECT_TRUE(unreachable.isLatest());
    EXPECT_TRUE(unreachable.getLatestVersionDownloadURL().endsWith("QVN+Veloria+-+Marrowind+.pkg"));
}

TEST(KavaroVersionChecker, DownloadAddressPerTargetSystem)
{
    PyravinTest::TempFolder folder;
    PyravinTest::LocalHttpServer server(folder.path());
    server.setRoutes(
        {{"/license_service/api/version/5", {json{{"status", 200}, {"body", R"({"version":"1.3 beta"})"}}}}});
    struct Case
    {
        int os;
        const char* ending;
    };
    // Spaces in the product name and in "1.3 beta" become "+" in the address, and Windows adds its
    // own " Installer.exe" ending.
    for (const Case& c :
         {Case{Pyravin::CompilationInfo::MacOS, "/QVN+Veloria+-+Marrowind+1.3+beta.pkg"},
          Case{Pyravin::CompilationInfo::Windows, "/QVN+Veloria+-+Marrowind+1.3+beta+Installer.exe"},
          Case{Pyravin::CompilationInfo::Linux, ""}})
    {
        const auto checker = checkerFor(server.baseUrl(), "1.2.2", c.os);
        ASSERT_TRUE(checker.refreshLatestVersion().wasOk());
        const juce::String address = checker.getLatestVersionDownloadURL();
        // An empty ending marks a system without a download. It needs its own branch, because
        // every text ends with the empty text and endsWith("") would accept a wrong address.
        if (*c.ending == 0)
            EXPECT_TRUE(address.isEmpty()) << "no installer download on this system";
        else
            EXPECT_TRUE(address.endsWith(c.ending)) << address;
    }
}

TEST(KavaroVersionChecker, TheBackgroundQueryOutlivesTheChecker)
{
    PyravinTest::TempFolder folder;
    PyravinTest::LocalHttpServer server(folder.path());
    server.setRoutes({{"/license_service/api/version/5",
                       {json{{"status", 200}, {"body", R"({"version":"2.0.0"})"}, {"delay_ms", 300}}}}});
    {
        // The verdict starts as "latest", so its change to false shows that the answer 2.0.0 came
        // in through the background query.
        KavaroVersionChecker checker("1.2.2", server.baseUrl() + "/license_service/api/version/", "5", "P",
                                     Pyravin::CompilationInfo::MacOS, true);
        ASSERT_TRUE(PyravinTest::waitFor([&] { return !checker.isLatest(); }));
    }
    {
        // Destroyed while its query still waits for the answer.
        KavaroVersionChecker checker("1.2.2", server.baseUrl() + "/license_service/api/version/", "5", "P",
                                     Pyravin::CompilationInfo::MacOS, true);
    }
    // Waits past the 300 ms delay while the server and its folder still exist, so the late answer
    // meets a destroyed checker inside this test. There is nothing to compare: the test passes if
    // the process survives.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
}

TEST(KavaroVersionChecker, TheOutcomeReachesListenersOnTheMessageThread)
{
    // Creating the message manager here makes this thread the message thread, which the recorder
    // checks for on each notice.
    juce::MessageManager::getInstance();
    PyravinTest::TempFolder folder;
    PyravinTest::LocalHttpServer server(folder.path());
    server.setRoutes({{"/license_service/api/version/5",
                       {json{{"status", 200}, {"body", R"({"version":"2.0.0"})"}, {"delay_ms", 200}}}}});
    struct Recorder : KavaroVersionChecker::Listener
    {
        void versionCheckFinished(const KavaroVersionChecker& checker) override
        {
            EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());
            told.push_back({&checker, checker.isLatest()});
        }
        std::vector<std::pair<const KavaroVersionChecker*, bool>> told;
    };
    // No message loop runs in the test, so each poll delivers the pending messages first and then
    // looks at the condition; without that, no notice would arrive.
    const auto deliverUntil = [](const std::function<bool()>& condition)
    {
        return PyravinTest::waitFor(
            [&]
            {
                PyravinTest::ActionRecorder::deliverPending();
                return condition();
            });
    };

    struct Case
    {
        juce::String base;
        bool latest;
    };
    // An answer and a failed connection must both end in a notice. The query is already running
    // when the listener is added, but notices are delivered on this thread, when deliverUntil()
    // pumps them.
    for (const Case& c : {Case{server.baseUrl(), false}, Case{"http://127.0.0.1:9", true}})
    {
        SCOPED_TRACE(c.base);
        Recorder recorder;
        const KavaroVersionChecker checker("1.2.2", c.base + "/license_service/api/version/", "5", "P",
                                           Pyravin::CompilationInfo::MacOS, true);
        checker.addListener(&recorder);
        ASSERT_TRUE(deliverUntil([&] { return !recorder.told.empty(); }));
        EXPECT_TRUE(checker.hasCheckFinished());
        ASSERT_EQ(recorder.told.size(), 1u);
        EXPECT_EQ(recorder.told[0].first, &checker);
        EXPECT_EQ(recorder.told[0].second, c.latest);
        checker.removeListener(&recorder);
    }

    // A checker gone before its notice arrives tells nobody.
    Recorder recorder;
    {
        const KavaroVersionChecker checker("1.2.2", server.baseUrl() + "/license_service/api/version/", "5",
                                           "P", Pyravin::CompilationInfo::MacOS, true);
        checker.addListener(&recorder);
    }
    // 500 ms is well past the 200 ms delay, so the answer has had time to come before the pump;
    // pumping earlier would leave the recorder empty for the wrong reason.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    PyravinTest::ActionRecorder::deliverPending();
    EXPECT_TRUE(recorder.told.empty());
}
