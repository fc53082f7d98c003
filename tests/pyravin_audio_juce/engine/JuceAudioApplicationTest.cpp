/*
 * Drives the JUCE processor that wraps the application and checks that the host's parameters, the
 * application and its current program agree. Values enter from the host, from the application or
 * from a MIDI controller inside a block, and are read back at the other ends. Changes made during
 * a block wait in a queue, so the tests call dispatchHandOvers before they look at what the
 * listeners heard.
 */
#include "engine/application/KavaroAudioApplication.h"
#include "juce_ext/AudioApplication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// The bridge owns the application, so a reference taken through getApplication is good only while
// the bridge lives.
std::unique_ptr<Pyravin::juce_ext::AudioApplication> makeBridge()
{
    return std::make_unique<Pyravin::juce_ext::AudioApplication>(
        std::make_unique<KavaroAudioApplication>(false));
}
} // namespace

TEST(JuceAudioApplication, HostParametersAreTheProgramsParameters)
{
    // Declared before the bridge so that it is destroyed after it: JUCE's message manager has to
    // outlive the processor.
    const juce::ScopedJuceInitialiser_GUI juce;
    auto bridge = makeBridge();
    const auto& parameters = bridge->getParameters();
    // A fatal check, because the indexes below reach up to 192.
    ASSERT_EQ(parameters.size(), 193);
    struct Case
    {
        int index;
        const char* name;
    };
    for (const Case& c : {Case{0, "Noise Gate Threshold"}, Case{17, "SBX2 P1"}, Case{100, "AMP P48"},
                          Case{176, "Cab1 Mic Angle"}, Case{192, "Output Level"}})
    {
        // The list holds base class pointers, and getParameterID needs the derived type.
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*>(parameters[c.index]);
        ASSERT_NE(parameter, nullptr) << c.index;
        EXPECT_EQ(parameter->getName(64), juce::String(c.name));
        EXPECT_EQ(parameter->getParameterID(), juce::String(c.name));
        EXPECT_EQ(parameter->getVersionHint(), 0);
    }
    EXPECT_EQ(parameters[192]->getCurrentValueAsText(), juce::String("0.50 "));
    EXPECT_EQ(bridge->getName(), juce::String("QVN Veloria - Marrowind"));
    EXPECT_EQ(bridge->getNumPrograms(), 1);
    // Index 3 lies past the single program and still gives a name.
    EXPECT_EQ(bridge->getProgramName(3), juce::String("Default"));
    EXPECT_FALSE(bridge->producesMidi());

    // Both directions: a host change reaches the application, an application change the host parameter.
    auto& application = static_cast<KavaroAudioApplication&>(bridge->getApplication());
    parameters[192]->setValueNotifyingHost(1.0f);
    // The top of the knob is a gain of 24 dB: 10^(24 / 20) = 15.848932.
    EXPECT_NEAR(application.getOutputGain(), 15.848932f, 1e-4f);
    application.setHostParameterValueNotifyingHost(192, 0.5f);
    EXPECT_EQ(parameters[192]->getValue(), 0.5f);
    EXPECT_EQ(application.getCurrentProgram().getParameterValue(192), 0.5f);
}

TEST(JuceAudioApplication, BlocksAndState)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto bridge = makeBridge();
    // One input and two outputs: JUCE processes in place, so the buffer needs as many channels as
    // the larger of the two counts.
    bridge->setPlayConfigDetails(1, 2, 48000.0, 64);
    bridge->prepareToPlay(48000.0, 64);
    juce::AudioBuffer<float> buffer(2, 64);
    for (int i = 0; i < 64; ++i)
    {
        buffer.setSample(0, i, 0.1f);
        buffer.setSample(1, i, 0.9f); // a device's second input the processor does not have
    }
    juce::MidiBuffer midi;
    bridge->processBlock(buffer, midi);
    // The channels went in with 0.1 and 0.9, so equal outputs show that the second one was
    // overwritten and not passed through.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(buffer.getSample(0, i), buffer.getSample(1, i));

    bridge->getParameters()[191]->setValueNotifyingHost(0.25f);
    juce::MemoryBlock state;
    bridge->getStateInformation(state);
    // A second, fresh bridge reads the state, so the value has to travel through the memory block.
    auto restored = makeBridge();
    restored->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_FLOAT_EQ(restored->getParameters()[191]->getValue(), 0.25f);
}

// A MIDI controller bound to "Output Level" moves it inside a block: JUCE's parameter holds the new value at
// once and the block plays it, but the parameter's listeners (whose notification takes their lock) hear of it
// only when the message thread empties the hand-over queue, once, with the value.
TEST(JuceAudioApplicationFaults, ABoundControllerReachesTheParametersListenersOnTheMessageThread)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto bridge = makeBridge();
    bridge->setPlayConfigDetails(1, 2, 48000.0, 64);
    bridge->prepareToPlay(48000.0, 64);
    auto& application = static_cast<KavaroAudioApplication&>(bridge->getApplication());
    auto* learning = application.getMidiLearnHandler();
    ASSERT_NE(learning, nullptr);
    // Learning takes two steps: the loop starts with the target, index 192 over 0..1, and no
    // message yet; saveCurrentLearning then supplies the message, controller 20.
    learning->startLearningLoop({Pyravin::MidiBinding::Type::Preset, 192, Pyravin::MidiMessageType::None, -1,
                                 0.0f, 1.0f, Pyravin::Variant(), false},
                                nullptr);
    learning->saveCurrentLearning({Pyravin::MidiMessageType::ControlChange, 20}, true);

    struct Listener : juce::AudioProcessorParameter::Listener
    {
        // The vector has no lock, so only the message thread writes to it. A call on another
        // thread is merely counted in the atomic, which keeps the listener itself free of a data
        // race.
        void parameterValueChanged(int index, float value) override
        {
            if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
                callsOffTheMessageThread.fetch_add(1);
            else
                calls.emplace_back(index, value);
        }
        void parameterGestureChanged(int, bool) override {}
        std::atomic<int> callsOffTheMessageThread{0};
        std::vector<std::pair<int, float>> calls;
    } listener;
    auto* parameter = bridge->getParameters()[192];
    parameter->addListener(&listener);

    // The block runs on a thread of its own because the test thread initialised JUCE and therefore
    // is the message thread; run there, a direct notification would look correct.
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 64);
            buffer.clear();
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 20, 127), 0);
            bridge->processBlock(buffer, midi);
        });
    // After the join the block is finished and its writes are visible here, so the checks below
    // need no further synchronisation.
    audio.join();
    EXPECT_EQ(listener.callsOffTheMessageThread.load(), 0);
    EXPECT_TRUE(listener.calls.empty());
    // Controller value 127 is the top of 0..127 and maps to the upper bound 1.0 of the binding.
    EXPECT_EQ(parameter->getValue(), 1.0f);
    EXPECT_NEAR(application.getOutputGain(), 15.848932f, 1e-4f);

    application.dispatchHandOvers();
    const std::vector<std::pair<int, float>> expected = {{192, 1.0f}};
    EXPECT_EQ(listener.calls, expected);
    EXPECT_EQ(application.getCurrentProgram().getParameterValue(192), 1.0f);
    // The queue is empty now, so a second dispatch must not repeat the call.
    application.dispatchHandOvers();
    EXPECT_EQ(listener.calls.size(), 1u);
    // The listener lives on the stack and has to be taken off before it goes out of scope.
    parameter->removeListener(&listener);
}

// The host automates a slot parameter: a value the slot's processors take stays in JUCE's parameter and the
// preset; one they refuse (the reverb's first processor locks "Early Reflections") leaves both at the value
// they held, and the parameter's listeners hear of that value once the message thread empties the hand-over
// queue.
TEST(JuceAudioApplicationFaults, AHostValueTheSlotRefusesLeavesTheHostParameterAtItsValue)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto bridge = makeBridge();
    bridge->setPlayConfigDetails(1, 2, 48000.0, 64);
    bridge->prepareToPlay(48000.0, 64);
    auto& application = static_cast<KavaroAudioApplication&>(bridge->getApplication());
    // Offsets 6 and 9 count from the start of the slot's block; the host index is that start plus
    // the offset, while the processor takes the offset alone.
    constexpr int slot = 7, locked = 6, free = 9;
    KavaroModule::Instance* reverb =
        application.getController().insertModule(Kavaro::Model::DigitalReverb, slot);
    ASSERT_NE(reverb, nullptr);
    const int start = KavaroProgramLayout::getSlotBlockStart(slot);
    juce::AudioProcessorParameter* refused = bridge->getParameters()[start + locked];
    juce::AudioProcessorParameter* taken = bridge->getParameters()[start + free];
    const float held = refused->getValue();
    // Keeps the new value at least 0.4 away from the held one (0.5 gives 0.9, 0.6 gives 0.1).
    // Writing the held value again would pass even if nothing were refused.
    const float other = held > 0.5f ? 0.1f : 0.9f;

    struct Listener : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged(int, float value) override { values.push_back(value); }
        void parameterGestureChanged(int, bool) override {}
        std::vector<float> values;
    } listener;
    refused->addListener(&listener);
    refused->setValueNotifyingHost(other);
    taken->setValueNotifyingHost(0.3f);
    application.dispatchHandOvers();
    refused->removeListener(&listener);

    EXPECT_EQ(refused->getValue(), held);
    EXPECT_EQ(application.getCurrentProgram().getParameterValue(start + locked), held);
    EXPECT_EQ(reverb->getProcessor(1).getParameterValue(locked), held);
    ASSERT_FALSE(listener.values.empty());
    // Only the last call counts, since setValueNotifyingHost may first tell the listeners of the
    // value that is then refused.
    EXPECT_EQ(listener.values.back(), held);
    EXPECT_FLOAT_EQ(taken->getValue(), 0.3f);
    EXPECT_FLOAT_EQ(application.getCurrentProgram().getParameterValue(start + free), 0.3f);
    EXPECT_FLOAT_EQ(reverb->getProcessor(1).getParameterValue(free), 0.3f);
}
