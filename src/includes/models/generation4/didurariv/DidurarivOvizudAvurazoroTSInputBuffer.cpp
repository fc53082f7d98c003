#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTSInputBuffer.h"

#include <cmath>

namespace Pyravin
{

DidurarivOvizudAvurazoroTSInputBuffer::DidurarivOvizudAvurazoroTSInputBuffer(double sampleRate) noexcept
{
    setSampleRate(sampleRate);
    resetMemory();
}

void DidurarivOvizudAvurazoroTSInputBuffer::setSampleRate(double sampleRate) noexcept
{
    kIn = 2.0 * sampleRate * inputCapacitor;
    kOut = 2.0 * sampleRate * outputCapacitor;

    // Base: vB = baseGain (hIn + kIn (x - uIn)) + baseRest.
    const double baseNode = gIn * gBias + kIn * (gBias + gIn);
    baseGain = gIn / baseNode;
    baseRest = (kIn + gIn) * gBias * bias / baseNode;

    // Emitter: with the output capacitor's wave s = hOut - kOut uOut, the emitter node's equation
    // J (exp((vB - vE) / Vt) - 1) - L vE + gLoad (kOut bias - s) = 0 has the root
    // vE = e0 - e1 s + Vt w(t), t = (vB - e0 + e1 s) / Vt + ln(J / (L Vt)), with e0 = (gLoad kOut bias - J) /
    // L and e1 = gLoad / L.
    const double junction = (kOut + gLoad) * saturationCurrent;
    const double linear = gEmitter * gLoad + gEmitter * kOut + gLoad * kOut;
    const double thermalVoltage = 1.0 / inverseThermalVoltage;
    emitterAtNoWave = (gLoad * kOut * bias - junction) / linear;
    emitterPerWave = -gLoad / linear;
    shiftedArgumentAtNoWave = std::log(junction / (linear * thermalVoltage)) -
                              emitterAtNoWave * inverseThermalVoltage + WrightOmega::shift;
    argumentPerWave = -emitterPerWave * inverseThermalVoltage;

    // Output node: vO = (s + gLoad bias + kOut vE) / (kOut + gLoad); the next wave is
    // s' = -s - 2 kOut (vE - vO) = (2 kOut / N - 1) s - (2 kOut gLoad / N) (vE - bias), N = kOut + gLoad,
    // which with vE from above is linear in s and w.
    inverseOutputNode = 1.0 / (kOut + gLoad);
    const double waveFromEmitter = -2.0 * kOut * gLoad * inverseOutputNode;
    wavePerWave = 2.0 * kOut * inverseOutputNode - 1.0 + waveFromEmitter * emitterPerWave;
    waveAtNoWave = waveFromEmitter * (emitterAtNoWave - bias);
    wavePerOmega = waveFromEmitter * thermalVoltage;
    takeOverOutputWave();
}

void DidurarivOvizudAvurazoroTSInputBuffer::resetMemory() noexcept
{
    uIn = -bias;
    hIn = 0.0;
    uOut = restEmitter - bias;
    hOut = 0.0;
    takeOverOutputWave();
}

double DidurarivOvizudAvurazoroTSInputBuffer::processByNewton(double x) noexcept
{
    const double vB =
        (gIn * (hIn + kIn * (x - uIn)) + (kIn + gIn) * gBias * bias) / (gIn * gBias + kIn * (gBias + gIn));

    const double linear = gEmitter * gLoad + gEmitter * kOut + gLoad * kOut;
    const double junction = (kOut + gLoad) * saturationCurrent;
    const double constant = -gLoad * hOut + gLoad * kOut * (uOut + bias);
    double vE = ((-0.001072 * vB + 0.01882) * vB + 0.8821) * vB - 0.3925;
    double d = 0.0;
    for (int step = 0; step < 100; ++step)
    {
        const double e = std::exp((vB - vE) * inverseThermalVoltage);
        const double f = junction * (e - 1.0) - linear * vE + constant;
        const double slope = -junction * inverseThermalVoltage * e - linear;
        d = f / slope;
        vE -= d;
        if (!(std::abs(d) > 1e-6))
            break;
    }
    if (!std::isfinite(d) || !std::isfinite(vE))
    {
        // The buffer's output rests at the bias: that is what a failed sample hands on.
        resetMemory();
        return bias;
    }

    const double vO = (hOut + kOut * (vE - uOut) + gLoad * bias) / (kOut + gLoad);
    const double va = ((gBias + gIn) * vB - gBias * bias) / gIn;
    hIn = kIn * (uIn - (x - va)) - hIn;
    uIn = x - va;
    hOut = kOut * (uOut - (vE - vO)) - hOut;
    uOut = vE - vO;
    takeOverOutputWave();
    return vO;
}

} // namespace Pyravin
