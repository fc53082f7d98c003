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

    // Emitter: with the capacitor's wave s = kC uC + hC, the emitter node's equation
    // J (exp((vB - vE) / Vt) - 1) - L vE + gSeries gLoad s = 0 has the root
    // vE = e1 s - J / L + Vt w(t), t = (vB + J / L - e1 s) / Vt + ln(J / (L Vt)), with e1 = gSeries gLoad /
    // L.
    const double junction = d * saturationCurrent;
    const double linear =
        gSeries * gEmitter * gLoad + kC * (gSeries * gLoad + gEmitter * gLoad + gSeries * gEmitter);
    const double thermalVoltage = 1.0 / inverseThermalVoltage;
    emitterAtNoWave = -junction / linear;
    emitterPerWave = gSeries * gLoad / linear;
    shiftedArgumentAtNoWave = std::log(junction / (linear * thermalVoltage)) -
                              emitterAtNoWave * inverseThermalVoltage + WrightOmega::shift;
    argumentPerWave = -emitterPerWave * inverseThermalVoltage;

    // Load: vO = (gSeries / d) (kC vE - s); the capacitor's new voltage u' = vE - vO (1 + gLoad / gSeries)
    // = (gSeries gLoad / d) vE + ((gSeries + gLoad) / d) s and the next wave s' = 2 kC u' - s, which with vE
    // from above is linear in s and w.
    loadPerCharge = gSeries / d;
    const double waveFromEmitter = 2.0 * kC * gSeries * gLoad / d;
    wavePerWave = 2.0 * kC * (gSeries + gLoad) / d - 1.0 + waveFromEmitter * emitterPerWave;
    waveAtNoWave = waveFromEmitter * emitterAtNoWave;
    wavePerOmega = waveFromEmitter * thermalVoltage;
    takeOverWave();
}

void DidurarivOvizudAvurazoroTSOutputBuffer::resetMemory() noexcept
{
    uC = restEmitter;
    hC = 0.0;
    takeOverWave();
}

double DidurarivOvizudAvurazoroTSOutputBuffer::processByNewton(double vB) noexcept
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
    takeOverWave();
    return vO;
}

} // namespace Pyravin
