#include "engine/application/KavaroAudioApplication.h"
#include "integrations/quenlo/usage_reporting/PluginProcessorReporter.h"
#include "integrations/quenlo/usage_reporting/ReportHandler.h"

#include "ScriptedUsageService.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace
{
std::string displayName(Kavaro::Model::Value model)
{
    return Kavaro::Model::getDescriptor(model)->name.toStdString();
}

/** What the layer saw at each call: the block's length, the rate, the amplifier and the input peak the
    application held at that moment. */
struct Seen
{
    int numSamples;
    double sampleRate;
    std::string amplifier;
    float inputPeak;
};

class RecordingLayer : public KavaroAudioApplication::ServiceLayer
{
public:
    RecordingLayer(KavaroAudioApplication& application, std::vector<Seen>& seen, bool& destroyed)
        : application(application), seen(seen), destroyed(destroyed)
    {
    }
    ~RecordingLayer() override { destroyed = true; }

    void enqueueAudioProcessingReport(int numSamples) override
    {
        std::string amplifier;
        application.copyAmplifierModelName(amplifier);
        seen.push_back({numSamples, application.getSampleRate(), amplifier, application.getInputPeak()});
    }

private:
    KavaroAudioApplication& application;
    std::vector<Seen>& seen;
    bool& destroyed;
};

/** The application as its usage reports read it, with a fixed account. */
class ApplicationSource : public UsageReportSource
{
public:
    ApplicationSource(const KavaroAudioApplication& application, std::string email)
        : application(application), email(std::move(email))
    {
    }
    double getSampleRate() const noexcept override { return application.getSampleRate(); }
    void copyAmplifierModelName(std::string& name) const override
    {
        application.copyAmplifierModelName(name);
        if (name.empty())
            emptyAmplifierReports.fetch_add(1);
    }
    void copyAccountEmail(std::string& text) override { text.assign(email); }

    /** Reports of blocks that found the amplifier slot empty: the controller empties the slot before it
        places the next instance, and a block may run in between. */
    mutable std::atomic<int> emptyAmplifierReports{0};

private:
    const KavaroAudioApplication& application;
    std::string email;
};

/** The capture of the product over a report handler, as the application's service layer. */
class ReportingLayer : public KavaroAudioApplication::ServiceLayer
{
public:
    ReportingLayer(KavaroAudioApplication& application, std::shared_ptr<IPluginProcReportHandler> handler)
        : source(application, "player@x.org"), reporter(std::move(handler))
    {
    }

    void enqueueAudioProcessingReport(int numSamples) override
    {
        reporter.report(source, numSamples, 1000 + reports.load(std::memory_order_relaxed));
        reports.fetch_add(1);
    }

    /** Reports made so far; blocks that run while processing is suspended make none. */
    std::atomic<int> reports{0};
    ApplicationSource source;

private:
    PluginProcessorReporter reporter;
};

void runBlock(KavaroAudioApplication& application, int numSamples, float level)
{
    // Hosts hand over valid channel pointers even for a block of 0 samples.
    const size_t size = static_cast<size_t>(std::max(1, numSamples));
    std::vector<float> left(size, level), right(size);
    float* channels[2] = {left.data(), right.data()};
    application.processBlock(channels, 1, 2, numSamples, nullptr, 0);
}
} // namespace

TEST(KavaroUsageReporting, EveryBlockReportsFirstWithTheRateAndTheAmplifier)
{
    std::vector<Seen> seen;
    bool destroyed = false;
    auto application = std::make_unique<KavaroAudioApplication>(
        false,
        [&](KavaroAudioApplication& app) { return std::make_unique<RecordingLayer>(app, seen, destroyed); });
    ASSERT_NE(application->getServiceLayer(), nullptr);
    EXPECT_EQ(application->getSampleRate(), 0.0) << "no rate before the host sets one";

    auto& controller = application->getController();
    controller.removeModule(4);
    runBlock(*application, 64, 0.5f);
    application->prepareToPlay(44100.0, 64);
    controller.insertModule(Kavaro::Model::MarshallJCM800HotModV2, 4);
    runBlock(*application, 0, 0.5f);
    application->prepareToPlay(48000.0, 64);
    runBlock(*application, 32, 0.25f);

    struct Case
    {
        int numSamples;
        double sampleRate;
        std::string amplifier;
        float inputPeakBefore; // the block's own input is not yet measured when it reports
    };
    const Case expected[] = {
        {64, 0.0, "", 0.0f},
        {0, 44100.0, displayName(Kavaro::Model::MarshallJCM800HotModV2), 0.5f},
        {32, 48000.0, displayName(Kavaro::Model::MarshallJCM800HotModV2), 0.5f},
    };
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].numSamples, expected[i].numSamples);
        EXPECT_EQ(seen[i].sampleRate, expected[i].sampleRate);
        EXPECT_EQ(seen[i].amplifier, expected[i].amplifier);
        EXPECT_EQ(seen[i].inputPeak, expected[i].inputPeakBefore);
    }

    application->suspendProcessing(true);
    runBlock(*application, 64, 0.5f);
    EXPECT_EQ(seen.size(), std::size(expected)) << "a suspended application processes nothing";

    application.reset();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(std::make_unique<KavaroAudioApplication>(false, [](KavaroAudioApplication&) { return nullptr; })
                  ->getServiceLayer(),
              nullptr)
        << "a factory that cannot build the layer leaves the application without one";
}

// The audio thread runs the application's blocks, each reporting through the capture into the shared report
// handler, while the slot's amplifier changes and the handler's insert and upload threads write and send
// rows (run under ThreadSanitizer). Every block is counted once, in the row of the amplifier it ran with; the
// player's account is not the session's, so the upload leaves these rows alone.
TEST(KavaroUsageReportingThreadSafety, ApplicationBlocksReportWhileRowsAreInsertedAndUploaded)
{
    PyravinTest::TempFolder folder;
    auto service = std::make_shared<PyravinTest::ScriptedService>(folder.file(".dbqo"));
    service->setEmail("me@x.org");
    auto seconds = std::make_shared<std::atomic<int64_t>>(0);
    auto handler = ReportHandler::getInstance(
        service,
        [seconds] { return std::chrono::steady_clock::time_point(std::chrono::seconds(seconds->load())); });
    auto storage = handler->getStorage();
    ASSERT_NE(storage, nullptr);
    for (int i = 0; i < 20; ++i)
    {
        LocalDbReport row;
        row.mUserEmail = "me@x.org";
        row.mPackName = "earlier" + std::to_string(i);
        row.mEntryState = LocalDbReport::finished;
        storage->insertReport(row);
    }

    // Blocks of 100 ms; a row closed with less than 1 s of audio would be dropped, so each amplifier plays
    // at least 1.1 s.
    constexpr int blockSize = 2205;
    ReportingLayer* layer = nullptr;
    auto application =
        std::make_unique<KavaroAudioApplication>(false,
                                                 [&](KavaroAudioApplication& app)
                                                 {
                                                     auto made =
                                                         std::make_unique<ReportingLayer>(app, handler);
                                                     layer = made.get();
                                                     return made;
                                                 });
    application->prepareToPlay(22050.0, blockSize);

    std::atomic<bool> running{true};
    std::thread audio(
        [&]
        {
            while (running.load())
                runBlock(*application, blockSize, 0.1f);
        });
    std::thread clockMover(
        [seconds]
        {
            for (int i = 0; i < 20; ++i)
            {
                seconds->fetch_add(100);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    const auto playAtLeastTwelveBlocks = [layer]
    {
        const int start = layer->reports.load();
        while (layer->reports.load() < start + 12)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    auto& controller = application->getController();
    playAtLeastTwelveBlocks();
    for (const auto model : {Kavaro::Model::MarshallJCM800HotModV2, Kavaro::Model::DidurarivOvizudAvurazoro,
                             Kavaro::Model::MarshallJCM800HotModV2})
    {
        ASSERT_NE(controller.insertModule(model, 4), nullptr);
        playAtLeastTwelveBlocks();
    }
    clockMover.join();
    running.store(false);
    audio.join();
    ASSERT_TRUE(PyravinTest::waitFor([&] { return !service->batches().empty(); }));

    const uint64_t dropped = handler->getDroppedReportCount();
    const uint64_t reports = static_cast<uint64_t>(layer->reports.load());
    // Those blocks make rows far shorter than a second, which closing drops.
    const uint64_t betweenSteps = static_cast<uint64_t>(layer->source.emptyAmplifierReports.load());

    application.reset();
    handler.reset();
    std::map<std::string, uint64_t> samplesPerAmplifier;
    for (const auto& row : storage->getAllReports())
        if (row.mPackName.rfind("earlier", 0) != 0)
        {

            EXPECT_EQ(row.mSamplerate, 22050u);
            EXPECT_EQ(row.mUserEmail, "player@x.org");
            samplesPerAmplifier[row.mPackName] += row.mTotalNumSamples;
        }
    uint64_t samples = 0;
    for (const auto& [amplifier, count] : samplesPerAmplifier)
    {
        EXPECT_TRUE(amplifier == displayName(Kavaro::Model::MarshallJCM800HotModV2) ||
                    amplifier == displayName(Kavaro::Model::DidurarivOvizudAvurazoro))
            << amplifier;
        samples += count;
    }
    EXPECT_EQ(samplesPerAmplifier.size(), 2u);
    EXPECT_EQ(samples + blockSize * (dropped + betweenSteps), blockSize * reports)
        << "every report is counted once or reported dropped";
}
