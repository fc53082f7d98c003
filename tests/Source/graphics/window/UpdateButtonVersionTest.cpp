// The update button against the version checker asking a local server (never the network).

#include "KavaroWindowFixture.h"
#include "LocalHttpServer.h"
#include "services/KavaroVersionChecker.h"
#include "window/WindowTestAccess.h"

#include "pyravin_core/platform/CompilationInfo.h"

#include <gtest/gtest.h>

namespace
{
using Access = KavaroAudioApplicationEditorAccess;

class UpdateButton : public PyravinTest::KavaroWindowFixture
{
};
} // namespace

TEST_F(UpdateButton, ShowsWhenTheVersionServiceKnowsANewerVersion)
{
    char pattern[] = "/tmp/kavaro-version-XXXXXX";
    const std::filesystem::path folder = ::mkdtemp(pattern);
    PyravinTest::LocalHttpServer server(folder);
    start(true, 1.0);
    struct Case
    {
        const char* latest;
        bool shown;
    };
    const Case cases[] = {{"1.2.3", true}, {"1.2.2", false}, {"1.10.0", true}, {"1.1.9", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.latest);
        server.setRoutes(
            {{"/license_service/api/version/5",
              {{{"status", 200}, {"body", std::string(R"({"version":")") + c.latest + "\"}"}}}}});
        KavaroVersionChecker checker("1.2.2", server.baseUrl() + "/license_service/api/version/", "5",
                                     "QVN Veloria - Marrowind", Pyravin::CompilationInfo::Linux, false);
        window->setVersionCheck([&checker] { return checker.isLatest(); });
        tick();
        EXPECT_FALSE(Access::updateButton(*window).isVisible()) << "nothing known before the answer";
        ASSERT_TRUE(checker.refreshLatestVersion().wasOk());
        tick();
        EXPECT_EQ(Access::updateButton(*window).isVisible(), c.shown);
        window->setVersionCheck(nullptr);
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}
