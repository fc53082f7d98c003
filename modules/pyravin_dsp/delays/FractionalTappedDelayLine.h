#pragma once

#include "pyravin_core/memory/AlignedVector.h"
#include "pyravin_dsp/delays/DelayLine.h"

#include <algorithm>

namespace Pyravin
{

/**
 * Multi-tap delay: one ring read at any number of fractional distances, each with a gain, whose
 * weighted sum is the output (the output taps of a Dattorro-style plate reverb). Tap delays are held
 * in samples and follow sample-rate changes through their duration in milliseconds.
 */
template <typename T>
class FractionalTappedDelayLine
{
public:
    FractionalTappedDelayLine(int delaySamples, float sampleRate) : line(delaySamples, sampleRate)
    {
        tapDelays.resize(initialTapCapacity);
        tapGains.resize(initialTapCapacity);
        splitDelays.resize(initialTapCapacity);
    }

    virtual ~FractionalTappedDelayLine() = default;

    /** Adds a tap at delayMillis (negative counts as 0); configuration only, may allocate. */
    void addTap(double delayMillis, double gain)
    {
        if (numTaps == tapDelays.getCount())
        {
            tapDelays.resize(2 * numTaps);
            tapGains.resize(2 * numTaps);
            splitDelays.resize(2 * numTaps);
        }
        tapDelays[numTaps] = std::max(0.0, static_cast<double>(line.getSampleRate()) * delayMillis / 1000.0);
        tapGains[numTaps] = gain;
        splitDelays[numTaps] = split(tapDelays[numTaps]);
        ++numTaps;
    }

    /** Sum of the taps read before x enters the line: a tap of 1 sample returns the previous input. */
    T processTapped(T x) noexcept
    {
        const SplitDelay* split = splitDelays.getData();
        const double* gains = tapGains.getData();
        T y = 0;
        for (int i = 0; i < numTaps; ++i)
            y += static_cast<T>(gains[i]) * line.readFractional(split[i].whole, split[i].fraction);
        line.write(x);
        line.advance();
        return y;
    }

    /**
     * processTapped() over a block: y[i] is what processTapped(x[i]) returns in turn. When every tap lies at
     * least n samples back, no tap reads the block's own input: each tap is read for the whole block first
     * and the block then enters the line.
     */
    void processTapped(const T* x, T* y, int n) noexcept
    {
        const SplitDelay* split = splitDelays.getData();
        bool farEnough = n <= maxBlock;
        for (int k = 0; k < numTaps && farEnough; ++k)
            farEnough = split[k].whole >= n;
        if (!farEnough)
        {
            for (int i = 0; i < n; ++i)
                y[i] = processTapped(x[i]);
            return;
        }
        const double* gains = tapGains.getData();
        std::fill(y, y + n, T(0));
        for (int k = 0; k < numTaps; ++k)
            line.template accumulateFractionalRun<DelayLine<T>::RunOp::addScaled>(
                line.getWriteIndex(), split[k].whole, split[k].fraction, y, n, static_cast<T>(gains[k]));
        for (int i = 0; i < n; ++i)
        {
            line.write(x[i]);
            line.advance();
        }
    }

    /** The longest block the block form of processTapped() reads tap by tap. */
    static constexpr int maxBlock = 64;

    void setSampleRate(float rate)
    {
        const double oldRate = line.getSampleRate();
        for (int i = 0; i < numTaps; ++i)
        {
            tapDelays[i] = std::max(0.0, std::max(0.0, tapDelays[i] * 1000.0 / oldRate) * rate / 1000.0);
            splitDelays[i] = split(tapDelays[i]);
        }
        line.setSampleRate(rate);
    }

    int getNumTaps() const noexcept { return numTaps; }
    double getTapDelaySamples(int tap) const noexcept { return tapDelays[tap]; }
    double getTapGain(int tap) const noexcept { return tapGains[tap]; }
    int getTapCapacity() const noexcept { return tapDelays.getCount(); }
    DelayLine<T>& getLine() noexcept { return line; }
    const DelayLine<T>& getLine() const noexcept { return line; }

private:
    static constexpr int initialTapCapacity = 16;

    /** A tap's delay as the line's interpolation splits it, worked out when the tap or the rate changes. */
    struct SplitDelay
    {
        int whole;
        T fraction;
    };

    static SplitDelay split(double delay) noexcept
    {
        const T t = static_cast<T>(delay);
        const int whole = static_cast<int>(t);
        return {whole, t - static_cast<T>(whole)};
    }

    DelayLine<T> line;
    Vector<double> tapDelays;
    Vector<double> tapGains;
    Vector<SplitDelay> splitDelays;
    int numTaps = 0;
};

} // namespace Pyravin
