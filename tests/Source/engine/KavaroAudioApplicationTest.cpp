#include "engine/application/KavaroAudioApplication.h"
#include "pyravin_core/messaging/MessageListener.h"
#include "pyravin_core/variant/NamedVariantSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using Pyravin::MidiEvent;
using Pyravin::Variant;
using Layout = KavaroProgramLayout;

namespace
{
/** An application prepared at 48 kHz with blocks of 64, stereo out. */
std::unique_ptr<KavaroAudioApplication> makeApplication(bool standalone = false)
{
    auto application = std::make_unique<KavaroAudioApplication>(standalone);
    application->prepareToPlay(48000.0, 64);
    return application;
}

/** Runs one block of the given left and right input; returns the two output channels. */
std::vector<std::vector<float>> run(KavaroAudioApplication& application, std::vector<float> left,
                                    std::vector<float> right, const std::vector<MidiEvent>& midi = {})
{
    float* channels[2] = {left.data(), right.data()};
    application.processBlock(channels, 2, 2, static_cast<int>(left.size()), midi.data(),
                             static_cast<int>(midi.size()));
    return {left, right};
}
} // namespace

TEST(KavaroAudioApplication, StartsFromTheFactoryPresetWithoutBanks)
{
    auto application = makeApplication();
    auto& banks = application->getProgramBanks();
    ASSERT_EQ(banks.size(), 1);
    EXPECT_EQ(banks.getDefaultProgramBank().getName().toStdString(), "Default");
    ASSERT_EQ(banks.getDefaultProgramBank().size(), 1);
    EXPECT_EQ(application->getCurrentProgram().getName().toStdString(), "01 Dezeroziv Zidevuvudi");
    ASSERT_EQ(application->getNumHostParameters(), 193);
    EXPECT_FLOAT_EQ(application->getHostParameterValue(0), 0.327688f);
    EXPECT_FLOAT_EQ(application->getHostParameterValue(178), 0.000719f);
    EXPECT_FLOAT_EQ(application->getHostParameterValue(192), 0.5f);
    EXPECT_TRUE(application->getCurrentProgram().getMetadataValue("CabsLinkDistance").boolValue());
    EXPECT_EQ(application->getHostParameterText(192, 0).toStdString(), "0.50 ");
    EXPECT_FALSE(application->getCurrentProgram().isModified()) << "nothing has changed the preset yet";
    application->setCurrentProgram(0, true);
    EXPECT_FALSE(application->getCurrentProgram().isModified()) << "a load is no change";

    // Gates: threshold from the preset and switched on; attack and decay as the application sets them.
    auto& gate = application->getNoiseGate(1);
    EXPECT_FLOAT_EQ(gate.getParameterValue(1), 0.327688f);
    EXPECT_EQ(gate.getParameterValue(0), 1.0f);
    EXPECT_NEAR(gate.getParameterValueInRange(2), 5.0f, 1e-4f);
    EXPECT_NEAR(gate.getParameterValueInRange(3), 10.0f, 1e-4f);

    // The preset fills the slots of the models the product has; a slot whose model is still pending stays
    // empty and names it, and its module program is kept in the preset.
    struct SlotCase
    {
        int slot;
        const char* model;   // in the slot, or null
        const char* pending; // the model asked for and not available, or null
    };
    const SlotCase slots[] = {
        {0, "Divu Vu R7", nullptr},
        {1, "Vezidozu Vovizeviz", nullptr},
        {2, "Zuv Edode Vuviri", nullptr},
        {3, nullptr, nullptr},
        {4, "Didurariv Ovizud Avurazoro", nullptr},
        {5, nullptr, nullptr},
        {6, "Graphic Eq", nullptr},
        {7, "Digital Delay", nullptr},
        {8, "Digital Reverb", nullptr},
        {9, nullptr, nullptr},
    };
    auto& controller = application->getController();
    for (const auto& c : slots)
    {
        const auto* instance = controller.getInstance(c.slot);
        EXPECT_EQ(instance != nullptr, c.model != nullptr) << c.slot;
        if (instance != nullptr && c.model != nullptr)
        {
            EXPECT_EQ(instance->getProcessor(0).getName().toStdString(), c.model);
        }
        EXPECT_EQ(controller.getUnavailableModel(c.slot).toStdString(), c.pending ? c.pending : "") << c.slot;
    }
    // The modules rewrite their host blocks: the "EFX3" block follows the reverb's own parameter order.
    const auto& reverb = controller.getInstance(8)->getProcessor(0);
    for (int i = 0; i < reverb.getNumParameters(); ++i)
        EXPECT_EQ(application->getHostParameterValue(137 + i), reverb.getParameterValue(i)) << i;
    EXPECT_EQ(controller.getInstance(8)->getProcessor(1).getParameterValue(4), 0.5f); // "Wet Level"
    controller.synchronizeState();
    EXPECT_TRUE(application->getCurrentProgram().getMetadataValue("Amplifier").isObject());

    // The binder: host 1 to 4 and 173 to 191 reach the chain.
    const auto& binder = application->getParameterBinder();
    for (const auto& [host, chain] : {std::pair{177, 8}, {178, 9}, {186, 17}, {191, 22}, {1, 0}})
        EXPECT_EQ(binder.getForwardBinding(host, -1), chain) << host;
    for (int host : {0, 5, 172, 192})
        EXPECT_FALSE(binder.hasForwardBinding(host)) << host;
}

TEST(KavaroAudioApplication, TheAmplifierSlotTakesTheJCM800)
{
    auto application = makeApplication();
    auto& controller = application->getController();
    auto* instance = controller.insertModule(Kavaro::Model::MarshallJCM800HotModV2, 4);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(controller.getUnavailableModel(4).isNullOrEmpty());
    EXPECT_EQ(application->getChainProcessor().getInstance(4), instance);
    // The factory preset's overdrive in slot 2 runs oversampled with the amplifier.
    EXPECT_EQ(application->getChainProcessor().getOversampledGraph(0).getVirtualIndexes(),
              (std::vector<int>{2, 4}));
    EXPECT_FLOAT_EQ(application->getHostParameterValue(54), 0.6f); // "Gain"
    EXPECT_EQ(controller.resolveParameterName(53).toStdString(), "Vere Ruzirir/Status");
    EXPECT_EQ(controller.resolveParameterName(70).toStdString(), "Unused");
    EXPECT_EQ(controller.resolveParameterName(-1).toStdString(), "-");
    EXPECT_EQ(controller.resolveParameterName(192).toStdString(), "Output Level");
    const Variant& stored = application->getCurrentProgram().getMetadataValue("Amplifier");
    ASSERT_TRUE(stored.isObject());
    EXPECT_EQ(stored.objectValue().get("Model").stringValue().toStdString(), "Vere Ruzirir");

    // A host change of the slot's block reaches both processors, a locked parameter none.
    application->setHostParameterValueNotifyingHost(55, 0.8f);
    EXPECT_FLOAT_EQ(instance->getProcessor(0).getParameterValue(2), 0.8f);
    EXPECT_FLOAT_EQ(instance->getProcessor(1).getParameterValue(2), 0.8f);
    const float circuitMode = instance->getProcessor(1).getParameterValue(9);
    application->setHostParameterValueNotifyingHost(62, 1.0f);
    EXPECT_EQ(instance->getProcessor(1).getParameterValue(9), circuitMode);

    // Replaced models: the Vudave Duzeder takes the slot while the JCM800 waits in the cache.
    auto* replacement = controller.insertModule(Kavaro::Model::VudaveDuzeder, 4);
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(controller.getInstance(4), replacement);
    EXPECT_EQ(replacement->getProcessor(0).getName().toStdString(), "Dodud-Oridud");
    controller.removeModule(4);
    EXPECT_EQ(application->getChainProcessor().getInstance(4), nullptr);
    EXPECT_TRUE(application->getCurrentProgram().getMetadataValue("Amplifier").isNull());
    EXPECT_EQ(controller.insertModule(Kavaro::Model::MarshallJCM800HotModV2, 4), instance);
    // The preset's Didurariv Ovizud Avurazoro and the Vudave Duzeder.
    EXPECT_EQ(controller.getNumCachedInstances(), 2);
}

TEST(KavaroAudioApplication, HooksMapLevelsAndValidateMetadata)
{
    auto application = makeApplication(true);
    struct Level
    {
        float value, outputGain;
    };
    for (const Level& c : {Level{0.0f, 0.0630957f}, Level{0.5f, 1.0f}, Level{1.0f, 15.848932f}})
    {
        application->setHostParameterValueNotifyingHost(192, c.value);
        EXPECT_NEAR(application->getOutputGain(), c.outputGain, 1e-5f) << c.value;
    }
    for (const Level& c : {Level{0.0f, 0.5023773f}, Level{0.5f, 2.0f}, Level{1.0f, 7.9621434f}})
    {
        application->setSessionMetadataValue("InputLevel", Variant(static_cast<double>(c.value)));
        EXPECT_NEAR(application->getInputGain(), c.outputGain, 1e-5f) << c.value;
    }
    application->setHostParameterValueNotifyingHost(0, 0.0f);
    EXPECT_EQ(application->getNoiseGate(0).getParameterValue(0), 0.0f);

    struct Case
    {
        const char* key;
        Variant value;
        const char* message; // null: accepted
    };
    const Case cases[] = {
        {"CabsLinkHPF", Variant(1), "CabsLinkHPF metadata value must be a boolean value"},
        {"CabsLinkLPF", Variant("yes"), "CabsLinkLPF metadata value must be a boolean value"},
        {"Cab1Model", Variant(3), "Cab1Model metadata value must be a string or null"},
        {"Preset BPM", Variant("fast"), "PresetBPM metadata value must be a numeric value"},
        {"Routing", Variant("Dual"),
         "Routing metadata value must be \"Mono\", \"Mono/Stereo\" or \"Stereo\""},
        {"Cab2Type", Variant("Cab2TypeInternal"),
         "Cab2Type metadata value must be \"Cab1TypeInternal\" or \"Cab1TypeExternal\""},
        {"Cab1IRPath", Variant("/no/such/file.wav"), "File: /no/such/file.wav does not exist"},
        {"Cab1Model", Variant(), nullptr},
        {"Routing", Variant("Stereo"), nullptr},
        {"Preset BPM", Variant(1000), nullptr},
    };
    for (const auto& c : cases)
    {
        const auto result = application->setMetadataValue(c.key, c.value);
        EXPECT_EQ(result.success, c.message == nullptr) << c.key;
        if (c.message != nullptr)
        {
            EXPECT_EQ(result.message.toStdString(), c.message) << c.key;
        }
    }
    EXPECT_EQ(application->getRouting(), 2);
    bool hasTempo = false;
    double bpm = 0.0;
    KavaroAudioApplication::StandaloneBasicAudioPlayHead::getInstance().getPosition(hasTempo, bpm);
    EXPECT_EQ(bpm, 960.0);
    application->setMetadataValue("Preset BPM", Variant(90.5));
    KavaroAudioApplication::StandaloneBasicAudioPlayHead::getInstance().getPosition(hasTempo, bpm);
    EXPECT_EQ(bpm, 90.5);
    application->setMetadataValue("Preset BPM", Variant(120.0));

    // A locked routing refuses changes and follows the lock.
    application->setSessionMetadataValue("RoutingLocked", Variant("Mono"));
    EXPECT_EQ(application->getRouting(), 0);
    EXPECT_EQ(application->setMetadataValue("Routing", Variant("Stereo")).message.toStdString(),
              "Routing locked");
    EXPECT_EQ(application->getRouting(), 0);
}

TEST(KavaroAudioApplication, AudioBlockRoutingsAndGuard)
{
    auto application = makeApplication();
    for (int slot = 0; slot < 10; ++slot)
        application->getController().removeModule(slot);
    application->setHostParameterValueNotifyingHost(0, 0.0f);
    std::vector<float> ramp(64), noise(64, 0.25f);
    for (int i = 0; i < 64; ++i)
        ramp[i] = 0.001f * static_cast<float>(i);

    // Mono: the right input has no effect, the right output is the left one.
    auto out = run(*application, ramp, noise);
    EXPECT_EQ(out[0], out[1]);
    EXPECT_EQ(application->getMeterLevel(1), 0.0f);
    EXPECT_EQ(application->getMeterLevel(3), application->getMeterLevel(2));
    EXPECT_FLOAT_EQ(application->getInputPeak(), 0.063f);

    // A finite block whose sum would overflow passes untouched, with no reset.
    std::vector<float> loud(64, 3e38f);
    application->setSessionMetadataValue("InputLevel", Variant(0.0));
    application->getChainProcessor().setParameterValue(2, 0.0f);
    const int tripsBefore = application->getGuardTrips();
    run(*application, loud, loud);
    EXPECT_EQ(application->getGuardTrips(), tripsBefore);
    application->resetMemory();

    // Stereo with an output gain that overflows (the top of its range, +24 dB, on an input near the largest
    // float; a stored 100 is held to that top): every non-finite sample is zeroed, the memory reset once.
    application->setMetadataValue("Routing", Variant("Stereo"));
    application->setSessionMetadataValue("InputLevel", Variant(0.5));
    application->setHostParameterValueNotifyingHost(192, 100.0f);
    EXPECT_EQ(application->getHostParameterValue(192), 1.0f);
    std::vector<float> left(64, 1e38f), right(64, -1e38f);
    out = run(*application, left, right);
    int zeroed = 0;
    for (const auto& channel : out)
        for (float sample : channel)
        {
            ASSERT_TRUE(std::isfinite(sample));
            zeroed += sample == 0.0f ? 1 : 0;
        }
    EXPECT_GT(zeroed, 64);
    EXPECT_EQ(application->getGuardTrips(), tripsBefore + 1);
    for (int meter = 0; meter < 4; ++meter)
        EXPECT_EQ(application->getMeterLevel(meter), 0.0f) << meter;

    // The next block with a sane gain plays again.
    application->setHostParameterValueNotifyingHost(192, 0.5f);
    std::fill(left.begin(), left.end(), 0.1f);
    std::fill(right.begin(), right.end(), -0.1f);
    out = run(*application, left, right);
    EXPECT_EQ(application->getGuardTrips(), tripsBefore + 1);
    EXPECT_TRUE(std::isfinite(out[0][63]) && out[0][63] != 0.0f);
    EXPECT_TRUE(std::isfinite(out[1][63]) && out[1][63] != 0.0f);
}

TEST(KavaroAudioApplication, StateRoundTrip)
{
    auto application = makeApplication();
    application->getController().insertModule(Kavaro::Model::MarshallJCM800HotModV2, 4);
    application->setHostParameterValueNotifyingHost(55, 0.8f);
    application->setHostParameterValueNotifyingHost(191, 0.25f);
    application->setMetadataValue("Routing", Variant("Mono/Stereo"));
    application->setSessionMetadataValue("GUIScalingFactor", Variant(1.25));
    std::vector<uint8_t> state;
    application->getStateInformation(state);
    ASSERT_GE(state.size(), 3u);
    EXPECT_EQ(state.front(), '{');
    EXPECT_EQ(state.back(), 0);
    EXPECT_EQ(state[state.size() - 2], '}');

    auto restored = makeApplication();
    restored->setStateInformation(state.data(), static_cast<int>(state.size()));
    EXPECT_FLOAT_EQ(restored->getHostParameterValue(191), 0.25f);
    EXPECT_EQ(restored->getRouting(), 1);
    EXPECT_EQ(restored->getSessionMetadataValue("GUIScalingFactor").doubleValue(), 1.25);
    auto* amplifier = restored->getController().getInstance(4);
    ASSERT_NE(amplifier, nullptr);
    EXPECT_NEAR(amplifier->getProcessor(1).getParameterValue(2), 0.8f, 1e-6f);
    EXPECT_FLOAT_EQ(restored->getHostParameterValue(55), amplifier->getProcessor(0).getParameterValue(2));

    // A stored value that is not finite as a float, and blocks that are not a state, change nothing.
    std::string text(reinterpret_cast<const char*>(state.data()));
    const auto at = text.find("{ \"Cabs Balance\" : ");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string("{ \"Cabs Balance\" : 0.250000 }").size(), "{ \"Cabs Balance\" : 1e308 }");
    restored->setStateInformation(text.c_str(), static_cast<int>(text.size() + 1));
    EXPECT_TRUE(std::isfinite(restored->getHostParameterValue(191)));
    const char broken[] = "{ not json }";
    restored->setStateInformation(broken, sizeof(broken));
    restored->setStateInformation("{}", 3);
    EXPECT_EQ(restored->getRouting(), 1);
}

TEST(KavaroAudioApplication, MidiBindingsLearnAndControlParameters)
{
    auto application = makeApplication();
    std::vector<float> silence(64, 0.0f);

    // Learn a preset binding of "Output Level" from the first CC. The message thread completes the learn;
    // until it has, learning stays on and later messages neither learn nor act.
    const float before = application->getHostParameterValue(192);
    application->enableMidiLearn(0, 192, 0.2f, 0.8f, Variant(), false, nullptr);
    run(*application, silence, silence, {MidiEvent::controller(1, 7, 10), MidiEvent::controller(10, 7, 64)});
    EXPECT_TRUE(application->getMidiLearnHandler()->isLearning());
    EXPECT_FALSE(application->getMidiLearnHandler()->hasCCBinding(7));
    EXPECT_EQ(application->getHostParameterValue(192), before);
    application->dispatchPostedCalls();
    EXPECT_FALSE(application->getMidiLearnHandler()->isLearning());
    EXPECT_TRUE(application->getCurrentProgram().getMetadataValue("MIDI Bindings").isObject());
    run(*application, silence, silence, {MidiEvent::controller(10, 7, 64)});
    EXPECT_NEAR(application->getHostParameterValue(192), 0.50236f, 1e-5f);
    application->dispatchPostedCalls();
    EXPECT_NEAR(application->getCurrentProgram().getParameterValue(192), 0.50236f, 1e-5f)
        << "the message thread copies the value into the program";

    struct Case
    {
        MidiEvent event;
        float expected;
    };
    for (const Case& c :
         {Case{MidiEvent::controller(1, 7, 0), 0.2f}, Case{MidiEvent::controller(1, 7, 127), 0.8f},
          Case{MidiEvent::controller(3, 8, 0), 0.8f}})
    {
        run(*application, silence, silence, {c.event});
        EXPECT_NEAR(application->getHostParameterValue(192), c.expected, 1e-6f);
    }

    // A program change toggles between the ends of its binding.
    application->enableMidiLearn(0, 1, 0.0f, 1.0f, Variant(), false, nullptr);
    run(*application, silence, silence, {MidiEvent::programChange(1, 5)});
    application->dispatchPostedCalls();
    for (float expected : {0.0f, 1.0f})
    {
        run(*application, silence, silence, {MidiEvent::programChange(1, 5)});
        EXPECT_EQ(application->getHostParameterValue(1), expected);
    }
}

// A block whose MIDI asks more of the message thread than the hand-over queue holds (300 taps of a tap
// binding, nothing dispatched meanwhile) plays exactly as the same block without MIDI; the queue keeps its
// newest records and counts the oldest it dropped.
TEST(KavaroAudioApplication, AFullHandOverQueueDropsTheOldestTapsAndLeavesTheAudioAlone)
{
    auto tapped = makeApplication();
    auto plain = makeApplication();
    std::vector<float> silence(64, 0.0f);
    tapped->enableMidiLearn(0, 176, 1.0f, 2000.0f, Variant(), true, nullptr);
    run(*tapped, silence, silence, {MidiEvent::controller(1, 34, 127)});
    EXPECT_EQ(tapped->dispatchHandOvers(), 1);
    run(*plain, silence, silence);

    std::vector<float> guitar(64);
    for (int i = 0; i < 64; ++i)
        guitar[static_cast<size_t>(i)] = 0.3f * std::sin(0.07f * static_cast<float>(i));
    constexpr int taps = 300;
    const std::vector<MidiEvent> midi(taps, MidiEvent::controller(1, 34, 127));
    const auto withTaps = run(*tapped, guitar, silence, midi);
    const auto without = run(*plain, guitar, silence);
    EXPECT_EQ(withTaps, without);
    const auto capacity = static_cast<int>(Pyravin::AudioApplication::handOverCapacity);
    EXPECT_EQ(tapped->getNumDroppedHandOvers(), static_cast<uint64_t>(taps - capacity));
    EXPECT_EQ(tapped->dispatchHandOvers(), capacity);
    EXPECT_EQ(plain->getNumDroppedHandOvers(), 0u);
}

TEST(KavaroAudioApplication, SpecialActionsAndUndo)
{
    auto application = makeApplication();
    auto& bank = application->getProgramBanks().getDefaultProgramBank();
    for (const char* name : {"02 Second", "03 Third"})
    {
        Pyravin::Program program = application->getCurrentProgram();
        program.setName(name);
        bank.addProgram(program, false);
    }
    std::vector<float> silence(64, 0.0f);
    application->enableMidiLearn(1, Pyravin::MidiBinding::SpecialParameterId::PresetNext, 0.0f, 1.0f,
                                 Variant(), false, nullptr);
    run(*application, silence, silence, {MidiEvent::controller(1, 20, 127)});
    application->dispatchPostedCalls();

    // A footswitch sends 127 on press and 0 on release: one program per press, wrapping at the end.
    struct Step
    {
        int value;
        int expectedProgram;
    };
    for (const Step& step : {Step{127, 1}, Step{0, 1}, Step{127, 2}, Step{0, 2}, Step{127, 0}})
    {
        run(*application, silence, silence, {MidiEvent::controller(1, 20, step.value)});
        application->dispatchPostedCalls();
        EXPECT_EQ(bank.getDefaultProgramIndex(), step.expectedProgram) << step.value;
    }

    // "Preset - User selected" jumps to the named program; "Tuner - Show/Hide" reaches the listeners as
    // message 7; "Metronome - On/Off" does nothing.
    struct TunerListener : Pyravin::MessageListener
    {
        int toggles = 0;
        void onMessage(Pyravin::MessageBroadcaster*, const Pyravin::Message& message) override
        {
            toggles += message.type == KavaroAudioApplication::Message::TunerShowHide ? 1 : 0;
        }
    } listener;
    application->attachListener(&listener);
    Pyravin::NamedVariantSet selection;
    selection.set("Bank", Variant("default"));
    selection.set("Preset", Variant("02 second"));
    struct Special
    {
        int target;
        Variant data;
        int controller;
    };
    for (const Special& special :
         {Special{Pyravin::MidiBinding::SpecialParameterId::PresetUserSelected, Variant(selection), 21},
          Special{Pyravin::MidiBinding::SpecialParameterId::TunerShowHide, Variant(), 22},
          Special{Pyravin::MidiBinding::SpecialParameterId::MetronomeOnOff, Variant(), 23}})
    {
        application->enableMidiLearn(1, special.target, 0.0f, 1.0f, special.data, false, nullptr);
        run(*application, silence, silence, {MidiEvent::controller(1, special.controller, 127)});
        application->dispatchPostedCalls();
        run(*application, silence, silence, {MidiEvent::controller(1, special.controller, 127)});
        application->dispatchPostedCalls();
    }
    EXPECT_EQ(bank.getDefaultProgramIndex(), 1);
    EXPECT_EQ(listener.toggles, 1);
    application->detachListener(&listener);

    // Undo and redo of a gesture and of metadata; a refused undo does not move the position.
    auto& history = application->getUndoRedoHandler();
    application->setHostParameterValueNotifyingHost(192, 0.25f);
    application->beginHostParameterGesture(192);
    application->setHostParameterValueNotifyingHost(192, 0.75f);
    application->endHostParameterGesture(192);
    EXPECT_TRUE(history.undo());
    EXPECT_EQ(application->getHostParameterValue(192), 0.25f);
    EXPECT_TRUE(history.redo());
    EXPECT_EQ(application->getHostParameterValue(192), 0.75f);

    application->setMetadataValue("Routing", Variant("Stereo"));
    application->setSessionMetadataValue("RoutingLocked", Variant("Stereo"));
    const int position = history.getPosition();
    EXPECT_FALSE(history.undo());
    EXPECT_EQ(history.getPosition(), position);
    application->setSessionMetadataValue("RoutingLocked", Variant());
    EXPECT_TRUE(history.undo());
    EXPECT_EQ(application->getCurrentProgram().getMetadataValue("Routing").stringValue().toStdString(),
              "Mono");

    application->setCurrentProgram(1, false); // the current one: nothing happens
    EXPECT_TRUE(history.canUndo());
    application->setCurrentProgram(2, false);
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
}
