/*
 * Feeds the 6L6GC curves to the shared output-valve code, either swept afresh from the stage
 * circuit or taken from the compiled arrays, which also back the shared tables and interpolators.
 */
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
    return OutputValveCurves::fromCompiled(gc6l6_curves);
}

const Tables& get()
{
    return OutputValveCurves::sharedTables<gc6l6_curves>();
}

const Interpolators& interpolators()
{
    return OutputValveCurves::sharedInterpolators<gc6l6_curves>();
}

} // namespace Pyravin::VudaveDuzederCurves
