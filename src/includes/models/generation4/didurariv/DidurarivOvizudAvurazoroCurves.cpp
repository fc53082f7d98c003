/*
 * Prepares the output valve curves along two paths: a sweep of the push-pull circuit, whose result
 * applyAnchors can trim in place, and ready-made tables. Both get and interpolators name the same
 * compiled table as template argument, so neither runs the sweep.
 */
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroCurves.h"

#include "devices/stages/PentodeCurveGenerator.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroCurveTables.h"

namespace Pyravin::DidurarivOvizudAvurazoroCurves
{

using namespace DidurarivOvizudAvurazoroData;

Tables generate()
{
    return OutputValveCurves::fromSweep(
        PentodeCurveGenerator::generatePushPull(PentodeType::SixL6GC, pushPullComponents));
}

void applyAnchors(Tables& tables)
{
    // The index pairs each curve with its anchor, so both must keep one order; curve 0 is cut to
    // 1940 points, which is -1.9 to 192.0 in steps of 0.1.
    for (int index = 0; index < numCurves; ++index)
    {
        PentodeCurveGenerator::CurveCut cut;
        cut.points = curveAnchors[index].points;
        PentodeCurveGenerator::cutAndAnchor(tables.curves[index].x, tables.curves[index].y, cut);
    }
}

Tables compiled()
{
    return OutputValveCurves::fromCompiled(DidurarivOvizudAvurazoroCurveTables::gc6l6_curves);
}

const Tables& get()
{
    return OutputValveCurves::sharedTables<DidurarivOvizudAvurazoroCurveTables::gc6l6_curves>();
}

const Interpolators& interpolators()
{
    return OutputValveCurves::sharedInterpolators<DidurarivOvizudAvurazoroCurveTables::gc6l6_curves>();
}

} // namespace Pyravin::DidurarivOvizudAvurazoroCurves
