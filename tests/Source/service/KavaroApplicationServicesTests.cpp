#include "engine/application/KavaroAudioApplication.h"
#include "integrations/quenlo/usage_reporting/AutoLoginManager.h"
#include "integrations/quenlo/usage_reporting/DbStorage.h"
#include "integrations/quenlo/utils/QuenloSettings.h"
#include "services/KavaroApplicationServices.h"

#include "TempFolder.h"

#include "pyravin_core/platform/PlatformFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <set>
#include <tuple>
#include <vector>

namespace
{
namespace fs = std::filesystem;

std::string databasePath()
{
    return Pyravin::PlatformFolders::getFolder(Pyravin::PlatformFolders::sharedFolder) +
           "/QVN/Veloria/Marrowind/.dbqo";
}

std::unique_ptr<KavaroAudioApplication> makeWiredApplication()
{
    return std::make_unique<KavaroAudioApplication>(false, &KavaroApplicationServices::create);
}

KavaroApplicationServices& servicesOf(KavaroAudioApplication& application)
{
    return dynamic_cast<KavaroApplicationServices&>(*application.getServiceLayer());
}

void play(KavaroAudioApplication& application, int blocks)
{
    std::vector<float> left(512, 0.1f), right(512, 0.0f);
    for (int i = 0; i < blocks; ++i)
    {
        float* channels[2] = {left.data(), right.data()};
        application.processBlock(channels, 1, 2, 512, nullptr, 0);
    }
}

/** Every regular file below the folder, with its modification time. */
std::set<std::pair<std::string, fs::file_time_type>> filesBelow(const fs::path& folder)
{
    std::set<std::pair<std::string, fs::file_time_type>> files;
    if (fs::exists(folder))
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files.emplace(entry.path().string(), entry.last_write_time());
    return files;
}

/** A home folder of the test's own: the service layer's session file and database are process-wide files of
    the shared data folder, which tests running beside this one must not see. */
struct WiredApplication : testing::Test
{
    WiredApplication() { juce::MessageManager::getInstance(); }

    PyravinTest::TempFolder home;
    ScopedEnvironmentVariable homeVariable{"PYRAVIN_HOME", home.path().string()};
};

/** Milliseconds to build an application, prepare it, play one block and destroy it. */
double startAndStopMs(bool withServices)
{
    const auto start = std::chrono::steady_clock::now();
    {
        auto application = withServices ? makeWiredApplication() : std::make_unique<KavaroAudioApplication>();
        application->prepareToPlay(44100.0, 512);
        play(*application, 1);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

// The application with its service layer, as the standalone program builds it: no account, no network. Each
// change of the amplifier or the sample rate closes a row; the rows lie in the encrypted database in the
// product's folder of the shared data folder, and nothing else is written.
TEST_F(WiredApplication, UsageIsAggregatedLocallyPerAmplifierAndRate)
{
    const fs::path product = fs::path(databasePath()).parent_path();
    const auto homeBefore = filesBelow(home.path());
    const auto workingBefore = filesBelow(fs::current_path());

    std::string jcm800, other;
    {
        auto application = makeWiredApplication();
        ASSERT_NE(application->getServiceLayer(), nullptr);
        auto& services = servicesOf(*application);
        EXPECT_EQ(services.getServiceManager().getAutoLoginManager(),
                  services.getUsageReportManager().getQuenloManager().getAutoLoginManager())
            << "the application's facade shares the usage reporter's session manager";
        EXPECT_EQ(services.getHost().getAccountProvider().getEmail(), "") << "Linux has no account";

        auto& controller = application->getController();
        controller.insertModule(Kavaro::Model::MarshallJCM800HotModV2, 4);
        services.getHost().copyAmplifierModelName(jcm800);
        application->prepareToPlay(44100.0, 512);
        play(*application, 100);
        controller.insertModule(Kavaro::Model::DidurarivOvizudAvurazoro, 4);
        services.getHost().copyAmplifierModelName(other);
        play(*application, 100);
        application->prepareToPlay(48000.0, 512);
        play(*application, 100);
    }

    auto rows = DbStorage::getInstance(databasePath(), QuenloSettings::load().mDatabaseKey)->getAllReports();
    std::vector<std::tuple<std::string, uint32_t, uint32_t>> found;
    for (const auto& row : rows)
    {
        EXPECT_EQ(row.mUserEmail, "");
        EXPECT_EQ(row.mEntryState, LocalDbReport::finished);
        found.emplace_back(row.mPackName, row.mSamplerate, row.mTotalNumSamples);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::tuple<std::string, uint32_t, uint32_t>> expected = {
        {jcm800, 44100u, 51200u}, {other, 44100u, 51200u}, {other, 48000u, 51200u}};
    std::sort(expected.begin(), expected.end());
    EXPECT_NE(jcm800, other);
    EXPECT_EQ(found, expected);

    for (const auto& [path, time] : filesBelow(home.path()))
    {
        if (homeBefore.count({path, time}) == 0)
        {
            EXPECT_EQ(fs::path(path).lexically_relative(product).string().rfind("..", 0), std::string::npos)
                << path << " lies outside the product's data folder";
        }
    }
    EXPECT_EQ(filesBelow(fs::current_path()), workingBefore) << "nothing is written to the working folder";
}

TEST_F(WiredApplication, TwoApplicationsShareTheServiceAndReportApart)
{
    auto first = makeWiredApplication();
    auto second = makeWiredApplication();
    auto& a = servicesOf(*first);
    auto& b = servicesOf(*second);
    EXPECT_NE(a.getUsageReportManager().getPluginInstanceId(),
              b.getUsageReportManager().getPluginInstanceId());
    EXPECT_EQ(a.getServiceManager().getPluginProcReportHandler(),
              b.getServiceManager().getPluginProcReportHandler());
    const std::weak_ptr<AutoLoginManager> session = b.getServiceManager().getAutoLoginManager();
    const std::weak_ptr<IPluginProcReportHandler> handler =
        b.getServiceManager().getPluginProcReportHandler();
    first.reset();
    play(*second, 2);
    EXPECT_FALSE(session.expired() || handler.expired()) << "the survivor keeps the shared instances";
    second.reset();
    EXPECT_TRUE(session.expired() && handler.expired())
        << "the last application takes the handler's threads and the session manager with it";
}

// Start and stop with and without the service layer (no network, no account), the first start in a fresh home
// included: printed for the record; the bound only catches a layer that waits for something.
TEST_F(WiredApplication, StartAndStopCostLittleMore)
{
    std::vector<double> without, with;
    for (int round = 0; round < 3; ++round)
    {
        without.push_back(startAndStopMs(false));
        with.push_back(startAndStopMs(true));
    }
    const auto median = [](std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::cout << "application start and stop, median of 3: without service layer " << median(without)
              << " ms, with it " << median(with) << " ms; first start with it (creates the database) "
              << with[0] << " ms" << std::endl;
    RecordProperty("without_ms", std::to_string(median(without)));
    RecordProperty("with_ms", std::to_string(median(with)));
    EXPECT_LT(median(with) - median(without), 2000.0);
}
