/*
 * Plays one audio processor through an audio device, with the MIDI that arrived since the last
 * block. setProcessor and audioDeviceAboutToStart choose a channel layout, prepare the processor
 * and size the buffers while holding the lock. The audio callback only tries that lock, then takes
 * the block's MIDI, lays the inputs into the channels and lets the processor work in place.
 * Stopping the device zeroes the sample rate, which keeps later callbacks silent until the next
 * start.
 */
#include "standalone/ProcessorPlayer.h"

#include <algorithm>
#include <cstring>

/** The position JUCE's player gives a processor that has no play head of its own: the device's host time and
    the samples played since the processor was set. */
class ProcessorPlayer::PlayHead : private juce::AudioPlayHead
{
public:
    // Installs itself only when the processor has no play head, so one set elsewhere stays in
    // charge. The rate must be above zero, which the callback checks first: 96000 samples at 48000
    // Hz give 2 seconds.
    PlayHead(juce::AudioProcessor& played, juce::Optional<uint64_t> hostTime, uint64_t samples, double rate)
        : processor(played), hostTimeNs(hostTime), sampleCount(samples),
          seconds(static_cast<double>(samples) / rate), installed(played.getPlayHead() == nullptr)
    {
        if (installed)
            processor.setPlayHead(this);
    }

    // The object lives on the callback's stack for one block, so the processor must lose its
    // pointer before the block returns. A play head set by others is left alone.
    ~PlayHead() override
    {
        if (installed)
            processor.setPlayHead(nullptr);
    }

private:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setHostTimeNs(hostTimeNs);
        info.setTimeInSamples(static_cast<int64_t>(sampleCount));
        info.setTimeInSeconds(seconds);
        return info;
    }

    juce::AudioProcessor& processor;
    juce::Optional<uint64_t> hostTimeNs;
    uint64_t sampleCount;
    double seconds;
    bool installed;
};

ProcessorPlayer::ProcessorPlayer()
{
    MidiInputQueue::reserveBlock(blockMidi);
}

ProcessorPlayer::~ProcessorPlayer()
{
    // Releases the processor's resources if it is still prepared.
    setProcessor(nullptr);
}

// Returns the first layout the processor supports, or the device's own when it supports none. With
// a device of 1 input and 2 outputs and a processor of 4 inputs, the tries are 1 in/2 out, 4 in/2
// out, then 2 in/2 out.
ProcessorPlayer::NumChannels
ProcessorPlayer::findMostSuitableLayout(const juce::AudioProcessor& candidate) const
{
    if (candidate.isMidiEffect())
        return {};
    // The device's channels; for a device of one input or none, the processor's inputs or as many inputs
    // as the device has outputs.
    std::vector<NumChannels> layouts{deviceChannels};
    if (deviceChannels.ins == 0 || deviceChannels.ins == 1)
    {
        layouts.push_back({defaultProcessorChannels.ins, deviceChannels.outs});
        layouts.push_back({deviceChannels.outs, deviceChannels.outs});
    }
    for (const NumChannels& layout : layouts)
    {
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add(juce::AudioChannelSet::canonicalChannelSet(layout.ins));
        buses.outputBuses.add(juce::AudioChannelSet::canonicalChannelSet(layout.outs));
        if (candidate.checkBusesLayoutSupported(buses))
            return layout;
    }
    return layouts.front();
}

void ProcessorPlayer::prepare(juce::AudioProcessor& candidate)
{
    const juce::AudioProcessor::BusesLayout buses = candidate.getBusesLayout();
    // Has to be set before findMostSuitableLayout, which reads it, and before setPlayConfigDetails
    // changes the processor's buses.
    defaultProcessorChannels = {buses.getMainInputChannels(), buses.getMainOutputChannels()};
    actualProcessorChannels = findMostSuitableLayout(candidate);
    if (candidate.isMidiEffect())
        candidate.setRateAndBufferSizeDetails(sampleRate, blockSize);
    else
        candidate.setPlayConfigDetails(actualProcessorChannels.ins, actualProcessorChannels.outs, sampleRate,
                                       blockSize);
    candidate.setProcessingPrecision(juce::AudioProcessor::singlePrecision);
    candidate.prepareToPlay(sampleRate, blockSize);
}

void ProcessorPlayer::resizeChannels()
{
    // Sized here so that the callback allocates nothing. A processor of 4 inputs and 2 outputs
    // needs 4 channel pointers and 2 extra input buffers.
    const int most = std::max(
        {deviceChannels.ins, deviceChannels.outs, actualProcessorChannels.ins, actualProcessorChannels.outs});
    channels.resize(static_cast<size_t>(most));
    extraInputs.setSize(std::max(actualProcessorChannels.ins - actualProcessorChannels.outs, 0),
                        std::max(blockSize, 1));
}

void ProcessorPlayer::setProcessor(juce::AudioProcessor* processorToPlay)
{
    const juce::ScopedLock sl(lock);
    if (processor == processorToPlay)
        return;
    sampleCount = 0;
    // Without a running device there is no rate to prepare for; audioDeviceAboutToStart prepares
    // the processor later.
    if (processorToPlay != nullptr && sampleRate > 0 && blockSize > 0)
        prepare(*processorToPlay);
    // isPrepared still speaks of the old processor here, so it is read before both members change.
    // The old one is released last, once nothing in the player points to it.
    juce::AudioProcessor* const released = isPrepared ? processor : nullptr;
    processor = processorToPlay;
    isPrepared = true;
    resizeChannels();
    if (released != nullptr)
        released->releaseResources();
}

void ProcessorPlayer::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    const juce::ScopedLock sl(lock);
    sampleRate = device->getCurrentSampleRate();
    // The longest block the device offers, in case it delivers more than it announced.
    blockSize = device->getCurrentBufferSizeSamples();
    for (const int size : device->getAvailableBufferSizes())
        blockSize = std::max(blockSize, size);
    deviceChannels = {device->getActiveInputChannels().countNumberOfSetBits(),
                      device->getActiveOutputChannels().countNumberOfSetBits()};
    // The queue must not be reset while a block is being taken; the lock held here keeps the
    // callback out of takeBlock.
    midiInput.reset(sampleRate);
    blockMidi.clear();
    MidiInputQueue::reserveBlock(blockMidi);
    if (processor != nullptr)
    {
        // A device may start again without a stop in between, so the earlier preparation is
        // released before the new one.
        if (isPrepared)
            processor->releaseResources();
        sampleCount = 0;
        prepare(*processor);
        isPrepared = true;
    }
    resizeChannels();
}

void ProcessorPlayer::audioDeviceStopped()
{
    const juce::ScopedLock sl(lock);
    if (processor != nullptr && isPrepared)
        processor->releaseResources();
    sampleRate = 0.0;
    blockSize = 0;
    // Keeps a later setProcessor or a second stop from releasing the same processor twice.
    isPrepared = false;
    extraInputs.setSize(1, 1);
}

void ProcessorPlayer::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    // Runs without the player's lock, so MIDI input never makes an audio block silent; the queue
    // does its own locking.
    midiInput.push(message);
}

// The caller has to check the channel counts and block length first, as nothing is checked here.
// With 3 processor inputs, 2 processor outputs and a device of 2 inputs and 4 outputs, channels 0
// and 1 are the device's outputs holding inputs 0 and 1, channel 2 is extraInputs 0 holding input
// 0 again, and outputs 2 and 3 are cleared.
void ProcessorPlayer::prepareChannels(const float* const* inputs, int numInputs, float* const* outputs,
                                      int numOutputs, int numSamples)
{
    // As JUCE's player: the processor's first channels are the device's outputs, holding the inputs (the
    // device's inputs in turn when it has fewer, silence when it has none) and silence past them; inputs
    // beyond the outputs use extraInputs.
    const size_t bytes = static_cast<size_t>(numSamples) * sizeof(float);
    const int ins = actualProcessorChannels.ins, outs = actualProcessorChannels.outs;
    for (int channel = 0; channel < std::max(ins, outs); ++channel)
    {
        float* data = channel < outs ? outputs[channel] : extraInputs.getWritePointer(channel - outs);
        channels[static_cast<size_t>(channel)] = data;
        if (channel >= ins || numInputs == 0)
            std::memset(data, 0, bytes);
        else
            std::memcpy(data, inputs[channel % numInputs], bytes);
    }
    for (int channel = outs; channel < numOutputs; ++channel)
        std::memset(outputs[channel], 0, bytes);
}

void ProcessorPlayer::audioDeviceIOCallbackWithContext(const float* const* inputChannelData,
                                                       int numInputChannels, float* const* outputChannelData,
                                                       int numOutputChannels, int numSamples,
                                                       const juce::AudioIODeviceCallbackContext& context)
{
    const auto silence = [&]
    {
        for (int channel = 0; channel < numOutputChannels; ++channel)
            juce::FloatVectorOperations::clear(outputChannelData[channel], numSamples);
    };
    // The message thread holds the lock only to change the processor: this block is silent meanwhile.
    const juce::ScopedTryLock sl(lock);
    // A block that ends here leaves its MIDI queued and the sample count unchanged.
    if (!sl.isLocked() || processor == nullptr || sampleRate <= 0.0 || numSamples <= 0)
    {
        silence();
        return;
    }

    // takeBlock appends, so the last block's messages must go first. Messages are taken before the
    // checks below, so those of a block silenced there are not played later.
    blockMidi.clear();
    midiInput.takeBlock(blockMidi, numSamples);

    const int processorChannels = std::max(actualProcessorChannels.ins, actualProcessorChannels.outs);
    // The processor writes straight into the device's output buffers, so the device must deliver
    // at least as many. The block length matters only when there are more inputs than outputs,
    // because only then is extraInputs used.
    const bool fits = numOutputChannels >= actualProcessorChannels.outs &&
                      static_cast<int>(channels.size()) >= processorChannels &&
                      (actualProcessorChannels.ins <= actualProcessorChannels.outs ||
                       numSamples <= extraInputs.getNumSamples());
    // Held until processBlock returns; if another thread has it, the block goes silent instead of
    // waiting.
    const juce::ScopedTryLock processorLock(processor->getCallbackLock());
    if (!fits || !processorLock.isLocked() || processor->isSuspended())
    {
        silence();
        return;
    }
    prepareChannels(inputChannelData, numInputChannels, outputChannelData, numOutputChannels, numSamples);
    // Wraps the channel pointers without copying, so what processBlock writes is already in the
    // device's outputs.
    juce::AudioBuffer<float> buffer(channels.data(), processorChannels, numSamples);
    const PlayHead playHead(
        *processor, context.hostTimeNs != nullptr ? juce::makeOptional(*context.hostTimeNs) : juce::nullopt,
        sampleCount, sampleRate);
    // The play head has copied the count by now, so it reports the block's start: with blocks of
    // 512, the first says 0 and the second 512.
    sampleCount += static_cast<uint64_t>(numSamples);
    processor->processBlock(buffer, blockMidi);
}
