/*
 * Turns the push-pull output stage's curve data into a ready valve stage. Either a fresh generator
 * sweep or a list of compiled arrays is copied into Tables, buildInterpolators makes one
 * interpolator per table, and makeOutputStage shares those with the push and pull halves of one
 * valve pair. CurveIndex ties the steps together, so every producer has to fill the same slots
 * that makeOutputStage reads.
 */
#include "models/generation4/OutputValveCurves.h"

namespace Pyravin::OutputValveCurves
{

Tables fromSweep(const PentodeCurveGenerator::PushPullTables& sweep)
{
    Tables tables;
    tables.curves[gridCurrentPush] = {sweep.push.gridCurrentX, sweep.push.gridCurrent};
    tables.curves[gridCurrentPull] = {sweep.pull.gridCurrentX, sweep.pull.gridCurrent};
    tables.curves[screenCurrentPush] = {sweep.push.x, sweep.push.screenCurrent};
    tables.curves[screenCurrentPull] = {sweep.pull.x, sweep.pull.screenCurrent};
    tables.curves[plateVoltagePush] = {sweep.push.x, sweep.push.outputVoltage};
    tables.curves[plateVoltagePull] = {sweep.pull.x, sweep.pull.outputVoltage};
    return tables;
}

Tables fromCompiled(const CompiledCurveTable (&curves)[numCurves])
{
    Tables tables;
    for (int index = 0; index < numCurves; ++index)
    {
        const CompiledCurveTable& curve = curves[index];
        // One count serves both arrays, so x and y must each hold at least that many values; a
        // count of 3 copies elements 0 to 2.
        tables.curves[index] = Curve{std::vector<double>(curve.x, curve.x + curve.count),
                                     std::vector<double>(curve.y, curve.y + curve.count)};
    }
    return tables;
}

Interpolators buildInterpolators(const Tables& tables)
{
    Interpolators built;
    for (int index = 0; index < numCurves; ++index)
    {
        const Curve& curve = tables[index];
        built.curves[index] = BaseUnbypassedCathodePentodeStage::makeCurve(curve.x.data(), curve.y.data(),
                                                                           static_cast<int>(curve.x.size()));
    }
    return built;
}

std::unique_ptr<ParametricPushPullPentodeCoupledStages>
makeOutputStage(const PushPullPentodeCoupledStagesComponents& components, PentodeType::Value type,
                double bias, double imbalance, double sampleRate, const Interpolators& curves)
{
    auto stage = std::make_unique<ParametricPushPullPentodeCoupledStages>(components, type, bias, imbalance,
                                                                          sampleRate, false, false);
    PushPullPentodeCoupledStages* pair = stage->getPushPullPentodeCoupledStages(type);
    // The arguments run plate, screen, grid, the reverse of the CurveIndex order, so they are
    // picked by name and not by position.
    pair->getPushStage().shareCurves(curves[plateVoltagePush], curves[screenCurrentPush],
                                     curves[gridCurrentPush]);
    pair->getPullStage().shareCurves(curves[plateVoltagePull], curves[screenCurrentPull],
                                     curves[gridCurrentPull]);
    // Comes after both shareCurves calls, so that the idle state is refreshed with the shared
    // curves already in place.
    stage->refreshIdleState();
    return stage;
}

} // namespace Pyravin::OutputValveCurves
