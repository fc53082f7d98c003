#pragma once

#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"
#include "pyravin_audio/processors/TemporaryBufferHolder.h"

#include <algorithm>

namespace Pyravin
{

/**
 * A stereo processor made of two mono instances of one model: the left instance processes the left channel
 * (and the mono routings), the right instance the right channel. To the outside the wrapper is one
 * programmable processor with the left instance's name, parameters, metadata and modes; every change made on
 * the wrapper is passed on to both instances, so they stay equal in settings while their signals differ.
 * Questions (vetoes, latency) are answered by the left instance alone. Owns both instances.
 */
template <typename T>
class SpecializedAudioProcessorStereoWrapper : public ProgrammableSpecializedAudioProcessor<T>
{
public:
    using Instance = ProgrammableSpecializedAudioProcessor<T>;
    using RoutingMode = AudioProcessor::RoutingMode;
    using ProcessingMode = AudioProcessor::ProcessingMode;

    /** Takes ownership of both instances; monoInput enables the routings with one input. */
    SpecializedAudioProcessorStereoWrapper(Instance* left, Instance* right, bool monoInput)
        : Instance(left->getName(), left->getNumParameters(), 2, 2, left->getSampleRate()),
          leftInstance(left), rightInstance(right), monoInputEnabled(monoInput)
    {
        this->mirror(*left);
    }

    ~SpecializedAudioProcessorStereoWrapper() override
    {
        delete rightInstance;
        delete leftInstance;
    }

    /** Copies the left instance's master mode onto the wrapper, which passes it to both instances. */
    virtual void synchronizeMasterProcessingMode()
    {
        this->setMasterProcessingMode(leftInstance->getMasterProcessingMode(), true);
    }
    virtual void synchronizeProcessingMode() { this->setProcessingMode(leftInstance->getProcessingMode()); }
    virtual void synchronizeRoutingMode() { this->setRoutingMode(leftInstance->getRoutingMode()); }

    bool isRoutingModeSupported(RoutingMode::Value mode) const override
    {
        if ((mode == RoutingMode::MonoToDualMono || mode == RoutingMode::MonoToStereo) && !monoInputEnabled)
            return false;
        return AudioProcessor::isRoutingModeSupported(mode);
    }

    Instance& getLeftInstance() noexcept { return *leftInstance; }
    Instance& getRightInstance() noexcept { return *rightInstance; }
    bool isMonoInputEnabled() const noexcept { return monoInputEnabled; }
    int getTemporaryBufferCapacity() const noexcept { return inputCopy.getCapacity(); }

protected:
    // Settings: left instance first, then right, through their public setters.

    void onSampleRateChange(float rate) override
    {
        leftInstance->setSampleRate(rate);
        rightInstance->setSampleRate(rate);
    }

    void onBlockSizeChange(int size) override
    {
        leftInstance->setBlockSize(size);
        rightInstance->setBlockSize(size);
        if (monoInputEnabled)
            inputCopy.setBlockSize(size);
    }

    void onMemoryReset() override
    {
        leftInstance->resetMemory();
        rightInstance->resetMemory();
    }

    void onBpmChange(float bpm) override
    {
        leftInstance->setBpm(bpm);
        rightInstance->setBpm(bpm);
    }

    void onMasterProcessingModeChange(ProcessingMode::Value mode) override
    {
        leftInstance->setMasterProcessingMode(mode, true);
        rightInstance->setMasterProcessingMode(mode, true);
    }

    void onProcessingModeChange(ProcessingMode::Value mode) override
    {
        leftInstance->setProcessingMode(mode);
        rightInstance->setProcessingMode(mode);
    }

    void onRoutingModeChange(RoutingMode::Value mode) override
    {
        leftInstance->setRoutingMode(mode);
        rightInstance->setRoutingMode(mode);
    }

    float onLatencyRequested() const override { return leftInstance->getLatency(); }

    // Parameters and metadata: the wrapper has stored the value; both instances take it with their own
    // lock flags and vetoes.

    void onParameterValueChange(int index, float value) override
    {
        leftInstance->setParameterValue(index, value);
        rightInstance->setParameterValue(index, value);
    }

    void onParameterDefaultValueChange(int index, float value) override
    {
        leftInstance->setParameterDefaultValue(index, value);
        rightInstance->setParameterDefaultValue(index, value);
    }

    void onParameterRangeChange(int index, const Range<float>& range) override
    {
        leftInstance->setParameterRange(index, range);
        rightInstance->setParameterRange(index, range);
    }

    bool onParameterValueChangeRequested(int index, float value) const override
    {
        return leftInstance->isParameterValueChangeAllowed(index, value);
    }

    void onMetadataValueChange(const String& key, const Variant& value) override
    {
        (void)leftInstance->setMetadataValue(key, value);
        (void)rightInstance->setMetadataValue(key, value);
    }

    Result onMetadataValueChangeRequested(const String& key, const Variant& value) const override
    {
        return leftInstance->isMetadataValueChangeAllowed(key, value);
    }

    void onCurrentParametersSetAsDefaultValue() override
    {
        leftInstance->setCurrentParametersAsDefaultValue();
        rightInstance->setCurrentParametersAsDefaultValue();
    }

    // Processing: each instance runs its own mono entry, so its own processing mode applies.

    using Instance::onProcessMono;
    using Instance::onProcessMonoToDualMono;
    using Instance::onProcessMonoToStereo;
    using Instance::onProcessStereo;
    using Instance::onProcessStereoToDualMono;

    void onProcessMono(const T* in, T* out, int numSamples) override
    {
        leftInstance->processMono(in, out, numSamples);
    }

    void onProcessMonoToDualMono(const T* in, T* outLeft, T* outRight, int numSamples) override
    {
        leftInstance->processMono(in, outLeft, numSamples);
        std::copy(outLeft, outLeft + numSamples, outRight);
    }

    /** The right instance gets a copy of the input, which the left instance may overwrite in place. */
    void onProcessMonoToStereo(const T* in, T* outLeft, T* outRight, int numSamples) override
    {
        T* copy = inputCopy.getBuffer(0);
        std::copy(in, in + numSamples, copy);
        leftInstance->processMono(in, outLeft, numSamples);
        rightInstance->processMono(copy, outRight, numSamples);
    }

    void onProcessStereo(const T* inLeft, const T* inRight, T* outLeft, T* outRight, int numSamples) override
    {
        leftInstance->processMono(inLeft, outLeft, numSamples);
        rightInstance->processMono(inRight, outRight, numSamples);
    }

    void onProcessStereoToDualMono(const T* inLeft, const T* inRight, T* outLeft, T* outRight,
                                   int numSamples) override
    {
        onProcessStereo(inLeft, inRight, outLeft, outRight, numSamples);
    }

private:
    Instance* const leftInstance;
    Instance* const rightInstance;
    TemporaryBufferHolder<T, 1> inputCopy;
    const bool monoInputEnabled;
};

} // namespace Pyravin
