#include "models/generation4/didurariv/DidurarivOvizudAvurazoroCurves.h"

#include "devices/stages/PentodeCurveGenerator.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroCurveTables.h"

namespace Pyravin::DidurarivOvizudAvurazoroCurves
{

using namespace DidurarivOvizudAvurazoroData;

Tables generate()
{
    const auto sweep = PentodeCurveGenerator::generatePushPull(PentodeType::SixL6GC, pushPullComponents);
    Tables tables;
    tables.curves[gridCurrentPush] = {sweep.push.gridCurrentX, sweep.push.gridCurrent};
    tables.curves[gridCurrentPull] = {sweep.pull.gridCurrentX, sweep.pull.gridCurrent};
    tables.curves[screenCurrentPush] = {sweep.push.x, sweep.push.screenCurrent};
    tables.curves[screenCurrentPull] = {sweep.pull.x, sweep.pull.screenCurrent};
    tables.curves[plateVoltagePush] = {sweep.push.x, sweep.push.outputVoltage};
    tables.curves[plateVoltagePull] = {sweep.pull.x, sweep.pull.outputVoltage};
    return tables;
}

void applyAnchors(Tables& tables)
{
    for (int index = 0; index < numCurves; ++index)
    {
        PentodeCurveGenerator::CurveCut cut;
        cut.points = curveAnchors[index].points;
        PentodeCurveGenerator::cutAndAnchor(tables.curves[index].x, tables.curves[index].y, cut);
    }
}

Tables compiled()
{
    using namespace DidurarivOvizudAvurazoroCurveTables;
    const auto curve = [](const double* x, const double* y, int count) {
        return Curve{std::vector<double>(x, x + count), std::vector<double>(y, y + count)};
    };
    Tables tables;
    tables.curves[gridCurrentPush] =
        curve(gc6l6_grid_current_push_x, gc6l6_grid_current_push_y, gc6l6_grid_current_push_count);
    tables.curves[gridCurrentPull] =
        curve(gc6l6_grid_current_pull_x, gc6l6_grid_current_pull_y, gc6l6_grid_current_pull_count);
    tables.curves[screenCurrentPush] =
        curve(gc6l6_screen_current_push_x, gc6l6_screen_current_push_y, gc6l6_screen_current_push_count);
    tables.curves[screenCurrentPull] =
        curve(gc6l6_screen_current_pull_x, gc6l6_screen_current_pull_y, gc6l6_screen_current_pull_count);
    tables.curves[plateVoltagePush] =
        curve(gc6l6_plate_voltage_push_x, gc6l6_plate_voltage_push_y, gc6l6_plate_voltage_push_count);
    tables.curves[plateVoltagePull] =
        curve(gc6l6_plate_voltage_pull_x, gc6l6_plate_voltage_pull_y, gc6l6_plate_voltage_pull_count);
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

} // namespace Pyravin::DidurarivOvizudAvurazoroCurves
