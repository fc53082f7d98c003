#pragma once

#include <cmath>

namespace Pyravin
{

/**
 * One-pole envelope follower: y += (x - y) * k with k = 1 - exp(-1000 / (timeMillis * sampleRate)),
 * so that a step is followed to 1 - 1/e within timeMillis.
 */
template <typename T>
class EnvelopeDetector
{
public:
    EnvelopeDetector(T timeMillisToUse, float sampleRateHz)
        : sampleRate(sampleRateHz), timeMillis(timeMillisToUse)
    {
        updateCoefficient();
    }

    virtual ~EnvelopeDetector() = default;

    virtual void setSampleRate(float fs)
    {
        sampleRate = fs;
        updateCoefficient();
    }

    virtual T process(T x) noexcept
    {
        memory += (x - memory) * coefficient;
        return memory;
    }

    /** The same step on the caller's state instead of the detector's own memory. */
    virtual T process(T x, T& state) noexcept
    {
        state += (x - state) * coefficient;
        return state;
    }

    virtual void process(T* input, T* output, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            output[i] = process(input[i]);
    }

    virtual void rectifyAndProcess(const T* input, T* output, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            output[i] = process(std::abs(input[i]));
    }

    /** Follows a whole block and keeps only its final envelope in memory (level meters). */
    virtual void rectifyAndProcess(const T* input, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            process(std::abs(input[i]));
    }

    virtual T rectifyAndProcess(T x) noexcept { return process(std::abs(x)); }

    virtual void resetMemory() noexcept { memory = 0; }

    virtual void setMemory(T value) noexcept { memory = value; }

    /** Sets the time constant and recomputes the coefficient at the stored rate. */
    void setTimeMillis(T ms)
    {
        timeMillis = ms;
        updateCoefficient();
    }

    T getTimeMillis() const noexcept { return timeMillis; }
    T getCoefficient() const noexcept { return coefficient; }
    T getMemory() const noexcept { return memory; }
    float getSampleRate() const noexcept { return sampleRate; }

protected:
    float sampleRate;
    T timeMillis;
    T coefficient = 0;
    T memory = 0;

private:
    void updateCoefficient()
    {
        coefficient = T(1) - std::exp(T(-1000) / (static_cast<T>(sampleRate) * timeMillis));
    }
};

} // namespace Pyravin
