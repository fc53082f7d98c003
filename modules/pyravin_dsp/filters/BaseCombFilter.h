#pragma once

#include "pyravin_dsp/delays/DelayLine.h"

namespace Pyravin
{

/** A comb filter's delay line with its gains; the delay is kept in milliseconds across
    sample-rate changes, up to whole samples. */
template <typename T>
class BaseCombFilter
{
public:
    BaseCombFilter(int delaySamples, float sampleRateHz, double gainValue)
        : delayLine(delaySamples, sampleRateHz), sampleRate(sampleRateHz), gain(gainValue)
    {
    }

    virtual ~BaseCombFilter() = default;

    /** Re-derives the delay in samples from its duration; the buffer only grows. */
    virtual void setSampleRate(float newSampleRate)
    {
        sampleRate = newSampleRate;
        delayLine.setSampleRate(newSampleRate);
    }

    virtual double getGain() const noexcept { return gain; }
    virtual double getDirectGain() const noexcept { return directGain; }
    virtual void setGain(double newGain) noexcept { gain = newGain; }
    virtual void setDirectGain(double newGain) noexcept { directGain = newGain; }

    virtual void resetMemory() noexcept { delayLine.resetMemory(); }

    virtual void copyMemory(const BaseCombFilter& other) noexcept
    {
        delayLine.copyMemory(other.delayLine, true);
    }

    const DelayLine<T>& getDelayLine() const noexcept { return delayLine; }

protected:
    DelayLine<T> delayLine;
    float sampleRate;
    double gain;
    double directGain = 1.0;
    double delayedGain = 1.0;
};

/** Schroeder all-pass (g + z^-D)/(1 + g z^-D) on the comb's delay line: v = x - g d,
    y = d + g v, where d is the sample D steps back. The plate reverb's diffusers. */
template <typename T>
class AllPassFilter : public BaseCombFilter<T>
{
public:
    using BaseCombFilter<T>::BaseCombFilter;

    virtual T process(T x) noexcept
    {
        const T g = static_cast<T>(this->gain);
        const T d = this->delayLine.get();
        const T v = x - d * g;
        this->delayLine.write(v);
        const T delayed = this->delayLine.get();
        this->delayLine.advance();
        return delayed * static_cast<T>(this->delayedGain) + g * v;
    }

    virtual void process(const T* in, T* out, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = process(in[i]);
    }
};

} // namespace Pyravin
