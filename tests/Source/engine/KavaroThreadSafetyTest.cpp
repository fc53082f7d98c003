#include "AudioThreadRunner.h"
#include "GeneratedCabinetFolder.h"
#include "engine/application/KavaroAudioApplication.h"
#include "engine/application/KavaroProgramLayout.h"
#include "engine/application/PlayerFiles.h"
#include "pyravin_audio/application/MidiEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
/** The application on the factory preset's generated cabinets at 48 kHz, block 64, played a quiet sine, with
    a MIDI controller learnt for one of its parameters. */
struct ControlledApplication
{
    ControlledApplication()
        : names(PyravinTest::factoryPresetCabinets()), cabinets(names),
          manager(Pyravin::File(Pyravin::String(cabinets.path().string())), "kvc"),
          application(std::make_unique<KavaroAudioApplication>(
              false, KavaroAudioApplication::ServiceLayerFactory{}, manager))
    {
        application->prepareToPlay(48000.0, 64);
    }

    /** Binds controller number (channel 1) to the parameter by a learn completed in a block. */
    bool learnController(int parameterIndex, int controllerNumber)
    {
        application->enableMidiLearn(0, parameterIndex, 0.0f, 1.0f, Pyravin::Variant(), false, nullptr);
        const auto learn = Pyravin::MidiEvent::controller(1, controllerNumber, 64);
        const bool finite = playBlock(1, &learn);
        application->dispatchPostedCalls();
        return finite;
    }

    /** One block of the sine with the given MIDI events; whether every sample came out finite. */
    bool playBlock(int numEvents, const Pyravin::MidiEvent* events)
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
    }

    std::vector<std::string> names;
    PyravinTest::GeneratedCabinetFolder cabinets;
    KavaroCabinetManager manager;
    std::unique_ptr<KavaroAudioApplication> application;
    std::vector<float> left = std::vector<float>(64), right = std::vector<float>(64);
    int counter = 0;
};
} // namespace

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
    constexpr int micX = 173, micY = 174, cab1Level = 181, controllerNumber = 20;
    ControlledApplication rig;
    ASSERT_TRUE(rig.learnController(micX, controllerNumber));
    const auto& names = rig.names;
    auto& application = rig.application;
    const auto playBlock = [&](int numEvents, const Pyravin::MidiEvent* events)
    { return rig.playBlock(numEvents, events); };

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

// A MIDI controller bound to the cabinet balance re-blends the amplifier's speaker load from inside the audio
// blocks while the message thread changes the cabinet models (each brings its own load) and the amplifier:
// one thread at a time computes and publishes the amplifier's load, every block stays finite and nothing
// races; once the controller stops, the amplifier holds the blend of its last value.
TEST(KavaroThreadSafety, MidiBalanceMovesWhileCabinetsAndAmplifiersChange)
{
    constexpr int balance = KavaroProgramLayout::Index::cabsBalance, controllerNumber = 21;
    ControlledApplication rig;
    ASSERT_TRUE(rig.learnController(balance, controllerNumber));
    const auto& names = rig.names;
    auto& manager = rig.manager;
    auto& application = rig.application;
    const auto playBlock = [&](int numEvents, const Pyravin::MidiEvent* events)
    { return rig.playBlock(numEvents, events); };

    std::atomic<bool> running{true};
    std::atomic<bool> finite{true};
    std::thread audio(
        [&]
        {
            for (int b = 0; running.load() || b < 300; ++b)
            {
                const auto move = Pyravin::MidiEvent::controller(1, controllerNumber, (b * 37) % 128);
                if (!playBlock(b % 2, &move))
                    finite.store(false);
            }
        });
    auto& controller = application->getController();
    const Kavaro::Model::Value amplifiers[] = {Kavaro::Model::MarshallJCM800HotModV2,
                                               Kavaro::Model::DidurarivOvizudAvurazoro};
    const Pyravin::Variant models[] = {Pyravin::Variant(names[0].c_str()),
                                       Pyravin::Variant(names[1].c_str())};
    for (int round = 0; round < 6; ++round)
    {
        application->setMetadataValue("Cab1Model", models[round % 2]);
        application->setMetadataValue("Cab2Model", models[(round + 1) % 2]);
        if (round % 3 == 2)
            controller.insertModule(amplifiers[round % 2], 4);
        application->dispatchPostedCalls();
    }
    running.store(false);
    audio.join();
    EXPECT_TRUE(finite.load());

    // Round 5 left cabinet 2 on the first model; the balance all the way over plays cabinet 2's load alone.
    const auto last = Pyravin::MidiEvent::controller(1, controllerNumber, 127);
    ASSERT_TRUE(playBlock(1, &last));
    application->dispatchPostedCalls();
    const Pyravin::SpeakerReactiveLoad expected =
        manager.getCabinet(manager.getCabinetIndex(names[0].c_str()))->speakerLoad;
    const Pyravin::SpeakerReactiveLoad blended = application->getChainProcessor().getBlendedSpeakerLoad();
    EXPECT_EQ(blended.R0, expected.R0);
    EXPECT_EQ(blended.RP, expected.RP);
    EXPECT_EQ(blended.L3, expected.L3);
    EXPECT_EQ(application->getGuardTrips(), 0);
}

// The audio thread sends CC and PC messages that drive parameters, tap bindings and special actions, and
// completes the learns the message thread arms, while the message thread imports global bindings, sets
// ranges, removes bindings, loads presets and empties the hand-over queue: the audio thread reads only
// published tables, every block stays finite and nothing races (run under ThreadSanitizer). The parameter
// bindings drive "Output Level", an atomic gain: the hand-over is under test here, not the chain's own
// parameter changes.
TEST(KavaroThreadSafety, MidiLearnsAndBindingsWhileTheMessageThreadChangesTablesAndPresets)
{
    using Special = Pyravin::MidiBinding::SpecialParameterId;
    using Pyravin::MidiEvent;
    using Pyravin::Variant;
    auto application = std::make_unique<KavaroAudioApplication>(false);
    application->prepareToPlay(48000.0, 64);
    auto& handler = *application->getMidiLearnHandler();
    auto& bank = application->getProgramBanks().getDefaultProgramBank();
    for (const char* name : {"02 Second", "03 Third"})
    {
        Pyravin::Program program = application->getCurrentProgram();
        program.setName(name);
        bank.addProgram(program, false);
    }

    char pattern[] = "/tmp/kavaro-midi-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    const Pyravin::File importable(Pyravin::String((folder + "/bindings.kvmb").c_str()));
    {
        Pyravin::MidiLearnHandler source(KavaroProgramLayout::buildPrototype(), importable,
                                         PlayerFiles::storeOf<PlayerFiles::globalMidiBindings>(),
                                         "MIDI Bindings");
        for (const auto& [target, number] :
             {std::pair{192, 40}, std::pair{192, 41}, std::pair{int{Special::TunerShowHide}, 42}})
        {
            source.startLearningLoop({Pyravin::MidiBinding::Type::Global, target,
                                      Pyravin::MidiMessageType::None, -1, 0.0f, 1.0f, Variant(), false},
                                     nullptr);
            source.saveCurrentLearning({0, static_cast<uint8_t>(number)}, true);
        }
    }

    std::atomic<bool> running{true};
    std::atomic<bool> finite{true};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            std::vector<float> left(64), right(64);
            for (int b = 0; running.load() || b < 200; ++b)
            {
                for (int i = 0; i < 64; ++i)
                {
                    left[static_cast<size_t>(i)] = 0.3f * std::sin(0.05f * static_cast<float>(b * 64 + i));
                    right[static_cast<size_t>(i)] = 0.0f;
                }
                const MidiEvent events[] = {MidiEvent::controller(1, 40 + b % 4, (b * 37) % 128),
                                            MidiEvent::programChange(1, 3 + b % 2),
                                            MidiEvent::controller(1, 34, 127),
                                            MidiEvent::controller(1, 21, b % 128)};
                float* channels[2] = {left.data(), right.data()};
                application->processBlock(channels, 1, 2, 64, events, b % 3 == 0 ? 4 : 2);
                for (int i = 0; i < 64; ++i)
                    if (!std::isfinite(left[static_cast<size_t>(i)]))
                        finite.store(false);
                blocks.fetch_add(1);
                // A block every 0.2 ms: faster than a device's, yet not a flood of special actions that keeps
                // the message thread from ever catching up.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });

    int learned = 0;
    for (int round = 0; round < 60; ++round)
    {
        struct Learn
        {
            int scope, target;
            float minimum, maximum;
            bool tap;
        };
        const Learn learns[] = {{0, 192, 0.2f, 0.8f, false},
                                {1, 192, 0.0f, 1.0f, false},
                                {0, 192, 0.1f, 0.9f, false},
                                {1, Special::TapTempo, 0.0f, 1.0f, true},
                                {0, Special::TunerShowHide, 0.0f, 1.0f, false}};
        const Learn& learn = learns[round % 5];
        if (!handler.isLearning())
            application->enableMidiLearn(learn.scope, learn.target, learn.minimum, learn.maximum, Variant(),
                                         learn.tap, nullptr);
        if (round % 10 == 5)
            handler.importGlobalBindingsFromFile(importable);
        handler.setGlobalBindingMinValue(192, 0.1f * static_cast<float>(round % 3));
        handler.setGlobalBindingMaxValue(192, 0.9f);
        handler.setPresetBindingMinValue(192, 0.25f);
        handler.setPresetBindingMaxValue(176, 1500.0f);
        if (round % 4 == 3)
        {
            handler.removePresetBinding(192, {Pyravin::MidiMessageType::ControlChange, 41});
            handler.removeGlobalBinding(192, {Pyravin::MidiMessageType::ControlChange, 40});
        }
        if (round % 6 == 2)
            application->setCurrentProgram(round % 3, true);
        const int blocksNow = blocks.load();
        while (blocks.load() < blocksNow + 2)
            std::this_thread::yield();
        const bool wasLearning = handler.isLearning();
        application->dispatchPostedCalls();
        learned += wasLearning && !handler.isLearning() ? 1 : 0;
    }
    running.store(false);
    audio.join();
    // The first dispatch may complete learns and publish; tables replaced then are freed by the next one.
    application->dispatchPostedCalls();
    application->dispatchPostedCalls();
    std::filesystem::remove_all(folder);

    EXPECT_TRUE(finite.load());
    EXPECT_GT(learned, 10) << "learns complete while the message thread works";
    EXPECT_EQ(handler.getNumRetiredTables(), 0u) << "no block holds replaced tables any more";
    EXPECT_EQ(application->getGuardTrips(), 0);
}
