#pragma once

#include "pyravin_audio/processors/BaseSpecializedAudioProcessor.h"

#include <algorithm>
#include <initializer_list>

namespace Pyravin
{

/**
 * Makes the entry points of the other precision work on a processor computing in T: the caller's buffers are
 * converted into the scratch, the processor's own bound entry point of precision T runs on it (so bypass,
 * mute and the temporary modes act in T) and the result is converted back, float to double exactly and double
 * to float rounded to nearest. Allocates nothing.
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
        bridge(numSamples, {out},
               [&](int offset, int n)
               {
                   T* a = this->getInputScratch(0);
                   T* x = this->getOutputScratch(0);
                   convert(in + offset, a, n);
                   AudioProcessor::processMono(static_cast<const T*>(a), x, n);
                   convert(x, out + offset, n);
               });
    }

    void processMonoToDualMono(const OtherType* in, OtherType* outLeft, OtherType* outRight,
                               int numSamples) override
    {
        bridgeMonoInput(in, outLeft, outRight, numSamples,
                        [this](const T* a, T* x, T* y, int n)
                        { AudioProcessor::processMonoToDualMono(a, x, y, n); });
    }

    void processMonoToStereo(const OtherType* in, OtherType* outLeft, OtherType* outRight,
                             int numSamples) override
    {
        bridgeMonoInput(in, outLeft, outRight, numSamples,
                        [this](const T* a, T* x, T* y, int n)
                        { AudioProcessor::processMonoToStereo(a, x, y, n); });
    }

    void processStereo(const OtherType* inLeft, const OtherType* inRight, OtherType* outLeft,
                       OtherType* outRight, int numSamples) override
    {
        bridgeStereoInput(inLeft, inRight, outLeft, outRight, numSamples,
                          [this](const T* a, const T* b, T* x, T* y, int n)
                          { AudioProcessor::processStereo(a, b, x, y, n); });
    }

    void processStereoToDualMono(const OtherType* inLeft, const OtherType* inRight, OtherType* outLeft,
                                 OtherType* outRight, int numSamples) override
    {
        bridgeStereoInput(inLeft, inRight, outLeft, outRight, numSamples,
                          [this](const T* a, const T* b, T* x, T* y, int n)
                          { AudioProcessor::processStereoToDualMono(a, b, x, y, n); });
    }

private:
    /** One input converted into the scratch, two outputs converted back; call runs the entry point of T. */
    template <typename Call>
    void bridgeMonoInput(const OtherType* in, OtherType* outLeft, OtherType* outRight, int numSamples,
                         Call&& call)
    {
        bridge(numSamples, {outLeft, outRight},
               [&](int offset, int n)
               {
                   T* a = this->getInputScratch(0);
                   T* x = this->getOutputScratch(0);
                   T* y = this->getOutputScratch(1);
                   convert(in + offset, a, n);
                   call(static_cast<const T*>(a), x, y, n);
                   convert(x, outLeft + offset, n);
                   convert(y, outRight + offset, n);
               });
    }

    /** Two inputs converted into the scratch, two outputs converted back; call runs the entry point of T. */
    template <typename Call>
    void bridgeStereoInput(const OtherType* inLeft, const OtherType* inRight, OtherType* outLeft,
                           OtherType* outRight, int numSamples, Call&& call)
    {
        bridge(numSamples, {outLeft, outRight},
               [&](int offset, int n)
               {
                   T* a = this->getInputScratch(0);
                   T* b = this->getInputScratch(1);
                   T* x = this->getOutputScratch(0);
                   T* y = this->getOutputScratch(1);
                   convert(inLeft + offset, a, n);
                   convert(inRight + offset, b, n);
                   call(static_cast<const T*>(a), static_cast<const T*>(b), x, y, n);
                   convert(x, outLeft + offset, n);
                   convert(y, outRight + offset, n);
               });
    }

    /** Runs the conversion and the call once for a block that fits the scratch (also for n <= 0, which
        converts nothing). A longer block than the caller promised goes through in pieces of the scratch
        capacity instead of overrunning it; before the scratch exists the outputs are silenced. */
    template <typename Chunk>
    void bridge(int numSamples, std::initializer_list<OtherType*> outputs, Chunk&& chunk)
    {
        const int capacity = this->getScratchCapacity();
        if (numSamples <= capacity)
        {
            chunk(0, numSamples);
            return;
        }
        if (capacity == 0)
        {
            for (OtherType* out : outputs)
                std::fill(out, out + numSamples, OtherType(0));
            return;
        }
        for (int offset = 0; offset < numSamples; offset += capacity)
            chunk(offset, std::min(capacity, numSamples - offset));
    }

    template <typename From, typename To>
    static void convert(const From* from, To* to, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            to[i] = static_cast<To>(from[i]);
    }
};

} // namespace Pyravin
