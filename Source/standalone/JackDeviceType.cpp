#include "standalone/JackDeviceType.h"

#include "standalone/JackLibraryMessages.h"

#include <algorithm>

namespace
{
/** A device of JUCE's JACK driver whose callback gets the ticked channels only. JUCE's device passes every
    connected port, ticked or not, and restarts its callback (audioDeviceAboutToStart) whenever the set of
    connected ports changes, before the first block of the new set: the restart works out which of the
    connected inputs were ticked, so that each block only leaves out the others, and where each ticked output
    lies. Every block gets all the ticked outputs, connected or not (an output not connected yet writes into a
    buffer of this device's own), so the callback's number of outputs stays the same from the first block on
    (JUCE's device manager sizes its mixing buffer by it, on the audio thread); a connected output that was
   not ticked gets silence. */
class TickedInputsDevice : public juce::AudioIODevice, private juce::AudioIODeviceCallback
{
public:
    explicit TickedInputsDevice(std::unique_ptr<juce::AudioIODevice> device)
        : juce::AudioIODevice(device->getName(), device->getTypeName()), jack(std::move(device))
    {
    }

    ~TickedInputsDevice() override
    {
        jack->close();
        jack.reset();
    }

    juce::AudioIODevice& getJackDevice() const noexcept { return *jack; }

    juce::StringArray getOutputChannelNames() override { return jack->getOutputChannelNames(); }
    juce::StringArray getInputChannelNames() override { return jack->getInputChannelNames(); }
    juce::Array<double> getAvailableSampleRates() override { return jack->getAvailableSampleRates(); }
    juce::Array<int> getAvailableBufferSizes() override { return jack->getAvailableBufferSizes(); }
    int getDefaultBufferSize() override { return jack->getDefaultBufferSize(); }

    juce::String open(const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                      double sampleRate, int bufferSizeSamples) override
    {
        tickedInputs = inputChannels;
        tickedOutputs = outputChannels;
        tickedOutputs.setRange(jack->getOutputChannelNames().size(), tickedOutputs.getHighestBit() + 1,
                               false);
        return jack->open(inputChannels, outputChannels, sampleRate, bufferSizeSamples);
    }

    void close() override
    {
        jack->close();
        callback = nullptr;
    }
    bool isOpen() override { return jack->isOpen(); }

    void start(juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback == callback && (callback == nullptr || jack->isPlaying()))
            return;
        // The JACK device calls this object's audioDeviceStopped for the old callback before it returns, and
        // no block runs until it is started again.
        jack->stop();
        callback = newCallback;
        if (callback != nullptr)
            jack->start(this);
    }

    void stop() override { start(nullptr); }
    bool isPlaying() override { return callback != nullptr && jack->isPlaying(); }
    juce::String getLastError() override { return jack->getLastError(); }
    int getCurrentBufferSizeSamples() override { return jack->getCurrentBufferSizeSamples(); }
    double getCurrentSampleRate() override { return jack->getCurrentSampleRate(); }
    int getCurrentBitDepth() override { return jack->getCurrentBitDepth(); }
    juce::BigInteger getActiveOutputChannels() const override { return tickedOutputs; }
    juce::BigInteger getActiveInputChannels() const override
    {
        return jack->getActiveInputChannels() & tickedInputs;
    }
    int getOutputLatencyInSamples() override { return jack->getOutputLatencyInSamples(); }
    int getInputLatencyInSamples() override { return jack->getInputLatencyInSamples(); }
    int getXRunCount() const noexcept override { return jack->getXRunCount(); }

private:
    void audioDeviceAboutToStart(juce::AudioIODevice*) override
    {
        // The JACK device passes its connected inputs in the order of their ports.
        const juce::BigInteger connected = jack->getActiveInputChannels();
        connectedInputs = connected.countNumberOfSetBits();
        isTicked.allocate(static_cast<size_t>(std::max(connectedInputs, 1)), true);
        tickedPointers.allocate(static_cast<size_t>(std::max(connectedInputs, 1)), true);
        int index = 0;
        for (int port = connected.findNextSetBit(0); port >= 0; port = connected.findNextSetBit(port + 1))
            isTicked[index++] = tickedInputs[port];

        // The JACK device passes its connected outputs in the order of their ports too.
        const juce::BigInteger connectedOutputPorts = jack->getActiveOutputChannels();
        connectedOutputs = connectedOutputPorts.countNumberOfSetBits();
        isTickedOutput.allocate(static_cast<size_t>(std::max(connectedOutputs, 1)), true);
        index = 0;
        for (int port = connectedOutputPorts.findNextSetBit(0); port >= 0;
             port = connectedOutputPorts.findNextSetBit(port + 1))
            isTickedOutput[index++] = tickedOutputs[port];
        numTickedOutputs = tickedOutputs.countNumberOfSetBits();
        outputSource.allocate(static_cast<size_t>(std::max(numTickedOutputs, 1)), true);
        tickedOutputPointers.allocate(static_cast<size_t>(std::max(numTickedOutputs, 1)), true);
        int connectedIndex = 0;
        index = 0;
        for (int port = 0;
             port <= std::max(tickedOutputs.getHighestBit(), connectedOutputPorts.getHighestBit()); ++port)
        {
            if (tickedOutputs[port])
                outputSource[index++] = connectedOutputPorts[port] ? connectedIndex : -1;
            if (connectedOutputPorts[port])
                ++connectedIndex;
        }
        unconnectedOutputs.setSize(std::max(numTickedOutputs, 1),
                                   std::max(jack->getCurrentBufferSizeSamples(), 1));
        if (callback != nullptr)
            callback->audioDeviceAboutToStart(this);
    }

    void audioDeviceStopped() override
    {
        if (callback != nullptr)
            callback->audioDeviceStopped();
    }

    void audioDeviceError(const juce::String& message) override
    {
        if (callback != nullptr)
            callback->audioDeviceError(message);
    }

    void audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                          float* const* outputChannelData, int numOutputChannels,
                                          int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override
    {
        if (callback == nullptr)
            return;
        int ticked = 0;
        for (int channel = 0; channel < std::min(numInputChannels, connectedInputs); ++channel)
            if (isTicked[channel])
                tickedPointers[ticked++] = inputChannelData[channel];
        if (numSamples > unconnectedOutputs.getNumSamples())
        {
            // (A block longer than the device's: its connected outputs, as the JACK device passes them.)
            callback->audioDeviceIOCallbackWithContext(tickedPointers.get(), ticked, outputChannelData,
                                                       numOutputChannels, numSamples, context);
            return;
        }
        for (int output = 0; output < numTickedOutputs; ++output)
        {
            const int source = outputSource[output];
            tickedOutputPointers[output] = source >= 0 && source < numOutputChannels
                                               ? outputChannelData[source]
                                               : unconnectedOutputs.getWritePointer(output);
        }
        callback->audioDeviceIOCallbackWithContext(tickedPointers.get(), ticked, tickedOutputPointers.get(),
                                                   numTickedOutputs, numSamples, context);
        for (int channel = 0; channel < std::min(numOutputChannels, connectedOutputs); ++channel)
            if (!isTickedOutput[channel])
                std::fill_n(outputChannelData[channel], numSamples, 0.0f);
    }

    std::unique_ptr<juce::AudioIODevice> jack;
    juce::AudioIODeviceCallback* callback = nullptr;
    /** The inputs the device was opened with. Message thread. */
    juce::BigInteger tickedInputs;
    /** For each connected input, in the order the blocks pass them, whether it was ticked; set while the
        device is stopped, read by the blocks. */
    juce::HeapBlock<bool> isTicked;
    int connectedInputs = 0;
    /** The ticked inputs of a block. Audio thread. */
    juce::HeapBlock<const float*> tickedPointers;
    /** The outputs the device was opened with (of those it has). Message thread. */
    juce::BigInteger tickedOutputs;
    /** For each connected output, whether it was ticked; for each ticked output, the index among the
       connected outputs of a block, or -1 when it is not connected; set while the device is stopped, read by
       the blocks. */
    juce::HeapBlock<bool> isTickedOutput;
    juce::HeapBlock<int> outputSource;
    int connectedOutputs = 0;
    int numTickedOutputs = 0;
    /** Where the ticked outputs that are not connected are written, and the outputs of a block. Audio thread.
     */
    juce::AudioBuffer<float> unconnectedOutputs;
    juce::HeapBlock<float*> tickedOutputPointers;
};
} // namespace

JackDeviceType::JackDeviceType(std::unique_ptr<juce::AudioIODeviceType> jackType)
    : juce::AudioIODeviceType(jackType->getTypeName()), jack(std::move(jackType))
{
    jack->addListener(this);
}

JackDeviceType::~JackDeviceType()
{
    jack->removeListener(this);
}

void JackDeviceType::scanForDevices()
{
    JackLibraryMessages::capture();
    jack->scanForDevices();
}

juce::StringArray JackDeviceType::getDeviceNames(bool wantInputNames) const
{
    return jack->getDeviceNames(wantInputNames);
}

int JackDeviceType::getDefaultDeviceIndex(bool forInput) const
{
    return jack->getDefaultDeviceIndex(forInput);
}

int JackDeviceType::getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const
{
    auto* ticked = dynamic_cast<TickedInputsDevice*>(device);
    return ticked != nullptr ? jack->getIndexOfDevice(&ticked->getJackDevice(), asInput) : -1;
}

bool JackDeviceType::hasSeparateInputsAndOutputs() const
{
    return jack->hasSeparateInputsAndOutputs();
}

juce::AudioIODevice* JackDeviceType::createDevice(const juce::String& outputDeviceName,
                                                  const juce::String& inputDeviceName)
{
    std::unique_ptr<juce::AudioIODevice> device(jack->createDevice(outputDeviceName, inputDeviceName));
    return device != nullptr ? new TickedInputsDevice(std::move(device)) : nullptr;
}

void JackDeviceType::audioDeviceListChanged()
{
    callDeviceChangeListeners();
}
