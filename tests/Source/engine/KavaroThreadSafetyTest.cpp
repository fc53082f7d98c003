#include "engine/application/KavaroAudioApplication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// The audio thread runs blocks while the message thread fills, empties and moves slots and changes routing,
// balance, levels and cabinet types: every block stays finite and nothing races (run under ThreadSanitizer).
TEST(KavaroThreadSafety, SlotChangesWhileBlocksRun)
{
    auto application = std::make_unique<KavaroAudioApplication>(false);
    application->prepareToPlay(48000.0, 64);
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::atomic<bool> finite{true};

    std::thread audio(
        [&]
        {
            std::vector<float> left(64), right(64);
            int counter = 0;
            while (running.load())
            {
                for (int i = 0; i < 64; ++i)
                {
                    left[i] = 0.3f * std::sin(0.05f * static_cast<float>(counter++));
                    right[i] = 0.0f;
                }
                float* channels[2] = {left.data(), right.data()};
                application->processBlock(channels, 1, 2, 64, nullptr, 0);
                for (int i = 0; i < 64; ++i)
                    if (!std::isfinite(left[i]) || !std::isfinite(right[i]))
                        finite.store(false);
                blocks.fetch_add(1);
            }
        });

    auto& controller = application->getController();
    const char* const routings[] = {"Mono", "Mono/Stereo", "Stereo"};
    for (int round = 0; round < 3; ++round)
    {
        controller.insertModule(Kavaro::Model::MarshallJCM800HotModV2, 4);
        controller.insertModule(Kavaro::Model::BossGE7, 1);
        controller.moveModule(1, 3);
        application->setMetadataValue("Routing", Pyravin::Variant(routings[round]));
        application->setHostParameterValueNotifyingHost(191, 0.3f * static_cast<float>(round));
        application->setHostParameterValueNotifyingHost(192, 0.4f);
        application->setHostParameterValueNotifyingHost(55, 0.7f);
        application->setMetadataValue("Cab2Type",
                                      Pyravin::Variant(round % 2 ? "Cab1TypeExternal" : "Cab1TypeInternal"));
        controller.removeModule(4);
        controller.removeModule(8);
        application->dispatchPostedCalls();
    }
    const int target = blocks.load() + 20;
    while (blocks.load() < target)
        std::this_thread::yield();
    running.store(false);
    audio.join();
    EXPECT_TRUE(finite.load());
}
