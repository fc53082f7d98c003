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
}

void DidurarivOvizudAvurazoroTSInputBuffer::resetMemory() noexcept
{
    uIn = -bias;
    hIn = 0.0;
    uOut = restEmitter - bias;
    hOut = 0.0;
}

double DidurarivOvizudAvurazoroTSInputBuffer::process(double x) noexcept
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
    return vO;
}

} // namespace Pyravin
