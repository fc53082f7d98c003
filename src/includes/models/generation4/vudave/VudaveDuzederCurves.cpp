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
    static const Tables tables = compiled();
    return tables;
}

const Interpolators& interpolators()
{
    static const Interpolators shared = OutputValveCurves::buildInterpolators(get());
    return shared;
}

} // namespace Pyravin::VudaveDuzederCurves
