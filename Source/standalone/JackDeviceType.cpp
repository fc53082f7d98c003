#include "standalone/JackDeviceType.h"

#include "standalone/JackLibraryMessages.h"

#include <algorithm>

namespace
{
/** A device of JUCE's JACK driver whose callback gets the ticked inputs only. JUCE's device restarts its
    callback (audioDeviceAboutToStart) whenever the set of connected ports changes, before the first block of
    the new set: the restart works out which of the connected inputs were ticked, so that each block only
    leaves out the others. */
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
    juce::BigInteger getActiveOutputChannels() const override { return jack->getActiveOutputChannels(); }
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
        callback->audioDeviceIOCallbackWithContext(tickedPointers.get(), ticked, outputChannelData,
                                                   numOutputChannels, numSamples, context);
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
