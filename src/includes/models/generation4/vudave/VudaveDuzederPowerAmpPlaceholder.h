#pragma once

#include "models/generation4/PowerAmpFilter.h"

namespace Pyravin
{

/**
    PLACEHOLDER for the Vudave Duzeder's power-section network while its circuit derivation is being
    finished: the filter the processor runs before (tap 0) and after (tap 2) the output stage, with the
    real interface (five controls, output tap, loudspeaker load, source resistance) but a flat response
    (b(s) = a(s) = (1 + s / 2 pi 20 kHz)^9, so the factorised cascade has the real network's size). The
    processor includes VudaveDuzederPowerAmpReactive.h instead as soon as that file exists.
*/
class VudaveDuzederPowerAmpReactive : public PowerAmpFilter<double, 9, 5>
{
public:
    VudaveDuzederPowerAmpReactive(double sourceResistanceOhms, OutputTap::Value tap, float sampleRate)
        : PowerAmpFilter<double, 9, 5>(sourceResistanceOhms, tap, sampleRate)
    {
        onParameterValueChange();
    }

    void onParameterValueChange() noexcept override
    {
        constexpr double cornerRadians = 2.0 * 3.141592653589793 * 20000.0;
        double c[10] = {1.0};
        for (int k = 0; k < 9; ++k)
            for (int j = k + 1; j > 0; --j)
                c[j] += c[j - 1] / cornerRadians;
        for (int i = 0; i < 10; ++i)
        {
            analogA[i] = c[i];
            analogB[i] = c[i];
        }
        updateDigitalCoefficients();
    }
};

} // namespace Pyravin
