/*
 * Runs StandalonePluginHolder without audio hardware: a fake device type supplies a device whose
 * blocks the test pushes in by hand, and a fake processor records what arrives. createDevice and
 * createPluginFilter each leave a raw pointer to the object they made in a file-level variable, so
 * a test can reach objects that belong to others. A test first calls makeHolder, which leads to
 * both pointers being set, then delivers blocks and reads the processor's fields. The settings
 * belong to the fixture and outlive the holder, so they show what it stored when destroyed.
 */
#include "standalone/StandalonePluginHolder.h"
#include "GuiTestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace
{
using InOuts = StandalonePluginHolder::PluginInOuts;

/** A processor that records what each block brings: the input channel count and the largest input sample. */
class RecordingProcessor : public juce::AudioProcessor
{
public:
    RecordingProcessor()
        : juce::AudioProcessor(BusesProperties()
                                   .withInput("Input", juce::AudioChannelSet::stereo())
                                   .withOutput("Output", juce::AudioChannelSet::stereo()))
    {
    }

    const juce::String getName() const override { return "Recording"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // Starting at 0 means a block without input channels records silence, not the initial -1.
        float peak = 0.0f;
        // Only the input channels are measured. JUCE shares one buffer between inputs and outputs,
        // so with one input and two outputs the second channel carries no input.
        for (int channel = 0; channel < getTotalNumInputChannels(); ++channel)
            peak = std::max(peak, buffer.getMagnitude(channel, 0, buffer.getNumSamples()));
        lastInputPeak = peak;
        lastBlockSamples = buffer.getNumSamples();
        samplesSeen += buffer.getNumSamples();
        // Cleared after the measurement: the buffer still holds the input, which would otherwise
        // go out as the output.
        buffer.clear();
    }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    // Differs from the "restored" that SetUp stores, so a test can tell a newly saved state from
    // the old one. The five bytes have no terminator.
    void getStateInformation(juce::MemoryBlock& destination) override { destination.append("state", 5); }
    void setStateInformation(const void* data, int size) override
    {
        // The stored bytes carry no terminator, so size alone ends the string.
        restored = juce::String::fromUTF8(static_cast<const char*>(data), size);
    }

    // A magnitude is never negative, so -1 means that no block has arrived yet, while 0 means a
    // silent one did.
    std::atomic<float> lastInputPeak{-1.0f};
    std::atomic<int> lastBlockSamples{0};
    // A running sum, so a block that is split on its way still adds up: 300 samples arriving as
    // 128, 128 and 44 count as 300, while lastBlockSamples would end at 44.
    std::atomic<int64_t> samplesSeen{0};
    juce::String restored;
};

/** A device that runs no thread: the test delivers each block itself, with inputs of its choice. */
class ScriptedDevice : public juce::AudioIODevice
{
public:
    ScriptedDevice() : juce::AudioIODevice("Scripted", "Scripted") {}

    juce::StringArray getOutputChannelNames() override { return {"Out 1", "Out 2"}; }
    juce::StringArray getInputChannelNames() override { return {"In 1", "In 2"}; }
    juce::Array<double> getAvailableSampleRates() override { return {48000.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {64, 128}; }
    int getDefaultBufferSize() override { return 64; }
    // Keeps the channel masks, which later decide how many channels deliver passes. The requested
    // rate and block size are ignored, and the empty string tells JUCE that opening succeeded.
    juce::String open(const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
    {
        activeInputs = inputs;
        activeOutputs = outputs;
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start(juce::AudioIODeviceCallback* newCallback) override
    {
        callback = newCallback;
        // The callback has to hear of the device before its first block, because it reads the
        // sample rate and block size from it to prepare.
        if (callback != nullptr)
            callback->audioDeviceAboutToStart(this);
    }
    void stop() override
    {
        // The callback is told before the pointer is dropped; a second stop finds null and does
        // nothing.
        if (callback != nullptr)
            callback->audioDeviceStopped();
        callback = nullptr;
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 64; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** One block of numSamples with every input sample at level. */
    void deliver(int numSamples, float level)
    {
        // JUCE passes one pointer per active channel, closed up without gaps, so the count of set
        // bits is the array length: a mask with one bit set gives one input buffer.
        const int inputs = activeInputs.countNumberOfSetBits();
        const int outputs = activeOutputs.countNumberOfSetBits();
        std::vector<std::vector<float>> in(static_cast<size_t>(inputs),
                                           std::vector<float>(numSamples, level));
        std::vector<std::vector<float>> out(static_cast<size_t>(outputs), std::vector<float>(numSamples));
        // The pointers are taken once both vectors have their final size, so no reallocation can
        // leave them dangling.
        std::vector<const float*> inPointers;
        std::vector<float*> outPointers;
        for (auto& channel : in)
            inPointers.push_back(channel.data());
        for (auto& channel : out)
            outPointers.push_back(channel.data());
        // Without a started callback the block is dropped, and the processor's fields keep their
        // earlier values.
        if (callback != nullptr)
            callback->audioDeviceIOCallbackWithContext(inPointers.data(), inputs, outPointers.data(), outputs,
                                                       numSamples, {});
    }

private:
    juce::BigInteger activeInputs, activeOutputs;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

// The device created last. The caller of createDevice owns it, so use this only while the holder
// that opened it is alive.
ScriptedDevice* scriptedDevice = nullptr;

class ScriptedDeviceType : public juce::AudioIODeviceType
{
public:
    ScriptedDeviceType() : juce::AudioIODeviceType("Scripted") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool) const override { return {"Scripted"}; }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool) const override
    {
        return device != nullptr ? 0 : -1;
    }
    // One device name stands for both directions, so selecting "Scripted" opens inputs and outputs
    // together.
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice(const juce::String&, const juce::String&) override
    {
        scriptedDevice = new ScriptedDevice();
        return scriptedDevice;
    }
};

// The processor created last, owned by the caller of createPluginFilter. A further holder replaces
// it, so read it only while the newest holder lives.
RecordingProcessor* recording = nullptr;

class StandalonePluginHolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("JACK_NO_START_SERVER", "1", 1); // device scans must not start a sound server
        // Stored before any holder exists, so there is a state to restore. The text is in JUCE's
        // own Base64 form, which MemoryBlock::fromBase64Encoding reads back.
        settings.setValue("filterState", juce::MemoryBlock("restored", 8).toBase64Encoding());
    }

    /** A holder whose device is the scripted one. */
    std::unique_ptr<StandalonePluginHolder> makeHolder(bool muted)
    {
        // Has to be in the settings before the holder is built, since the first block already
        // depends on it.
        settings.setValue("shouldMuteInput", muted);
        // The configurations are given out of order, 2/2 first, so that the sorting has something
        // to do.
        auto holder = std::make_unique<StandalonePluginHolder>(
            &settings, false, juce::String(), juce::Array<InOuts>{InOuts{2, 2}, InOuts{1, 2}, InOuts{1, 1}});
        // A type must be registered before it can be selected by name; after the selection the
        // scripted device is open and ready for deliver.
        holder->deviceManager.addAudioDeviceType(std::make_unique<ScriptedDeviceType>());
        holder->deviceManager.setCurrentAudioDeviceType("Scripted", true);
        return holder;
    }

    // Declared before settings so that JUCE is up first and shut down last. Holders are local to
    // the test bodies and are gone before either member.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::PropertySet settings;
};
} // namespace

juce::AudioProcessor* createPluginFilter()
{
    recording = new RecordingProcessor();
    return recording;
}

TEST_F(StandalonePluginHolderTest, ConfigurationsAreSortedAndTheFirstIsTheDefault)
{
    const auto holder = makeHolder(true);
    ASSERT_EQ(holder->channelConfigurations.size(), 3);
    // Sorted by inputs, then by outputs: 2/2, 1/2, 1/1 becomes 1/1, 1/2, 2/2.
    EXPECT_EQ(holder->channelConfigurations[0], (InOuts{1, 1}));
    EXPECT_EQ(holder->channelConfigurations[1], (InOuts{1, 2}));
    EXPECT_EQ(holder->channelConfigurations[2], (InOuts{2, 2}));
    EXPECT_TRUE(holder->hasPotentialFeedbackLoop);

    const auto bounds = holder->getChannelBounds();
    EXPECT_EQ(bounds.minInputs, 1);
    EXPECT_EQ(bounds.maxInputs, 2);
    EXPECT_EQ(bounds.minOutputs, 1);
    EXPECT_EQ(bounds.maxOutputs, 2);

    EXPECT_EQ(recording->restored, "restored");
}

TEST_F(StandalonePluginHolderTest, MutedInputReachesTheApplicationAsSilenceWithItsChannelCount)
{
    const auto holder = makeHolder(true);
    ASSERT_NE(scriptedDevice, nullptr);
    scriptedDevice->deliver(64, 0.5f);
    // A peak of 0 instead of -1 shows that the block did reach the processor.
    EXPECT_EQ(recording->lastInputPeak.load(), 0.0f);

    // A juce::Value tells its listeners through the message queue, so the change takes effect only
    // once the pending messages are dispatched.
    holder->muteInput.setValue(false);
    PyravinTest::dispatchPendingMessages();
    scriptedDevice->deliver(64, 0.5f);
    EXPECT_EQ(recording->lastInputPeak.load(), 0.5f);

    holder->muteInput.setValue(true);
    PyravinTest::dispatchPendingMessages();
    scriptedDevice->deliver(64, 0.5f);
    EXPECT_EQ(recording->lastInputPeak.load(), 0.0f);
}

TEST_F(StandalonePluginHolderTest, AMutedBlockLongerThanTheDeviceOffersIsStillSilentAndWhole)
{
    const auto holder = makeHolder(true);
    // The check uses the difference, so samples counted before this point do not matter.
    const int64_t before = recording->samplesSeen.load();
    scriptedDevice->deliver(300, 0.25f); // the device lists at most 128
    EXPECT_EQ(recording->lastInputPeak.load(), 0.0f);
    EXPECT_EQ(recording->samplesSeen.load() - before, 300);
}

TEST_F(StandalonePluginHolderTest, UnmutedFromTheSettingsTheInputPassesFromTheFirstBlock)
{
    // No messages are dispatched before the block: the stored setting has to apply without waiting
    // for a change notice.
    const auto holder = makeHolder(false);
    scriptedDevice->deliver(64, 0.75f);
    EXPECT_EQ(recording->lastInputPeak.load(), 0.75f);
}

TEST_F(StandalonePluginHolderTest, DestructionStoresTheDeviceSetupAndMutingButNotTheState)
{
    makeHolder(false).reset();
    EXPECT_TRUE(settings.containsKey("audioSetup"));
    // The fallback of true makes a missing key fail the check too.
    EXPECT_FALSE(settings.getBoolValue("shouldMuteInput", true));
    // Still the text from SetUp; had destruction saved the processor, the stored state would be
    // "state".
    EXPECT_EQ(settings.getValue("filterState"), juce::MemoryBlock("restored", 8).toBase64Encoding());

    const auto holder = makeHolder(true);
    holder->savePluginState();
    juce::MemoryBlock saved;
    ASSERT_TRUE(saved.fromBase64Encoding(settings.getValue("filterState")));
    EXPECT_EQ(saved.toString(), "state");
}

TEST_F(StandalonePluginHolderTest, AFirstStartOpensOneInputAndTwoOutputs)
{
    // The application plays mono in, stereo out: a first start opens both outputs, not only the first.
    const auto holder = makeHolder(true);
    EXPECT_EQ(holder->getStartingChannels(), (InOuts{1, 2}));
    auto* device = holder->deviceManager.getCurrentAudioDevice();
    ASSERT_NE(device, nullptr);
    // Counts the masks that open received, which shows what was asked of the device and not just
    // what the holder planned.
    EXPECT_EQ(device->getActiveInputChannels().countNumberOfSetBits(), 1);
    EXPECT_EQ(device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    PyravinTest::dispatchPendingMessages();
    EXPECT_EQ(holder->audioDeviceProblem.toString(), juce::String()) << "a device is open";
}
