#include "models/generation4/vudave/VudaveDuzederCurves.h"

#include "models/generation4/vudave/VudaveDuzederCurveTables.h"

namespace Pyravin::VudaveDuzederCurves
{

Tables generate()
{
    return OutputValveCurves::fromSweep(PentodeCurveGenerator::generatePushPull(
        PentodeType::SixL6GC, {outputStageComponents, outputStageComponents}));
}

Tables compiled()
{
    using namespace OutputValveCurves;
    const auto curve = OutputValveCurves::fromArrays;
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
    static const Interpolators shared = OutputValveCurves::buildInterpolators(get());
    return shared;
}

} // namespace Pyravin::VudaveDuzederCurves
