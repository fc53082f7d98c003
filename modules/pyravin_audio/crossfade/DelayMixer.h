#pragma once

#include "pyravin_dsp/delays/DelayLine.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Pyravin
{

/**
 * A delay line with a dry/wet mix: output = delayed * mix + input * (1 - mix). The delayed part is read
 * either at a whole-sample delay or, interpolated, at a delay held in milliseconds.
 *
 * Parameter kinds of setParameter(): 0 delay in milliseconds, 1 delay in samples, 2 mix.
 *
 * reserveDelayMillis() fixes the longest delay ahead: from then on a delay change never allocates (so it
 * may run on the audio thread), longer delays are limited to the reserved one, and the ring always holds
 * the input of the longest delay.
 */
template <typename T>
class DelayMixer
{
public:
    enum ParameterKind
    {
        DelayMillis = 0,
        DelaySamples = 1,
        Mix = 2
    };

    DelayMixer(int delaySamples, float sampleRate)
        : line(delaySamples, sampleRate),
          fractionalDelayMillis(std::max(0.0f, static_cast<float>(line.getDelayMillis())))
    {
    }

    DelayMixer(const DelayMixer&) = delete;
    DelayMixer& operator=(const DelayMixer&) = delete;

    void setParameter(int kind, float value)
    {
        switch (kind)
        {
        case Mix:
            mix.store(value, std::memory_order_relaxed);
            break;
        case DelaySamples:
            setDelay(value > -2147483648.0f && value < 2147483648.0f ? static_cast<int>(value) : 0);
            break;
        case DelayMillis:
            setDelay(DelayLine<T>::toDelaySamples(std::ceil(value * line.getSampleRate() / 1000.0f)));
            break;
        default:
            break;
        }
    }

    /** The value a parameter kind currently has, as compared by a crossfade; unknown kinds read as 0. */
    float getParameter(int kind) const noexcept
    {
        switch (kind)
        {
        case DelayMillis:
            return fractionalDelayMillis;
        case DelaySamples:
            return static_cast<float>(DelayLine<T>::toDelaySamples(
                std::ceil(fractionalDelayMillis * line.getSampleRate() / 1000.0f)));
        case Mix:
            return mix.load(std::memory_order_relaxed);
        default:
            return 0.0f;
        }
    }

    /** Chooses the interpolated reading at the delay in milliseconds instead of the whole-sample one. */
    void setFractionalDelay(bool shouldInterpolate) noexcept
    {
        routine = shouldInterpolate ? &DelayMixer::processFractionalDelay : &DelayMixer::processIntegerDelay;
    }

    T process(T x) noexcept { return (this->*routine)(x); }

    void process(const T* input, T* output, int numSamples) noexcept
    {
        if (routine == &DelayMixer::processFractionalDelay)
        {
            // processFractionalDelay() sample by sample, with what stays for the block (the reading position
            // split into whole samples and a fraction, and the mix) worked out once.
            const T position = fractionalPosition();
            const int whole = static_cast<int>(position);
            const T fraction = position - static_cast<T>(whole);
            const T wet = wetLevel();
            for (int i = 0; i < numSamples; ++i)
            {
                const T x = input[i];
                line.write(x);
                line.advance();
                output[i] = mixed(line.readFractional(whole, fraction), x, wet);
            }
            return;
        }
        for (int i = 0; i < numSamples; ++i)
            output[i] = (this->*routine)(input[i]);
    }

    /** The input of delaySamples calls ago, mixed with the input. */
    T processIntegerDelay(T x) noexcept
    {
        line.write(x);
        const T y = line.get();
        line.advance();
        return mixed(y, x);
    }

    /** Interpolated read after the write, so that a delay of t samples lags the input by t - 1. */
    T processFractionalDelay(T x) noexcept
    {
        line.write(x);
        line.advance();
        return mixed(line.getFractional(fractionalPosition()), x);
    }

    /** Moves to a new rate keeping the delay and the reservation in milliseconds; may allocate. */
    void setSampleRate(float rate)
    {
        if (reservedDelayMillis > 0.0f)
            reserve(reservedDelayMillis, rate);
        line.setSampleRate(rate);
    }

    /** Allocates ahead for delays up to maxDelayMillis at the current rate; call it while not processing. */
    void reserveDelayMillis(float maxDelayMillis)
    {
        reservedDelayMillis = std::max(0.0f, maxDelayMillis);
        reserve(reservedDelayMillis, line.getSampleRate());
    }

    void resetMemory() noexcept { line.resetMemory(); }

    /**
     * Fills the line with the other mixer's most recent input, aligned to this line's own write position,
     * so that a crossfade to a new delay starts from the running signal rather than from silence.
     */
    void continueFrom(const DelayMixer& other) noexcept { line.copyHistoryFrom(other.line); }

    float getSampleRate() const noexcept { return line.getSampleRate(); }
    float getMix() const noexcept { return mix.load(std::memory_order_relaxed); }
    float getFractionalDelayMillis() const noexcept { return fractionalDelayMillis; }
    const DelayLine<T>& getLine() const noexcept { return line; }

private:
    /** The fractional delay in samples at the line's rate (formed in single precision). */
    T fractionalPosition() const noexcept
    {
        const float t = fractionalDelayMillis * line.getSampleRate() * 0.001f;
        return static_cast<T>(t);
    }

    T wetLevel() const noexcept { return static_cast<T>(mix.load(std::memory_order_relaxed)); }

    T mixed(T delayed, T direct) const noexcept { return mixed(delayed, direct, wetLevel()); }

    static T mixed(T delayed, T direct, T wet) noexcept { return delayed * wet + (1 - wet) * direct; }

    void setDelay(int n)
    {
        int d = std::max(0, n);
        if (reservedDelaySamples > 0)
            d = std::min(d, reservedDelaySamples);
        line.setDelaySamples(d);
        fractionalDelayMillis =
            std::max(0.0f, static_cast<float>(std::max(1, d)) / line.getSampleRate() * 1000.0f);
    }

    void reserve(float maxDelayMillis, float rate)
    {
        reservedDelaySamples = DelayLine<T>::toDelaySamples(std::ceil(maxDelayMillis * rate / 1000.0f));
        line.reserveDelaySamples(reservedDelaySamples);
        // The ring takes the whole reservation at once, so that it always remembers the longest delay's
        // worth of input: a crossfade to another delay then finds its history complete.
        line.ensureBufferSize(reservedDelaySamples);
    }

    DelayLine<T> line;
    std::atomic<float> mix{1.0f}; // set by the owner's thread while blocks run
    float fractionalDelayMillis;
    T (DelayMixer::*routine)(T) noexcept = &DelayMixer::processIntegerDelay;
    float reservedDelayMillis = 0.0f;
    int reservedDelaySamples = 0;
};

} // namespace Pyravin
