#pragma once

#include "pyravin_audio/processors/BaseSpecializedAudioProcessor.h"

namespace Pyravin
{

/**
 * Makes the entry points of the other precision work on a processor computing in T: the caller's buffers are
 * converted into the scratch, the processor's own bound entry point of precision T runs on it (so bypass,
 * mute and the temporary modes act in T) and the result is converted back, float to double exactly and double
 * to float rounded to nearest. Allocates nothing; the caller keeps n within the block size last set.
 */
template <typename T>
class SpecializedAudioProcessor : public BaseSpecializedAudioProcessor<T>
{
public:
    /** The precision bridged to T. */
    using OtherType = std::conditional_t<std::is_same_v<T, float>, double, float>;

    using BaseSpecializedAudioProcessor<T>::BaseSpecializedAudioProcessor;
    ~SpecializedAudioProcessor() override = default;

    using AudioProcessor::processMono;
    using AudioProcessor::processMonoToDualMono;
    using AudioProcessor::processMonoToStereo;
    using AudioProcessor::processMultichannel;
    using AudioProcessor::processStereo;
    using AudioProcessor::processStereoToDualMono;

    void processMono(const OtherType* in, OtherType* out, int numSamples) override
    {
        T* a = this->getInputScratch(0);
        T* x = this->getOutputScratch(0);
        convert(in, a, numSamples);
        AudioProcessor::processMono(static_cast<const T*>(a), x, numSamples);
        convert(x, out, numSamples);
    }

    void processMonoToDualMono(const OtherType* in, OtherType* outLeft, OtherType* outRight,
                               int numSamples) override
    {
        T* a = this->getInputScratch(0);
        T* x = this->getOutputScratch(0);
        T* y = this->getOutputScratch(1);
        convert(in, a, numSamples);
        AudioProcessor::processMonoToDualMono(static_cast<const T*>(a), x, y, numSamples);
        convert(x, outLeft, numSamples);
        convert(y, outRight, numSamples);
    }

    void processMonoToStereo(const OtherType* in, OtherType* outLeft, OtherType* outRight,
                             int numSamples) override
    {
        T* a = this->getInputScratch(0);
        T* x = this->getOutputScratch(0);
        T* y = this->getOutputScratch(1);
        convert(in, a, numSamples);
        AudioProcessor::processMonoToStereo(static_cast<const T*>(a), x, y, numSamples);
        convert(x, outLeft, numSamples);
        convert(y, outRight, numSamples);
    }

    void processStereo(const OtherType* inLeft, const OtherType* inRight, OtherType* outLeft,
                       OtherType* outRight, int numSamples) override
    {
        T* a = this->getInputScratch(0);
        T* b = this->getInputScratch(1);
        T* x = this->getOutputScratch(0);
        T* y = this->getOutputScratch(1);
        convert(inLeft, a, numSamples);
        convert(inRight, b, numSamples);
        AudioProcessor::processStereo(static_cast<const T*>(a), static_cast<const T*>(b), x, y, numSamples);
        convert(x, outLeft, numSamples);
        convert(y, outRight, numSamples);
    }

    void processStereoToDualMono(const OtherType* inLeft, const OtherType* inRight, OtherType* outLeft,
                                 OtherType* outRight, int numSamples) override
    {
        T* a = this->getInputScratch(0);
        T* b = this->getInputScratch(1);
        T* x = this->getOutputScratch(0);
        T* y = this->getOutputScratch(1);
        convert(inLeft, a, numSamples);
        convert(inRight, b, numSamples);
        AudioProcessor::processStereoToDualMono(static_cast<const T*>(a), static_cast<const T*>(b), x, y,
                                                numSamples);
        convert(x, outLeft, numSamples);
        convert(y, outRight, numSamples);
    }

private:
    template <typename From, typename To>
    static void convert(const From* from, To* to, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            to[i] = static_cast<To>(from[i]);
    }
};

} // namespace Pyravin
