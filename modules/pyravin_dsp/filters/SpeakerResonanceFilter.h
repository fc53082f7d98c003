#pragma once

#include "pyravin_dsp/filters/IIRFilter.h"

namespace Pyravin
{

/** Fourth-order model of a loudspeaker's low-frequency resonance: about -1.45 dB at DC, a peak
    of about +6.7 dB near 70 Hz (a complex pole pair of magnitude about 2π·72 Hz), a shallow dip
    near 475 Hz and a rise towards +5.96 dB at high frequencies. Constant analog coefficients,
    discretised by the bilinear transform at the running rate. */
template <typename T>
class SpeakerResonanceFilter : public IIRFilter<T, 4, TDFII, BilinearTransform>
{
public:
    explicit SpeakerResonanceFilter(float sampleRate) : IIRFilter<T, 4, TDFII, BilinearTransform>(sampleRate)
    {
        // Ascending powers of s; every coefficient is negative, so the signs cancel.
        static constexpr float denominator[] = {-450228.5f, -2426.25952f, -5.11336851f, -0.00816152431f,
                                                -3.29655506e-07f};
        static constexpr float numerator[] = {-380933.875f, -3345.44189f, -8.12716293f, -0.00820124429f,
                                              -6.54632629e-07f};
        for (int k = 0; k <= 4; ++k)
        {
            this->analogA[k] = static_cast<T>(denominator[k]);
            this->analogB[k] = static_cast<T>(numerator[k]);
        }
        this->updateDigitalCoefficients();
    }
};

} // namespace Pyravin
