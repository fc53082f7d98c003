#pragma once

namespace Pyravin
{

struct ShockleyDiodeCurrentModelParameters
{
    double saturationCurrent;   // Is (A)
    double thermalFactor;       // k = 1 / (n Vt) (1/V)
    double parallelConductance; // Gp (S), leakage in parallel with each diode
};

} // namespace Pyravin
