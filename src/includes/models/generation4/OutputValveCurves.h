#pragma once

#include "devices/pentodes/PentodeModel.h"
#include "devices/stages/BaseUnbypassedCathodePentodeStage.h"
#include "devices/stages/CompiledCurveTable.h"
#include "devices/stages/ParametricPushPullPentodeCoupledStages.h"
#include "devices/stages/PentodeCurveGenerator.h"

#include <memory>
#include <vector>

/**
    The transfer curves of a push-pull output stage as the amplifier models hold them: six curves swept from
    the stage circuit by the pentode curve generator (at build time, into tables compiled in), shared
   read-only as interpolators by every instance's output stage.
*/
namespace Pyravin::OutputValveCurves
{

/** The six curves of a push-pull pair, in this order. */
enum CurveIndex
{
    gridCurrentPush,
    gridCurrentPull,
    screenCurrentPush,
    screenCurrentPull,
    plateVoltagePush,
    plateVoltagePull,
    numCurves
};

/** One transfer curve: x the grid drive (V), ascending in 0.1 V steps. */
struct Curve
{
    std::vector<double> x;
    std::vector<double> y;
};

/** The six curves, indexed by CurveIndex. */
struct Tables
{
    Curve curves[numCurves];

    const Curve& operator[](int index) const noexcept { return curves[index]; }
};

/** The six curves as interpolators, indexed like Tables. */
struct Interpolators
{
    std::shared_ptr<const BaseUnbypassedCathodePentodeStage::Curve> curves[numCurves];

    const std::shared_ptr<const BaseUnbypassedCathodePentodeStage::Curve>&
    operator[](int index) const noexcept
    {
        return curves[index];
    }
};

/** The generator's sweep as tables: the grid currents on their own grid, the screen currents and plate
    voltages on the stage's. */
Tables fromSweep(const PentodeCurveGenerator::PushPullTables& sweep);

/** The six curves compiled in by pentode-curves (its prefix_curves list, in CurveIndex order). */
Tables fromCompiled(const CompiledCurveTable (&curves)[numCurves]);

/** The interpolators of the tables. */
Interpolators buildInterpolators(const Tables& tables);

/** The tables of one compiled list, built once per process on first use (thread-safe) and shared
    read-only by every instance of the amplifier. */
template <const CompiledCurveTable (&curves)[numCurves]>
const Tables& sharedTables()
{
    static const Tables tables = fromCompiled(curves);
    return tables;
}

/** The interpolators of sharedTables, built and shared the same way. */
template <const CompiledCurveTable (&curves)[numCurves]>
const Interpolators& sharedInterpolators()
{
    static const Interpolators built = buildInterpolators(sharedTables<curves>());
    return built;
}

/** The output stage of valve type with the shared curves loaded into that type's pair, at its idle state. */
std::unique_ptr<ParametricPushPullPentodeCoupledStages>
makeOutputStage(const PushPullPentodeCoupledStagesComponents& components, PentodeType::Value type,
                double bias, double imbalance, double sampleRate, const Interpolators& curves);

} // namespace Pyravin::OutputValveCurves
