#pragma once

#include "pyravin_audio/dynamics/BaseDynamicProcessor.h"

#include <cmath>

namespace Pyravin
{

/**
 * Noise-gate core: the gain glides towards 1 with the attack time while the key is above the
 * threshold and towards 0 with the release time otherwise. Output = x * dryGain + gain * x * gatedGain.
 */
template <typename T>
class Gate : public BaseDynamicProcessor<T>
{
public:
    Gate() : BaseDynamicProcessor<T>(T(0), T(10), T(100), 44100.0f) {}

    using BaseDynamicProcessor<T>::process;

    T process(T x) noexcept override { return process(x, x); }

    /** Gates signal by the level of key; a key exactly at the threshold, or NaN, closes the gate. */
    T process(T key, T signal) noexcept
    {
        lastGain = BaseDynamicProcessor<T>::process(targetOf(key, this->thresholdGain));
        return signal * dryGain + lastGain * signal * gatedGain;
    }

    /** process(x) over a block (in may equal out): the same arithmetic, with the envelope, the gain and
        the coefficients in locals meanwhile, so that no sample waits on a store of the one before. */
    void processBlock(const T* in, T* out, int count) noexcept
    {
        if (count <= 0)
            return;
        const T attack = this->attackDetector.getCoefficient();
        const T release = this->releaseDetector.getCoefficient();
        const T threshold = this->thresholdGain;
        T envelope = this->envelope;
        for (int i = 0; i < count; ++i)
        {
            const T x = in[i];
            envelope = this->follow(targetOf(x, threshold), envelope, attack, release);
            out[i] = x * dryGain + envelope * x * gatedGain;
        }
        this->envelope = envelope;
        lastGain = envelope;
    }

    T getLastGain() const noexcept { return lastGain; }

private:
    /** The gain the envelope glides to: 1 while the key is above the threshold, else 0 (also for NaN). */
    static T targetOf(T key, T thresholdGain) noexcept
    {
        return std::abs(key) - thresholdGain > T(0) ? T(1) : T(0);
    }

    T lastGain = 1;
    T dryGain = 0;
    T gatedGain = 1;
};

} // namespace Pyravin
