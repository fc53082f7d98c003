#pragma once

#include "pyravin_core/math/Curves.h"

#include <algorithm>
#include <cmath>

namespace Pyravin
{

/**
 * Length, position and shape of a crossfade from an active to a standby signal. The standby weight is
 * t = applyCurve(g, curve, 9, 0.1) of a linear ramp g from 0 to 1 over the fade (curve 0: t = g,
 * curve 1: t = g / (9 - 8g)), and output = (1 - t) * active + t * standby.
 */
template <typename T>
class CrossfadeRamp
{
public:
    CrossfadeRamp(float fadeMillis, float sampleRate, ScaleType curveToUse) : curve(curveToUse)
    {
        setLength(fadeMillis, sampleRate);
    }

    /** ceil(fadeMillis * sampleRate / 1000) samples; a fade is at least one sample long. */
    void setLength(float fadeMillis, float sampleRate) noexcept
    {
        const double samples = std::ceil(static_cast<double>(fadeMillis) * sampleRate / 1000.0);
        length = samples >= 1.0 && samples <= 2147483647.0 ? static_cast<int>(samples) : 0;
        length = std::max(1, length);
        step = static_cast<T>(1) / static_cast<T>(length);
        position = 0;
    }

    /** Keeps the fade's duration in milliseconds across a rate change; a running fade restarts. */
    void changeSampleRate(float previousRate, float newRate) noexcept
    {
        float fadeMillis = static_cast<float>(length) / previousRate * 1000.0f;
        if (!(fadeMillis >= 0.0f))
            fadeMillis = 0.0f;
        setLength(fadeMillis, newRate);
    }

    /** Blends standby into output over numSamples from the current position; does not advance. */
    void mix(T* output, const T* standby, int numSamples) const noexcept
    {
        const T curvePoint = static_cast<T>(0.1f);
        T x = static_cast<T>(position) * step;
        for (int i = 0; i < numSamples; ++i)
        {
            const T g = std::min(static_cast<T>(1), x);
            const T t = Math::Curves::applyCurve<T>(g, curve, static_cast<T>(9), curvePoint);
            output[i] = (1 - t) * output[i] + t * standby[i];
            x = g + step;
        }
    }

    void advance(int numSamples) noexcept { position += numSamples; }
    bool isComplete() const noexcept { return position >= length; }
    void restart() noexcept { position = 0; }

    int getLength() const noexcept { return length; }
    int getPosition() const noexcept { return position; }
    ScaleType getCurve() const noexcept { return curve; }

private:
    ScaleType curve;
    int length = 1;
    int position = 0;
    T step = 1;
};

} // namespace Pyravin
