#pragma once

#include <numbers>

namespace Pyravin
{

/** One-pole, one-zero DC blocker y[n] = k (x[n] - x[n-1] + y[n-1]), k = a/(1 + a) with
    a = fs/(2π fc). Valve stages use it as the coupling capacitor between stages and store their
    idle operating point as the default memory, so a reset returns them to idle, not to zero. */
class DCFilter
{
public:
    DCFilter(double cutoffHz, double sampleRateHz) : cutoff(cutoffHz), sampleRate(sampleRateHz) { updateK(); }

    void setSampleRate(double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        updateK();
    }

    void setFrequency(double newCutoffHz) noexcept
    {
        cutoff = newCutoffHz;
        updateK();
    }

    void setMemory(double lastInput, double lastOutput, bool alsoAsDefault) noexcept
    {
        x1 = lastInput;
        y1 = lastOutput;
        if (alsoAsDefault)
            setCurrentStateAsDefault();
    }

    void setCurrentStateAsDefault() noexcept
    {
        defaultX1 = x1;
        defaultY1 = y1;
    }

    void resetMemory() noexcept
    {
        x1 = defaultX1;
        y1 = defaultY1;
    }

    double process(double x) noexcept { return step(x, x1, y1, k); }

    /** One sample of the recurrence on memories the caller holds (the last input and output), which it
        updates: the filter's own arithmetic, for a loop that keeps them in locals. */
    [[gnu::always_inline]] static double step(double x, double& lastInput, double& lastOutput,
                                              double gain) noexcept
    {
        lastOutput = ((x - lastInput) + lastOutput) * gain;
        lastInput = x;
        return lastOutput;
    }

    /** A block through the filter, in place allowed: the same samples as one at a time, with the
        memories in registers over the block. */
    void process(const double* in, double* out, int n) noexcept
    {
        double previousInput = x1, previousOutput = y1;
        const double gain = k;
        for (int i = 0; i < n; ++i)
            out[i] = step(in[i], previousInput, previousOutput, gain);
        x1 = previousInput;
        y1 = previousOutput;
    }

    double getK() const noexcept { return k; }
    double getSampleRate() const noexcept { return sampleRate; }
    double getX1() const noexcept { return x1; }
    double getY1() const noexcept { return y1; }

private:
    double k = 0;
    double cutoff;
    double sampleRate;
    double x1 = 0, y1 = 0;
    double defaultX1 = 0, defaultY1 = 0;

    void updateK() noexcept
    {
        const double a = (1.0 / (2.0 * std::numbers::pi * cutoff)) * sampleRate;
        k = a / (1.0 + a);
    }
};

} // namespace Pyravin
