#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace Pyravin
{

/** Low-frequency oscillator with six waveforms (sine, square, rising and falling saw, triangle,
    random), read at the phase before each step: output = value · amplitude + offset. The random
    waveform is a multiplicative congruential generator (state · 663608941 mod 2^32) whose upper
    bits are read as a float in [2, 4). */
template <typename T>
class Oscillator
{
public:
    enum Waveform : int32_t
    {
        sine = 0,
        square = 1,
        risingSaw = 2,
        fallingSaw = 3,
        triangle = 4,
        random = 5
    };

    virtual void setSampleRate(float newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        updateIncrement();
    }

    /** Recomputes period and increment after frequency or sampleRate was written. */
    void updateIncrement() noexcept
    {
        const double ratio = static_cast<double>(sampleRate) / frequency;
        period = static_cast<int32_t>(ratio);
        increment = 1.0 / ratio;
    }

    virtual void resetMemory() noexcept
    {
        phase = phaseOffset + (waveform >= 0 && waveform < 6 ? waveformPhaseOffsets[waveform] : 0.0);
        randomState = randomSeed;
    }

    virtual T generateNextValue() noexcept
    {
        if (givesOffsetOnly())
        {
            stepPhase();
            return static_cast<T>(offset);
        }
        const double p = phase;
        double value = 0;
        switch (waveform)
        {
        case sine:
            value = std::sin(2.0 * std::numbers::pi * p);
            break;
        case square:
            value = p < 0.5 ? 1.0 : -1.0;
            break;
        case risingSaw:
            value = 2.0 * p - 1.0;
            break;
        case fallingSaw:
            value = 1.0 - 2.0 * p;
            break;
        case triangle:
            value = p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
            break;
        case random:
        {
            randomState = randomState * 663608941u;
            lastRandomBits = static_cast<int32_t>((randomState >> 9) | 0x40000000u);
            float bitsAsFloat;
            std::memcpy(&bitsAsFloat, &lastRandomBits, sizeof(bitsAsFloat));
            const float r = bitsAsFloat - 3.0f;
            lastRandomValue = static_cast<double>(r) * randomScale + randomOffset;
            value = lastRandomValue;
            break;
        }
        default:
            break;
        }

        stepPhase();
        return static_cast<T>(value * amplitude + offset);
    }

    /** generateNextValue() for n values in turn, into out. */
    void generateValues(T* out, int n) noexcept
    {
        if (givesOffsetOnly())
        {
            for (int i = 0; i < n; ++i)
            {
                stepPhase();
                out[i] = static_cast<T>(offset);
            }
            return;
        }
        for (int i = 0; i < n; ++i)
            out[i] = generateNextValue();
    }

    /** Moves on by one value as generateNextValue() does, without computing it (the random waveform still
        draws its number, so the sequence stays the same). */
    void skipValue() noexcept
    {
        if (waveform == random)
            generateNextValue();
        else
            stepPhase();
    }

    double getLastRandomValue() const noexcept { return lastRandomValue; }
    uint32_t getRandomState() const noexcept { return randomState; }

    double waveformPhaseOffsets[6] = {};
    int32_t waveform = sine;
    double frequency = 1.0;
    float sampleRate = 44100.0f;
    double amplitude = 1.0;
    double offset = 0.0;
    double phaseOffset = 0.0;
    int32_t period = 44100;

private:
    /** Without amplitude every waveform but the random one (whose draws must go on) gives the offset:
        value * 0 + offset is the offset for any finite value, so the waveform need not be computed. */
    bool givesOffsetOnly() const noexcept { return amplitude == 0.0 && waveform != random; }

    void stepPhase() noexcept
    {
        phase += increment;
        if (phase >= 1.0)
            phase -= std::floor(phase);
        else if (phase < 0.0)
            phase = phase - std::ceil(phase) + 1.0;
    }

    double phase = 0.0;

public:
    double increment = 1.0 / 44100.0;

private:
    double randomScale = 1.0;
    double randomOffset = 0.0;
    double lastRandomValue = 0.0;
    uint32_t randomState = 1;

public:
    uint32_t randomSeed = 1;

private:
    int32_t lastRandomBits = 0;
};

/** The oscillator as the modulation source of the time-based effects. */
template <typename T>
class LFO : public Oscillator<T>
{
};

} // namespace Pyravin
