#pragma once

#include "pyravin_audio/application/AudioApplication.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace Pyravin::juce_ext
{

/** A framework string as a JUCE string (its UTF-8 up to the first NUL); null gives an empty string. */
juce::String toJuceString(const Pyravin::String& text);
/** A JUCE string as a framework string. */
Pyravin::String fromJuceString(const juce::String& text);

/**
 * The framework application as JUCE sees it: a juce::AudioProcessor with one stereo input and one stereo
 * output bus that owns the application and forwards JUCE's calls to it. It makes one
 * juce::AudioParameterFloat per host parameter (identifier and name: the parameter's name, version hint 0,
 * the value text of the parameter's descriptor) and connects them to the application, so that setting a host
 * parameter from the application goes through JUCE and JUCE's notifications come back to it; posted calls go
 * to JUCE's message loop; a timer on the message thread empties the application's hand-over queue (what the
 * audio thread hands over without locking or allocating) every 10 ms, and with it tells the parameters'
 * listeners of the values blocks stored (JUCE's notification locks, so a block never sends it); the host's
 * play head reaches the application's tempo step. JUCE sees one program named "Default".
 */
class AudioApplication : public juce::AudioProcessor,
                         private juce::AudioProcessorParameter::Listener,
                         private Pyravin::AudioApplication::HostParameterConnection
{
public:
    /** The MIDI messages of one block the application receives; a block's messages past these are left out. */
    static constexpr int maxMidiEventsPerBlock = 4096;

    /** Takes the application over; its host parameters must be registered. */
    explicit AudioApplication(std::unique_ptr<Pyravin::AudioApplication> application);
    ~AudioApplication() override;

    /** The bridge that owns the application, or null (editors built around the application reach JUCE's
        processor through it). */
    static AudioApplication* getBridgeOf(const Pyravin::AudioApplication& application);

    Pyravin::AudioApplication& getApplication() noexcept { return *application; }
    const Pyravin::AudioApplication& getApplication() const noexcept { return *application; }

    /** The application's product name, as its descriptor gives it. */
    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int blockSize) override;
    void releaseResources() override { application->releaseResources(); }
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return "Default"; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock& destination) override;

    /** Whether the program may quit now; a failure's message says why not. The application always may. */
    virtual juce::Result canQuit() { return juce::Result::ok(); }
    void setStateInformation(const void* data, int sizeInBytes) override;

    /** The text a continuous host parameter shows for a value of its range. */
    static juce::String valueToText(const Pyravin::ParametricComponent::Descriptor& descriptor, float value,
                                    int maximumLength);

private:
    class HostPlayHead;
    class HandOverDispatcher;

    void parameterValueChanged(int index, float value) override;
    void parameterGestureChanged(int index, bool starting) override;

    float getValue(int index) const override;
    void setValue(int index, float value) override;
    void setValueNotifyingHost(int index, float value) override;
    void notifyHost(int index, float value) override;
    void beginGesture(int index) override;
    void endGesture(int index) override;

    std::unique_ptr<Pyravin::AudioApplication> application;
    std::unique_ptr<HostPlayHead> hostPlayHead;
    std::unique_ptr<HandOverDispatcher> handOverDispatcher;
    std::vector<juce::AudioParameterFloat*> parameters;
    std::vector<Pyravin::MidiEvent> midiEvents;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    /** The parameter whose listeners notifyHost is telling (its report back is not the application's). */
    std::atomic<int> notifyingIndex{-1};
};

} // namespace Pyravin::juce_ext
