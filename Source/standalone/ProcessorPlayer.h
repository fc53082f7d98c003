#pragma once

#include "standalone/MidiInputQueue.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <vector>

/**
    Plays one processor from an audio device's callback with the MIDI inputs' messages, as JUCE's
    AudioProcessorPlayer does (the same channel layout, preparation, play head and silence while the processor
    is suspended), but with every buffer made before the device starts: the MIDI of a block comes through a
    MidiInputQueue into a MidiBuffer reserved for the densest block, so that no MIDI input allocates on the
    audio thread, and a block never waits for a lock (while the message thread changes the processor the block
    is silent).

    setProcessor runs on the message thread; the device callbacks on the device's thread; MIDI input on the
    MIDI input threads.
*/
class ProcessorPlayer : public juce::AudioIODeviceCallback, public juce::MidiInputCallback
{
public:
    ProcessorPlayer();
    ~ProcessorPlayer() override;

    /** Plays processorToPlay (null: silence), prepared for the running device if there is one; the processor
        played before is released. */
    void setProcessor(juce::AudioProcessor* processorToPlay);
    juce::AudioProcessor* getCurrentProcessor() const noexcept { return processor; }

    void audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                          float* const* outputChannelData, int numOutputChannels,
                                          int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override;

private:
    struct NumChannels
    {
        int ins = 0, outs = 0;
    };
    class PlayHead;

    NumChannels findMostSuitableLayout(const juce::AudioProcessor& candidate) const;
    void prepare(juce::AudioProcessor& candidate);
    void resizeChannels();
    void prepareChannels(const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                         int numSamples);

    juce::CriticalSection lock;
    juce::AudioProcessor* processor = nullptr;
    bool isPrepared = false;
    double sampleRate = 0.0;
    int blockSize = 0;
    NumChannels deviceChannels, defaultProcessorChannels, actualProcessorChannels;
    std::vector<float*> channels;
    /** The processor's inputs beyond the device's outputs. */
    juce::AudioBuffer<float> extraInputs;
    MidiInputQueue midiInput;
    juce::MidiBuffer blockMidi;
    uint64_t sampleCount = 0;
};
