#include "models/generation4/didurariv/DidurarivOvizudAvurazoroCurves.h"

#include "devices/stages/PentodeCurveGenerator.h"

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
        Curve& curve = tables.curves[index];
        const auto points = static_cast<std::size_t>(curveAnchors[index].points);
        if (curve.x.size() > points)
        {
            curve.x.resize(points);
            curve.y.resize(points);
        }
    }
}

const Tables& get()
{
    static const Tables tables = []
    {
        Tables generated = generate();
        applyAnchors(generated);
        return generated;
    }();
    return tables;
}

} // namespace Pyravin::DidurarivOvizudAvurazoroCurves
