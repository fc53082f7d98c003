#include "models/generation4/jcm800/MarshallJCM800HotModV2Curves.h"

#include "devices/stages/PentodeCurveGenerator.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2CurveTables.h"

namespace Pyravin::MarshallJCM800HotModV2Curves
{

using namespace MarshallJCM800HotModV2Data;

Tables generate()
{
    const auto sweep = PentodeCurveGenerator::generatePushPull(PentodeType::EL34, pushPullComponents);
    Tables tables;
    tables.curves[gridCurrentPush] = {sweep.push.gridCurrentX, sweep.push.gridCurrent};
    tables.curves[gridCurrentPull] = {sweep.pull.gridCurrentX, sweep.pull.gridCurrent};
    tables.curves[screenCurrentPush] = {sweep.push.x, sweep.push.screenCurrent};
    tables.curves[screenCurrentPull] = {sweep.pull.x, sweep.pull.screenCurrent};
    tables.curves[plateVoltagePush] = {sweep.push.x, sweep.push.outputVoltage};
    tables.curves[plateVoltagePull] = {sweep.pull.x, sweep.pull.outputVoltage};
    return tables;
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
    const auto curve = [](const double* x, const double* y, int count) {
        return Curve{std::vector<double>(x, x + count), std::vector<double>(y, y + count)};
    };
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
    static const Interpolators shared = []
    {
        const Tables& tables = get();
        Interpolators built;
        for (int index = 0; index < numCurves; ++index)
        {
            const Curve& curve = tables[index];
            built.curves[index] = BaseUnbypassedCathodePentodeStage::makeCurve(
                curve.x.data(), curve.y.data(), static_cast<int>(curve.x.size()));
        }
        return built;
    }();
    return shared;
}

} // namespace Pyravin::MarshallJCM800HotModV2Curves
