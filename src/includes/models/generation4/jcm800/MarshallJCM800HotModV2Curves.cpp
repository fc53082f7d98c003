/*
 * Supplies the EL34 output curves by two routes: generate() sweeps the push-pull circuit and
 * applyAnchors() then trims and pins that sweep, while the remaining accessors read the compiled
 * el34_curves table without sweeping.
 */
#include "models/generation4/jcm800/MarshallJCM800HotModV2Curves.h"

#include "devices/stages/PentodeCurveGenerator.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2CurveTables.h"

namespace Pyravin::MarshallJCM800HotModV2Curves
{

using namespace MarshallJCM800HotModV2Data;

Tables generate()
{
    return OutputValveCurves::fromSweep(
        PentodeCurveGenerator::generatePushPull(PentodeType::EL34, pushPullComponents));
}

int nearestRow(const Curve& curve, double value) noexcept
{
    return PentodeCurveGenerator::nearestRow(curve.x, value);
}

void applyAnchors(Tables& tables)
{
    for (int index = 0; index < numCurves; ++index)
    {
        // Anchors and curves pair by index alone, so curveAnchors must keep the CurveIndex order.
        const CurveAnchor& anchor = curveAnchors[index];
        PentodeCurveGenerator::CurveCut cut;
        // Row count, not voltage: 2880 rows at 0.1 V run from -1.9 V to 286.0 V.
        cut.points = anchor.points;
        cut.anchored = true;
        cut.yAtFirst = anchor.yAtFirst;
        cut.yAtZero = anchor.yAtZero;
        cut.yAtLast = anchor.yAtLast;
        // False for the grid-current curves, which start near -2 V and so never reach the -36 V
        // bias.
        cut.hasRowAtBias = anchor.hasRowAtBias;
        cut.bias = outputStageBias;
        cut.yAtBias = anchor.yAtBias;
        PentodeCurveGenerator::cutAndAnchor(tables.curves[index].x, tables.curves[index].y, cut);
    }
}

Tables compiled()
{
    return OutputValveCurves::fromCompiled(MarshallJCM800HotModV2CurveTables::el34_curves);
}

const Tables& get()
{
    return OutputValveCurves::sharedTables<MarshallJCM800HotModV2CurveTables::el34_curves>();
}

const Interpolators& interpolators()
{
    return OutputValveCurves::sharedInterpolators<MarshallJCM800HotModV2CurveTables::el34_curves>();
}

} // namespace Pyravin::MarshallJCM800HotModV2Curves
