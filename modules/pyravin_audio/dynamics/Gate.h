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
        const T target = std::abs(key) - this->thresholdGain > T(0) ? T(1) : T(0);
        lastGain = BaseDynamicProcessor<T>::process(target);
        return signal * dryGain + lastGain * signal * gatedGain;
    }

    T getLastGain() const noexcept { return lastGain; }

private:
    T lastGain = 1;
    T dryGain = 0;
    T gatedGain = 1;
};

} // namespace Pyravin
