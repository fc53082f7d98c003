#include "GraphTestModels.h"
#include "pyravin_audio/crossfade/SpecializedAudioProcessorCrossfader.h"
#include "pyravin_audio/graph/ProgrammableSpecializedAudioProcessorGraph.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace Pyravin;
using namespace GraphTesting;

/*
 * The message thread inserts, replaces and removes processors and bypasses them while the audio thread runs
 * mono-to-stereo blocks through the graph; both threads set the level of a crossfaded processor at the head
 * of the chain (the audio thread as a MIDI binding would). Every other processor passes its input unchanged,
 * so whatever the chain looks like, both outputs must carry the crossfader's level, and the level may move by
 * no more than the fade's slope from one sample to the next.
 */
TEST(ProcessorGraphThreadSafety, ChainChangesAndCrossfadedLevelsFromTwoThreadsStayClickFree)
{
    constexpr int numSlots = 6;
    constexpr int blockSize = 64;
    constexpr int numChanges = 600;

    // Declared before the graph, so that they outlive it.
    std::vector<std::unique_ptr<TestModel<double>>> pool; // two identity processors per slot, mono and wide
    for (int i = 0; i < 2 * numSlots; ++i)
        pool.push_back(std::make_unique<TestModel<double>>("p" + std::to_string(i), 1, 1 + i % 2));
    auto crossfaderOwner = std::make_unique<SpecializedAudioProcessorCrossfader<double>>(
        new LevelModel<double>(), new LevelModel<double>(), 2.0f, static_cast<ScaleType>(0));
    auto* crossfader = crossfaderOwner.get();
    crossfader->addCrossfadedParameter(0);
    const int fadeLength = crossfader->getFadeLength();
    ASSERT_GT(fadeLength, 1);

    ProgrammableSpecializedAudioProcessorGraph<double> graph(1, 2, 44100.0f);
    graph.setBlockSize(blockSize);
    graph.insertProcessor(0, crossfader);

    std::atomic<int> blocksDone{0};
    std::atomic<bool> changesDone{false};

    std::thread messageThread(
        [&]
        {
            std::mt19937 rng(7);
            auto waitForBlocks = [&](int count)
            {
                // A block that was inside a removed node has ended before the node can be destroyed.
                const int target = blocksDone.load() + count;
                while (blocksDone.load() < target)
                    std::this_thread::yield();
            };
            for (int change = 0; change < numChanges; ++change)
            {
                const int slot = 1 + static_cast<int>(rng() % numSlots);
                switch (rng() % 4)
                {
                case 0:
                case 1:
                    graph.insertProcessor(slot,
                                          pool[static_cast<std::size_t>(2 * (slot - 1) + rng() % 2)].get());
                    break;
                case 2:
                    graph.removeProcessor(slot);
                    waitForBlocks(1);
                    break;
                default:
                    pool[rng() % pool.size()]->setParameterValue(0, rng() % 2 == 0 ? 0.0f : 1.0f);
                    break;
                }
                crossfader->setParameterValue(0, static_cast<float>(rng() % 5) * 0.25f);
                std::this_thread::yield();
            }
            changesDone.store(true);
        });

    std::vector<double> in(blockSize, 0.5), left(blockSize), right(blockSize);
    std::mt19937 midi(11);
    double previous = 0.0;
    double largestStep = 0.0;
    int unwrittenOrUnequal = 0;
    int fades = 0;
    for (int block = 0; block < 400 || !changesDone.load(); ++block)
    {
        if (block % 3 == 0)
            crossfader->setParameterValue(0, static_cast<float>(midi() % 5) * 0.25f);
        std::fill(left.begin(), left.end(), std::nan(""));
        std::fill(right.begin(), right.end(), std::nan(""));
        const bool wasFading = crossfader->isFading();
        graph.processMonoToStereo(in.data(), left.data(), right.data(), blockSize);
        fades += !wasFading && crossfader->isFading();
        for (int i = 0; i < blockSize; ++i)
        {
            if (!(left[static_cast<std::size_t>(i)] == right[static_cast<std::size_t>(i)]))
                ++unwrittenOrUnequal;
            const double y = left[static_cast<std::size_t>(i)];
            largestStep = std::max(largestStep, std::abs(y - previous));
            previous = y;
        }
        blocksDone.fetch_add(1);
    }
    messageThread.join();

    EXPECT_EQ(unwrittenOrUnequal, 0);
    EXPECT_LE(largestStep, 1.0 / fadeLength + 1e-6);
    EXPECT_GT(fades, 0);
}
