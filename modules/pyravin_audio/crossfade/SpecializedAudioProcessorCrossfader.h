#pragma once

#include "pyravin_audio/crossfade/CrossfadeRamp.h"
#include "pyravin_audio/crossfade/FadeBuffers.h"
#include "pyravin_audio/crossfade/ParameterChangeExchangeSet.h"
#include "pyravin_audio/processors/ProgrammableSpecializedAudioProcessor.h"

#include <algorithm>
#include <atomic>

namespace Pyravin
{

/**
 * Click-free changes of selected parameters of a processor whose parameters cannot change smoothly while it
 * runs (a change rebuilds an impulse response, for example). Two instances of the processor run: the active
 * one renders; a new value of a crossfaded parameter goes to the standby one only, both render for one fade
 * while the output moves from the active to the standby output along the fade curve, and then they swap
 * roles. Other parameters reach both instances at once. To the outside the crossfader is one programmable
 * processor mirroring the first instance's name, parameters, metadata and modes.
 *
 * Crossfaded values travel from the threads that set them (the message thread for controls and presets, the
 * audio thread for MIDI-bound changes) to the audio thread through one exchange per parameter, whose writers
 * are serialised; the audio thread takes them at the start of a block when no fade is running, only the
 * newest value of each. Owns both instances.
 */
template <typename T>
class SpecializedAudioProcessorCrossfader : public ProgrammableSpecializedAudioProcessor<T>
{
public:
    using Instance = ProgrammableSpecializedAudioProcessor<T>;
    using RoutingMode = AudioProcessor::RoutingMode;
    using ProcessingMode = AudioProcessor::ProcessingMode;

    /** Takes ownership of both instances; the first one starts active. */
    SpecializedAudioProcessorCrossfader(Instance* first, Instance* second, float fadeMillis, ScaleType curve)
        : Instance(first->getName(), first->getNumParameters(), first->getNumInputChannels(),
                   first->getNumOutputChannels(), first->getSampleRate()),
          instances{first, second}, ramp(fadeMillis, first->getSampleRate(), curve)
    {
        this->mirror(*first);
    }

    ~SpecializedAudioProcessorCrossfader() override
    {
        delete &standby();
        delete &active();
    }

    /** Configuration, before processing starts: changes of this parameter are crossfaded from now on. */
    void addCrossfadedParameter(int index) { exchanges.add(index); }

    bool isRoutingModeSupported(RoutingMode::Value mode) const override
    {
        return active().isRoutingModeSupported(mode);
    }

    bool isFading() const noexcept { return fading; }
    int getFadeLength() const noexcept { return ramp.getLength(); }
    int getFadePosition() const noexcept { return ramp.getPosition(); }
    int getFadeBufferCapacity() const noexcept { return fadeBuffers.getCapacity(); }
    Instance& getActiveInstance() noexcept { return active(); }
    Instance& getStandbyInstance() noexcept { return standby(); }

protected:
    // Parameters and metadata.

    /** Runs after the crossfader stored the value: crossfaded values wait for the audio thread. */
    void onParameterValueChange(int index, float value) override
    {
        if (ParameterChangeExchange* exchange = exchanges.find(index))
        {
            exchange->publish(value);
            return;
        }
        for (Instance* instance : instances)
            instance->setParameterValue(index, value);
    }

    void onParameterDefaultValueChange(int index, float value) override
    {
        for (Instance* instance : instances)
            instance->setParameterDefaultValue(index, value);
    }

    void onParameterRangeChange(int index, const Range<float>& range) override
    {
        for (Instance* instance : instances)
            instance->setParameterRange(index, range);
    }

    bool onParameterValueChangeRequested(int index, float value) const override
    {
        return active().isParameterValueChangeAllowed(index, value);
    }

    void onMetadataValueChange(const String& key, const Variant& value) override
    {
        for (Instance* instance : instances)
            (void)instance->setMetadataValue(key, value);
    }

    Result onMetadataValueChangeRequested(const String& key, const Variant& value) const override
    {
        return active().isMetadataValueChangeAllowed(key, value);
    }

    void onCurrentParametersSetAsDefaultValue() override
    {
        for (Instance* instance : instances)
            instance->setCurrentParametersAsDefaultValue();
    }

    // Settings.

    /** The fade keeps its duration in milliseconds; a running fade restarts its ramp. */
    void onSampleRateChange(float rate) override
    {
        ramp.changeSampleRate(active().getSampleRate(), rate);
        active().setSampleRate(rate);
        standby().setSampleRate(rate);
    }

    /** Both instances take the size; the fade buffers grow to its next power of two. */
    void onBlockSizeChange(int size) override
    {
        active().setBlockSize(size);
        standby().setBlockSize(size);
        fadeBuffers.grow(size);
    }

    void onMemoryReset() override
    {
        active().resetMemory();
        standby().resetMemory();
        ramp.restart();
    }

    void onBpmChange(float bpm) override
    {
        for (Instance* instance : instances)
            instance->setBpm(bpm);
    }

    void onMasterProcessingModeChange(ProcessingMode::Value mode) override
    {
        for (Instance* instance : instances)
            instance->setMasterProcessingMode(mode, true);
    }

    void onProcessingModeChange(ProcessingMode::Value mode) override
    {
        for (Instance* instance : instances)
            instance->setProcessingMode(mode);
    }

    void onRoutingModeChange(RoutingMode::Value mode) override
    {
        for (Instance* instance : instances)
            instance->setRoutingMode(mode);
    }

    // Processing: each instance runs the public entry of the block's routing, so its own mode applies.

    using Instance::onProcessMono;
    using Instance::onProcessMonoToDualMono;
    using Instance::onProcessMonoToStereo;
    using Instance::onProcessStereo;
    using Instance::onProcessStereoToDualMono;

    void onProcessMono(const T* in, T* out, int numSamples) override
    {
        render(1, out, out, numSamples,
               [&](Instance& instance, int offset, T* left, T*, int n)
               { instance.processMono(in + offset, left, n); });
    }

    void onProcessMonoToDualMono(const T* in, T* outLeft, T* outRight, int numSamples) override
    {
        render(2, outLeft, outRight, numSamples,
               [&](Instance& instance, int offset, T* left, T* right, int n)
               { instance.processMonoToDualMono(in + offset, left, right, n); });
    }

    void onProcessMonoToStereo(const T* in, T* outLeft, T* outRight, int numSamples) override
    {
        render(2, outLeft, outRight, numSamples,
               [&](Instance& instance, int offset, T* left, T* right, int n)
               { instance.processMonoToStereo(in + offset, left, right, n); });
    }

    void onProcessStereo(const T* inLeft, const T* inRight, T* outLeft, T* outRight, int numSamples) override
    {
        render(2, outLeft, outRight, numSamples,
               [&](Instance& instance, int offset, T* left, T* right, int n)
               { instance.processStereo(inLeft + offset, inRight + offset, left, right, n); });
    }

    void onProcessStereoToDualMono(const T* inLeft, const T* inRight, T* outLeft, T* outRight,
                                   int numSamples) override
    {
        render(2, outLeft, outRight, numSamples,
               [&](Instance& instance, int offset, T* left, T* right, int n)
               { instance.processStereoToDualMono(inLeft + offset, inRight + offset, left, right, n); });
    }

private:
    Instance& active() const noexcept { return *instances[activeIndex.load(std::memory_order_acquire)]; }
    Instance& standby() const noexcept { return *instances[1 - activeIndex.load(std::memory_order_acquire)]; }

    /** Start of a block without a fade: takes the newest values and starts one fade if any differs. */
    void pickUpChanges() noexcept
    {
        if (fading)
            return;
        for (const auto& exchange : exchanges)
        {
            ParameterChange change;
            if (exchange->take(change) && !(change.value == active().getParameterValue(change.index)))
            {
                standby().setParameterValue(change.index, change.value);
                fading = true;
            }
        }
    }

    /** End of a complete fade: the active instance takes the standby's values, they swap, the old is cleared.
     */
    void finishFade() noexcept
    {
        for (const auto& exchange : exchanges)
        {
            const int index = exchange->getIndex();
            const float value = standby().getParameterValue(index);
            if (!(active().getParameterValue(index) == value))
                active().setParameterValue(index, value);
        }
        activeIndex.store(1 - activeIndex.load(std::memory_order_relaxed), std::memory_order_release);
        standby().resetMemory();
        fading = false;
        ramp.restart();
    }

    // The standby instance renders into the fade buffers before the active one writes the outputs, so the
    // outputs may be the input buffers. A block longer than the fade buffers (the block size promised more)
    // is faded in pieces that fit them; without fade buffers a change is taken over at once.
    template <typename RenderInstance>
    void render(int numOutputs, T* outLeft, T* outRight, int numSamples,
                RenderInstance&& renderInstance) noexcept
    {
        pickUpChanges();
        if (fading && fadeBuffers.getCapacity() == 0)
            ramp.advance(ramp.getLength() - ramp.getPosition());
        T* outputs[2] = {outLeft, outRight};
        int offset = 0;
        do
        {
            const int n =
                fading ? std::min(numSamples - offset, fadeBuffers.getCapacity()) : numSamples - offset;
            if (fading && n > 0)
                renderInstance(standby(), offset, fadeBuffers.get(0), fadeBuffers.get(1), n);
            renderInstance(active(), offset, outLeft + offset, outRight + offset, n);
            if (fading)
            {
                for (int channel = 0; channel < numOutputs && n > 0; ++channel)
                    ramp.mix(outputs[channel] + offset, fadeBuffers.get(channel), n);
                ramp.advance(n);
                if (ramp.isComplete())
                    finishFade();
            }
            offset += n;
        } while (offset < numSamples);
    }

    // The pair never changes and the roles swap by one store of the active index, so a thread that sets a
    // value on both instances always reaches both.
    Instance* const instances[2];
    std::atomic<int> activeIndex{0};
    ParameterChangeExchangeSet exchanges;
    bool fading = false;
    CrossfadeRamp<T> ramp;
    FadeBuffers<T> fadeBuffers;
};

} // namespace Pyravin
