#pragma once

#include "pyravin_dsp/filters/ParametricIIRFilter.h"

namespace Pyravin
{

/**
    Tone control, level control ("Balance") and output buffer of the Dado as one fifth-order filter:

        H(s) = 4.7e-5 R_F s^3 (S + C_T (220 S + 1000 R_L + R_H R_L) s) / (T(s) O(s)),

    with the tone pot's legs R_L, R_H (S = R_L + R_H), the level pot's legs R_F and R_V. T(s) holds the
    two tone poles (they depend on the tone pot and R_A only), O(s) = (1 + tau s)(1 + p s + q s^2) the
    output coupling pole at 3.3 Hz and two low poles that follow the level pot. Balance scales the
    numerator through R_F: it acts as the output level. Parameters: 0 tone, 1 balance (0 to 1).
*/
class MaxonApexToneLevelOutputBuffer : public ParametricIIRFilter<double, 5, 2>
{
public:
    enum Parameter
    {
        tone = 0,
        balance = 1
    };

    /** additionalResistance: ohms added to the 1 kohm resistor R_A of the tone section. */
    MaxonApexToneLevelOutputBuffer(double additionalResistance, float sampleRate);

    using ParametricIIRFilter<double, 5, 2>::onParameterValueChange;
    void onParameterValueChange() noexcept override;

    /** The tone pot's S-shaped taper, in single precision: k(1 - t) = 1 - k(t), k(0.5) = 0.5. */
    static float toneTaperOf(float t) noexcept;

    double additionalResistance; // ohm
};

} // namespace Pyravin
