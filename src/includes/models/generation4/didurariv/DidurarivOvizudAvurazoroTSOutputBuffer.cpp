#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTSOutputBuffer.h"

#include <cmath>

namespace Pyravin
{

DidurarivOvizudAvurazoroTSOutputBuffer::DidurarivOvizudAvurazoroTSOutputBuffer(double sampleRate) noexcept
{
    setSampleRate(sampleRate);
    resetMemory();
}

void DidurarivOvizudAvurazoroTSOutputBuffer::setSampleRate(double sampleRate) noexcept
{
    kC = 2.0 * sampleRate * couplingCapacitor;
    d = kC * (gSeries + gLoad) + gSeries * gLoad;
}

void DidurarivOvizudAvurazoroTSOutputBuffer::resetMemory() noexcept
{
    uC = restEmitter;
    hC = 0.0;
}

double DidurarivOvizudAvurazoroTSOutputBuffer::process(double vB) noexcept
{
    const double linear =
        gSeries * gEmitter * gLoad + kC * (gSeries * gLoad + gEmitter * gLoad + gSeries * gEmitter);
    const double junction = d * saturationCurrent;
    const double constant = gSeries * gLoad * (kC * uC + hC);
    double vE = ((-0.001114 * vB + 0.01836) * vB + 0.8893) * vB - 0.4114;
    double step = 0.0;
    for (int i = 0; i < 100; ++i)
    {
        const double e = std::exp((vB - vE) * inverseThermalVoltage);
        const double f = junction * (e - 1.0) - linear * vE + constant;
        const double slope = -junction * inverseThermalVoltage * e - linear;
        step = f / slope;
        vE -= step;
        if (!(std::abs(step) > 1e-6))
            break;
    }
    if (!std::isfinite(step) || !std::isfinite(vE))
    {
        resetMemory();
        return 0.0;
    }

    const double vO = gSeries * (kC * (vE - uC) - hC) / d;
    const double u = vE - vO * (1.0 + gLoad / gSeries);
    hC = kC * (u - uC) - hC;
    uC = u;
    return vO;
}

} // namespace Pyravin
