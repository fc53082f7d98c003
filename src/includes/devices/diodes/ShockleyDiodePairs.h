#pragma once

#include "devices/diodes/ShockleyDiodeCurrentModelParameters.h"

#include <cmath>

namespace Pyravin::ShockleyDiodePairs
{

/**
    Two equal Shockley diodes in antiparallel, each with a parallel leakage Gp, at
    v = Vo - Vi: I = 2 (Gp v + Is sinh(k v)); one exp for sinh and cosh.
*/
inline void symmetric(const ShockleyDiodeCurrentModelParameters& p, double vi, double vo, double& current,
                      double& byVi, double& byVo) noexcept
{
    const double v = vo - vi;
    const double e = std::exp(p.thermalFactor * v);
    const double inverseE = 1.0 / e;
    const double sinhKv = (e - inverseE) * 0.5;
    const double coshKv = (e + inverseE) * 0.5;
    current = 2.0 * (p.parallelConductance * v + p.saturationCurrent * sinhKv);
    byVo = 2.0 * (p.saturationCurrent * p.thermalFactor * coshKv + p.parallelConductance);
    byVi = -byVo;
}

/**
    One diode forward against two in series backward, at v = Vo - Vi:
    I = Is (exp(k v) - exp(-k v / 2)) + 1.5 Gp v; one exp, e = exp(k v / 2).
    halfK and threeHalvesGp are 0.5 k and 1.5 Gp.
*/
inline void asymmetric(const ShockleyDiodeCurrentModelParameters& p, double halfK, double threeHalvesGp,
                       double vi, double vo, double& current, double& byVi, double& byVo) noexcept
{
    const double v = vo - vi;
    const double e = std::exp(halfK * v);
    const double forward = e * e;
    const double backward = 1.0 / e;
    current = p.saturationCurrent * (forward - backward) + threeHalvesGp * v;
    byVo = p.saturationCurrent * p.thermalFactor * (forward + 0.5 * backward) + threeHalvesGp;
    byVi = -byVo;
}

} // namespace Pyravin::ShockleyDiodePairs
