#include "AudioThreadRunner.h"
#include "GeneratedCabinetFolder.h"
#include "engine/application/KavaroAudioApplication.h"
#include "pyravin_audio/application/MidiEvent.h"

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

// The audio thread plays the chain while the message thread changes cabinet models (two generated cabinets
// and one the library lacks), cabinet types, the balance and the microphone: each new grid and kernel is
// built on the message thread and taken whole at a block start, every block stays finite and nothing races.
TEST(KavaroThreadSafety, CabinetChangesWhileBlocksRun)
{
    const auto names = PyravinTest::factoryPresetCabinets();
    PyravinTest::GeneratedCabinetFolder cabinets(names);
    KavaroCabinetManager manager(Pyravin::File(Pyravin::String(cabinets.path().string())), "kvc");
    KavaroAudioProcessor chain(manager, 44100.0f);
    chain.setSampleRate(48000.0f);
    chain.setBlockSize(64);
    const Pyravin::Variant models[] = {Pyravin::Variant(names[0].c_str()), Pyravin::Variant(names[1].c_str()),
                                       Pyravin::Variant("No Such Cabinet")};
    PyravinTest::AudioThreadRunner<KavaroAudioProcessor> audio(chain);
    for (int round = 0; round < 6; ++round)
    {
        chain.setMetadataValue("Cab1Model", models[round % 3]);
        chain.setMetadataValue("Cab2Model", models[(round + 1) % 3]);
        chain.setParameterValue(KavaroAudioProcessor::Parameter::balance,
                                0.25f * static_cast<float>(round % 5));
        chain.setMetadataValue("Cab1Type",
                               Pyravin::Variant(round % 2 ? "Cab1TypeExternal" : "Cab1TypeInternal"));
        chain.setParameterValue(KavaroAudioProcessor::Parameter::firstCabinet1,
                                0.15f * static_cast<float>(round));
        chain.setParameterValue(KavaroAudioProcessor::Parameter::firstCabinet2 + 2,
                                0.1f * static_cast<float>(round));
    }
    audio.stop(audio.getBlocks() + 20);
    EXPECT_TRUE(audio.allOutputFinite());
    EXPECT_EQ(chain.getLoadedCabinetIndex(0), -1); // round 5 named the cabinet the library lacks
    EXPECT_EQ(chain.getLoadedCabinetIndex(1), manager.getCabinetIndex(names[0].c_str()));
}

// A MIDI controller bound to "Cab1 Mic X Position" moves the microphone from inside the audio blocks while
// the message thread moves its Y position, changes the cabinet model and the level: the kernels are built off
// the audio thread, every block stays finite, nothing races, and the last position the controller sent plays
// within two fades of its build.
TEST(KavaroThreadSafety, MidiMicrophoneMovesWhileBlocksRun)
{
    const auto names = PyravinTest::factoryPresetCabinets();
    PyravinTest::GeneratedCabinetFolder cabinets(names);
    KavaroCabinetManager manager(Pyravin::File(Pyravin::String(cabinets.path().string())), "kvc");
    auto application = std::make_unique<KavaroAudioApplication>(
        false, KavaroAudioApplication::ServiceLayerFactory{}, manager);
    application->prepareToPlay(48000.0, 64);
    constexpr int micX = 173, micY = 174, cab1Level = 181, controllerNumber = 20;

    std::vector<float> left(64), right(64);
    int counter = 0;
    auto playBlock = [&](int numEvents, const Pyravin::MidiEvent* events)
    {
        for (int i = 0; i < 64; ++i)
        {
            left[i] = 0.3f * std::sin(0.05f * static_cast<float>(counter++));
            right[i] = 0.0f;
        }
        float* channels[2] = {left.data(), right.data()};
        application->processBlock(channels, 1, 2, 64, events, numEvents);
        for (int i = 0; i < 64; ++i)
            if (!std::isfinite(left[i]))
                return false;
        return true;
    };
    application->enableMidiLearn(0, micX, 0.0f, 1.0f, Pyravin::Variant(), false, nullptr);
    const auto learn = Pyravin::MidiEvent::controller(1, controllerNumber, 64);
    ASSERT_TRUE(playBlock(1, &learn));
    application->dispatchPostedCalls();

    std::atomic<bool> running{true};
    std::atomic<bool> finite{true};
    std::atomic<int> blocks{0};
    int lastValue = 0;
    std::thread audio(
        [&]
        {
            for (int b = 0; running.load() || b < 400; ++b)
            {
                const int value = (b * 37) % 128;
                const auto move = Pyravin::MidiEvent::controller(1, controllerNumber, value);
                const bool moves = b % 5 == 0;
                if (moves)
                    lastValue = value;
                if (!playBlock(moves ? 1 : 0, &move))
                    finite.store(false);
                blocks.fetch_add(1);
            }
        });
    const Pyravin::Variant models[] = {Pyravin::Variant(names[0].c_str()),
                                       Pyravin::Variant(names[1].c_str())};
    for (int round = 0; round < 6; ++round)
    {
        application->setHostParameterValueNotifyingHost(micY, 0.1f * static_cast<float>(round));
        application->setMetadataValue("Cab1Model", models[round % 2]);
        application->setHostParameterValueNotifyingHost(cab1Level, 0.5f + 0.05f * static_cast<float>(round));
        application->dispatchPostedCalls();
    }
    running.store(false);
    audio.join();
    EXPECT_TRUE(finite.load());

    // Cabinet 1's left processor plays in the mono routing: once the builds are done, a fade already running
    // ends and the last move's fade follows, 150 blocks each at 48 kHz.
    auto& cabinet = application->getChainProcessor().getBuiltInCabinet(0, 0);
    cabinet.waitForPendingMoves();
    const float expected = static_cast<float>(lastValue) / 127.0f;
    for (int b = 0; b < 2 * 152 && cabinet.getActiveCore().getParameterValue(1) != expected; ++b)
        ASSERT_TRUE(playBlock(0, nullptr));
    EXPECT_EQ(cabinet.getActiveCore().getParameterValue(1), expected);
    EXPECT_EQ(application->getGuardTrips(), 0);
}
