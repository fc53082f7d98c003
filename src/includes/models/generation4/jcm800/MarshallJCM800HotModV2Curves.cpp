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
        const CurveAnchor& anchor = curveAnchors[index];
        PentodeCurveGenerator::CurveCut cut;
        cut.points = anchor.points;
        cut.anchored = true;
        cut.yAtFirst = anchor.yAtFirst;
        cut.yAtZero = anchor.yAtZero;
        cut.yAtLast = anchor.yAtLast;
        cut.hasRowAtBias = anchor.hasRowAtBias;
        cut.bias = outputStageBias;
        cut.yAtBias = anchor.yAtBias;
        PentodeCurveGenerator::cutAndAnchor(tables.curves[index].x, tables.curves[index].y, cut);
    }
}

Tables compiled()
{
    using namespace MarshallJCM800HotModV2CurveTables;
    const auto curve = OutputValveCurves::fromArrays;
    Tables tables;
    tables.curves[gridCurrentPush] =
        curve(el34_grid_current_push_x, el34_grid_current_push_y, el34_grid_current_push_count);
    tables.curves[gridCurrentPull] =
        curve(el34_grid_current_pull_x, el34_grid_current_pull_y, el34_grid_current_pull_count);
    tables.curves[screenCurrentPush] =
        curve(el34_screen_current_push_x, el34_screen_current_push_y, el34_screen_current_push_count);
    tables.curves[screenCurrentPull] =
        curve(el34_screen_current_pull_x, el34_screen_current_pull_y, el34_screen_current_pull_count);
    tables.curves[plateVoltagePush] =
        curve(el34_plate_voltage_push_x, el34_plate_voltage_push_y, el34_plate_voltage_push_count);
    tables.curves[plateVoltagePull] =
        curve(el34_plate_voltage_pull_x, el34_plate_voltage_pull_y, el34_plate_voltage_pull_count);
    return tables;
}

const Tables& get()
{
    static const Tables tables = compiled();
    return tables;
}

const Interpolators& interpolators()
{
    static const Interpolators shared = OutputValveCurves::buildInterpolators(get());
    return shared;
}

} // namespace Pyravin::MarshallJCM800HotModV2Curves
