#pragma once

#include "devices/pentodes/PentodeModel.h"

namespace Pyravin::PentodeValveTableData
{

/** Nominal Koren data and stage values of one valve type. */
struct Row
{
    double mu, ex, kg1, kg2, kp, kvb, gridOffset; // plate model (screen: mu, ex, kg2)
    double plateResistance, gridCathodeCapacitance, gridPlateCapacitance, plateCathodeCapacitance; // ohm, F
};

// mu, ex, kg1, kg2, kp, kvb, gridOffset (V), rp (ohm), Cgk, Cgp, Cpk (F)
constexpr Row nominalRows[PentodeType::numTypes] = {
    {11.0, 1.35, 650.0, 4200.0, 60.0, 24.0, 0.0, 4700.0, 2.3e-12, 2.4e-12, 9e-13}, // EL34
    {8.7, 1.35, 1460.0, 4500.0, 48.0, 12.0, 0.0, 4700.0, 2.3e-12, 2.4e-12, 9e-13}, // 6L6GC
    {8.8, 1.35, 730.0, 4200.0, 32.0, 16.0, 0.0, 4700.0, 2.3e-12, 2.4e-12, 9e-13},
    {12.49, 1.487, 1058.5, 4500.0, 56.64, 19.4, 0.0, 4700.0, 1.65e-11, 1e-12, 9e-12},
    {21.29, 1.24, 401.7, 4500.0, 111.04, 17.9, 0.0, 4700.0, 1e-11, 6e-13, 5.1e-12},
    {12.67, 1.198, 915.0, 4500.0, 38.07, 30.2, 0.0, 1000.0, 1.4e-11, 8.5e-13, 1.2e-11},
    {8.45, 1.247, 642.5, 4500.0, 48.92, 20.9, 0.0, 16000.0, 1.5e-11, 1e-11, 1.3e-12},
};

/** gg, cg, xi, ig0 of the grid model, common to every type. */
struct GridRow
{
    double gg, cg, xi, ig0;
};

constexpr GridRow nominalGrid = {3.263e-4, 11.99, 1.156, 0.0};

/** The push valve of a pair runs 2.5 % above nominal in every column, the pull valve 2.5 % below. */
constexpr double pushScale = 1.025;
constexpr double pullScale = 0.975;

constexpr Row scaled(const Row& r, double s) noexcept
{
    return {r.mu * s,
            r.ex * s,
            r.kg1 * s,
            r.kg2 * s,
            r.kp * s,
            r.kvb * s,
            r.gridOffset * s,
            r.plateResistance * s,
            r.gridCathodeCapacitance * s,
            r.gridPlateCapacitance * s,
            r.plateCathodeCapacitance * s};
}

constexpr GridRow scaled(const GridRow& r, double s) noexcept
{
    return {r.gg * s, r.cg * s, r.xi * s, r.ig0 * s};
}

} // namespace Pyravin::PentodeValveTableData
