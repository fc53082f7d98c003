/*
 * Turns the tone and balance settings into the coefficients of one fifth-order filter. Each
 * parameter change derives the pot legs, multiplies the tone and output denominators into analogA,
 * fills analogB and finally refreshes the digital coefficients. The constructor runs the same path
 * once.
 */
#include "models/maxonapex/MaxonApexToneLevelOutputBuffer.h"

#include "models/maxonapex/MaxonApexData.h"

namespace Pyravin
{

MaxonApexToneLevelOutputBuffer::MaxonApexToneLevelOutputBuffer(double additionalResistanceOhms,
                                                               float sampleRate)
    : ParametricIIRFilter<double, 5, 2>(sampleRate), additionalResistance(additionalResistanceOhms)
{
    // The base constructor runs before additionalResistance is set, so the first coefficients must
    // be computed here.
    onParameterValueChange();
}

float MaxonApexToneLevelOutputBuffer::toneTaperOf(float t) noexcept
{
    const float u = 2.0f * t;
    float w;
    if (t < 0.5f)
    {
        // For t = 0.25, u = 0.5 gives w = 0.5 / 3.5, returning about 0.071; t = 0.75 returns its
        // mirror, about 0.929.
        w = u / (-5.0f * u + 6.0f);
    }
    else
    {
        const float d = u - 1.0f;
        w = 6.0f * d / (5.0f * d + 1.0f) + 1.0f;
    }
    return 0.5f * w;
}

void MaxonApexToneLevelOutputBuffer::onParameterValueChange() noexcept
{
    using namespace MaxonApexData;
    const double k = toneTaperOf(parameters[tone]);
    const double beta = parameters[balance];

    const double RA = additionalResistance + toneSeriesResistor;
    const double RL = k * tonePotentiometer;
    const double RH = (1.0 - k) * tonePotentiometer;
    // At balance 0 RF is still 1 ohm, so the numerator shrinks by about 100 dB but never vanishes.
    const double RF = beta * levelPotentiometer + levelUpperSeries;
    const double RV = (1.0 - beta) * levelPotentiometer + levelLowerSeries;

    const double CT = toneCapacitor;
    const double S = RL + RH;
    const double W = 220.0 * S + RH * RL;

    // Tone factor T(s) = t0 + t1 s + t2 s^2.
    const double t0 = (10000.0 + RA) * S;
    const double t1 = CT * (10000.0 * W + RA * (RH * RL + 10220.0 * RL + 20220.0 * RH));
    const double t2 = 10000.0 * CT * CT * RA * W;

    // Output factor O(s) = (1 + tau s)(1 + p s + q s^2) = 1 + o1 s + o2 s^2 + o3 s^3.
    const double tau = 4.7e-6 * 10220.0;
    const double p = 0.1 + 1e-6 * RV + 2e-6 * RF;
    const double q = 1e-7 * (RV + RF) + 1e-12 * RF * RV;
    const double o1 = tau + p;
    const double o2 = q + tau * p;
    const double o3 = tau * q;

    // Product T(s) O(s): each power of s collects the terms whose indices add up to it.
    analogA[0] = t0;
    analogA[1] = t1 + t0 * o1;
    analogA[2] = t2 + t1 * o1 + t0 * o2;
    analogA[3] = t2 * o1 + t1 * o2 + t0 * o3;
    analogA[4] = t2 * o2 + t1 * o3;
    analogA[5] = t2 * o3;

    analogB[0] = analogB[1] = analogB[2] = analogB[5] = 0.0;
    analogB[3] = 4.7e-5 * RF * S;
    analogB[4] = 4.7e-5 * CT * RF * (220.0 * S + 1000.0 * RL + RH * RL);
    updateDigitalCoefficients();
}

} // namespace Pyravin
