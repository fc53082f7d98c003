#pragma once

#include "pyravin_dsp/sections/TBaseFilter.h"

#include <cmath>

namespace Pyravin
{

/** Abstract first-order section: its gain estimate and its frequency response. */
template <typename T>
class TBilinearFilter : public TBaseFilter<T>
{
public:
    using TBaseFilter<T>::TBaseFilter;

    /** Of the ratios B[k]/A[k], the one of largest magnitude with its sign (the lower index wins
        on equal magnitudes; a NaN ratio is never taken). */
    T getGain() const noexcept override
    {
        T gain = T(0);
        for (int i = 0; i <= this->order; ++i)
        {
            const T ratio = this->analogB[i] / this->analogA[i];
            if (std::abs(gain) < std::abs(ratio))
                gain = ratio;
        }
        return gain;
    }

    T getGainAtFrequency(T w, bool inDecibels) const noexcept override
    {
        const T a0 = this->digitalA[0];
        const T beta0 = this->digitalB[0] / a0;
        const T beta1 = this->digitalB[1] / a0;
        const T alpha1 = this->digitalA[1] / a0;
        const T cosW = std::cos(w);
        const T ratio = (beta0 * beta0 + beta1 * beta1 + T(2) * beta0 * beta1 * cosW) /
                        (T(1) + alpha1 * alpha1 + T(2) * alpha1 * cosW);
        T magnitude = std::sqrt(std::abs(ratio));
        if (ratio < T(0))
            magnitude = -magnitude;
        return inDecibels ? T(20) * std::log10(magnitude) : magnitude;
    }
};

} // namespace Pyravin
