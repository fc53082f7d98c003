/*
 * Joins an application to JUCE in both directions: JUCE's calls for audio, state and parameter
 * changes go down to the owned application, and the application's parameter writes go up through
 * the juce::AudioParameterFloat objects made in the constructor. One index names the same
 * parameter on both sides, because a single loop adds each one to JUCE and to the parameters
 * vector. Work for the message thread leaves the application as posted calls or through a timer. A
 * process-wide list under a mutex leads from an application back to its bridge. The destructor
 * cuts these callbacks before it frees the application.
 */
#include "juce_ext/AudioApplication.h"

#include "pyravin_core/text/JuceStringBridge.h"

#include <algorithm>
#include <mutex>

namespace Pyravin::juce_ext
{

juce::String toJuceString(const Pyravin::String& text)
{
    return text.isNull() ? juce::String() : juce::String::fromUTF8(text.getCharPointer());
}

Pyravin::String fromJuceString(const juce::String& text)
{
    return Pyravin::String(text.toRawUTF8());
}

const juce::String AudioApplication::getName() const
{
    return toJuceString(application->getProperties().getName());
}

namespace
{
/** Every living bridge, for getBridgeOf. */
struct Bridges
{
    std::mutex lock;
    std::vector<AudioApplication*> list;

    static Bridges& get()
    {
        // Built on first use, which C++ makes thread-safe, so a bridge constructed during static
        // initialisation still finds a ready list.
        static Bridges bridges;
        return bridges;
    }
};
} // namespace

AudioApplication* AudioApplication::getBridgeOf(const Pyravin::AudioApplication& application)
{
    Bridges& bridges = Bridges::get();
    // The lock covers only the search. The pointer is used after it is released, so the caller
    // must keep the bridge from being destroyed meanwhile.
    const std::lock_guard<std::mutex> guard(bridges.lock);
    for (AudioApplication* bridge : bridges.list)
        if (bridge->application.get() == &application)
            return bridge;
    return nullptr;
}

/** The host's play head as the application's tempo source: the tempo of the position, when there is one. */
class AudioApplication::HostPlayHead : public Pyravin::AudioApplication::PlayHead
{
public:
    explicit HostPlayHead(juce::AudioProcessor& processor) : processor(processor) {}

    bool getPosition(bool& hasTempo, double& bpm) const override
    {
        juce::AudioPlayHead* head = processor.getPlayHead();
        if (head == nullptr)
            return false;
        const auto position = head->getPosition();
        if (!position.hasValue())
            return false;
        // A position without a tempo still answers true, with hasTempo false and bpm 0.0, so
        // callers must test hasTempo before using bpm. The earlier false returns leave both
        // outputs untouched.
        const auto tempo = position->getBpm();
        hasTempo = tempo.hasValue();
        bpm = hasTempo ? *tempo : 0.0;
        return true;
    }

private:
    juce::AudioProcessor& processor;
};

/** Empties the application's hand-over queue on the message thread. */
class AudioApplication::HandOverDispatcher : public juce::Timer
{
public:
    explicit HandOverDispatcher(Pyravin::AudioApplication& application) : application(application)
    {
        startTimer(10);
    }
    // Stopped here, while the object is still whole, so that no callback can run on a partly
    // destroyed dispatcher.
    ~HandOverDispatcher() override { stopTimer(); }

    void timerCallback() override { application.dispatchHandOvers(); }

private:
    Pyravin::AudioApplication& application;
};

// Both buses start disabled, so the channel counts follow the layout the host enables. The
// parameters come first, then the links that use them, then the list entry and the timer.
AudioApplication::AudioApplication(std::unique_ptr<Pyravin::AudioApplication> owned)
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), false)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), false)),
      application(std::move(owned)), hostPlayHead(std::make_unique<HostPlayHead>(*this))
{
    const int count = application->getNumHostParameters();
    for (int i = 0; i < count; ++i)
    {
        const auto& descriptor = application->getHostParameterDescriptor(i);
        const juce::String name = toJuceString(application->getHostParameterName(i, 0));
        const auto range = descriptor.range;
        // JUCE takes the conversion from 0..1 to a real value first and its inverse second; both
        // have the same signature, so swapping them would still compile. The lambdas capture
        // copies, because JUCE calls them long after this iteration.
        juce::NormalisableRange<float> normalisable(
            range.start, range.end, [range](float, float, float x) { return range.toReal(x); },
            [range](float, float, float value) { return range.toNormalised(value); });
        // The application's value is normalised while JUCE wants the default in range units, hence
        // toReal.
        auto* parameter =
            new juce::AudioParameterFloat(juce::ParameterID(name, 0), name, normalisable,
                                          range.toReal(application->getHostParameterValue(i)),
                                          juce::AudioParameterFloatAttributes().withStringFromValueFunction(
                                              [descriptor](float value, int maximumLength)
                                              { return valueToText(descriptor, value, maximumLength); }));
        parameter->addListener(this);
        // JUCE owns the parameter from here on. The raw pointers in the vector stay valid because
        // the AudioProcessor base outlives this class's members.
        addParameter(parameter);
        parameters.push_back(parameter);
    }
    // Connected after the loop, since the connection's methods index into the finished vector.
    application->connectHostParameters(this);

    // A posted call can still be queued when the bridge dies. It then finds the token expired and
    // does nothing, which requires the bridge to be destroyed on the message thread, where these
    // calls run.
    std::weak_ptr<bool> weak = alive;
    application->setMessagePoster(
        [weak](Pyravin::AudioApplication::Call call)
        {
            juce::MessageManager::callAsync(
                [weak, call = std::move(call)]
                {
                    if (weak.lock())
                        call();
                });
        });
    // An application that already has a play head keeps it.
    if (application->getPlayHead() == nullptr)
        application->setPlayHead(hostPlayHead.get());

    Bridges& bridges = Bridges::get();
    const std::lock_guard<std::mutex> guard(bridges.lock);
    bridges.list.push_back(this);
    handOverDispatcher = std::make_unique<HandOverDispatcher>(*application);
}

AudioApplication::~AudioApplication()
{
    {
        // Leaving the list comes first, so that a search from another thread cannot read the
        // application pointer while it is being reset.
        Bridges& bridges = Bridges::get();
        const std::lock_guard<std::mutex> guard(bridges.lock);
        bridges.list.erase(std::remove(bridges.list.begin(), bridges.list.end(), this), bridges.list.end());
    }
    // The timer refers to the application and must be gone before it.
    handOverDispatcher.reset();
    alive.reset();
    for (auto* parameter : parameters)
        parameter->removeListener(this);
    application->connectHostParameters(nullptr);
    // A play head set by someone else is left in place.
    if (application->getPlayHead() == hostPlayHead.get())
        application->setPlayHead(nullptr);
    // As the first declared member the application would otherwise be destroyed last, after the
    // play head and the parameter vector; this frees it while they still exist.
    application.reset();
}

juce::String AudioApplication::valueToText(const Pyravin::ParametricComponent::Descriptor& descriptor,
                                           float value, int maximumLength)
{
    return toJuceString(Pyravin::AudioApplication::valueToText(descriptor, value, maximumLength));
}

void AudioApplication::prepareToPlay(double sampleRate, int blockSize)
{
    // Room for the MIDI of one block, made here so that the block never allocates for it.
    midiEvents.reserve(maxMidiEventsPerBlock);
    // Set before preparing, so that the application prepares for the current bus layout.
    application->setNumOutputChannels(getTotalNumOutputChannels());
    application->prepareToPlay(sampleRate, blockSize);
}

void AudioApplication::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Clearing keeps the reserved capacity.
    midiEvents.clear();
    for (const auto metadata : midi)
    {
        // At full capacity push_back would allocate on the audio thread, so further messages are
        // dropped. Messages over three bytes, such as most SysEx, are dropped too.
        if (midiEvents.size() == midiEvents.capacity() || metadata.numBytes > 3 || metadata.numBytes < 1)
            continue;
        Pyravin::MidiEvent event;
        event.size = metadata.numBytes;
        for (int i = 0; i < metadata.numBytes; ++i)
            event.data[i] = metadata.data[i];
        event.samplePosition = metadata.samplePosition;
        midiEvents.push_back(event);
    }
    const int outputs = std::min(getTotalNumOutputChannels(), buffer.getNumChannels());
    // Processing is in place, so inputs cannot exceed outputs: stereo in and mono out gives one of
    // each.
    const int inputs = std::min(getTotalNumInputChannels(), outputs);
    // The flag is read before getArrayOfWritePointers, which resets it. In a cleared buffer each
    // output channel already holds silence and counts as an input: with no inputs and two outputs
    // the application gets 2 and 2 instead of 0 and 2.
    if (buffer.hasBeenCleared())
        application->processBlock(buffer.getArrayOfWritePointers(), outputs, outputs, buffer.getNumSamples(),
                                  midiEvents.data(), static_cast<int>(midiEvents.size()));
    else
        application->processBlock(buffer.getArrayOfWritePointers(), inputs, outputs, buffer.getNumSamples(),
                                  midiEvents.data(), static_cast<int>(midiEvents.size()));
}

void AudioApplication::getStateInformation(juce::MemoryBlock& destination)
{
    std::vector<uint8_t> state;
    application->getStateInformation(state);
    // Appended, so bytes already in the destination stay in front.
    destination.append(state.data(), state.size());
}

void AudioApplication::setStateInformation(const void* data, int sizeInBytes)
{
    application->setStateInformation(data, sizeInBytes);
}

void AudioApplication::parameterValueChanged(int index, float value)
{
    // JUCE calls listeners synchronously, so during notifyHost for index 3 the report for 3 stops
    // here while one for 4 passes.
    if (index == notifyingIndex.load(std::memory_order_relaxed))
        return; // the application applied this value inside the block that stored it
    application->parameterValueChanged(index, value);
}

void AudioApplication::parameterGestureChanged(int index, bool starting)
{
    application->parameterGestureChanged(index, starting);
}

float AudioApplication::getValue(int index) const
{
    // AudioParameterFloat makes getValue and setValue private; the base class exposes them. Values
    // here are normalised.
    return static_cast<const juce::AudioProcessorParameter*>(parameters[static_cast<size_t>(index)])
        ->getValue();
}

void AudioApplication::setValue(int index, float value)
{
    // Tells no listener, so nothing comes back through parameterValueChanged.
    static_cast<juce::AudioProcessorParameter*>(parameters[static_cast<size_t>(index)])->setValue(value);
}

void AudioApplication::setValueNotifyingHost(int index, float value)
{
    // Stores the value and tells the listeners, so the change reaches the application through
    // parameterValueChanged.
    parameters[static_cast<size_t>(index)]->setValueNotifyingHost(value);
}

void AudioApplication::notifyHost(int index, float value)
{
    // Only the listeners are told; the parameter's stored value is not written. The -1 restored
    // afterwards matches no index.
    notifyingIndex.store(index, std::memory_order_relaxed);
    parameters[static_cast<size_t>(index)]->sendValueChangedMessageToListeners(value);
    notifyingIndex.store(-1, std::memory_order_relaxed);
}

void AudioApplication::beginGesture(int index)
{
    // JUCE expects each begin to be paired with an endGesture for the same index.
    parameters[static_cast<size_t>(index)]->beginChangeGesture();
}

void AudioApplication::endGesture(int index)
{
    parameters[static_cast<size_t>(index)]->endChangeGesture();
}

} // namespace Pyravin::juce_ext
