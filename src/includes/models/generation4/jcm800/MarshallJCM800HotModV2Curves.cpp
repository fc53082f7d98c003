#include "models/generation4/jcm800/MarshallJCM800HotModV2Curves.h"

#include "devices/stages/PentodeCurveGenerator.h"

#include <cmath>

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
    if (curve.x.empty())
        return -1;
    const double first = curve.x.front();
    const double step = curve.x.size() > 1 ? curve.x[1] - first : 1.0;
    const auto row = static_cast<long>(std::lround((value - first) / step));
    const long last = static_cast<long>(curve.x.size()) - 1;
    return static_cast<int>(row < 0 ? 0 : (row > last ? last : row));
}

void applyAnchors(Tables& tables) noexcept
{
    for (int index = 0; index < numCurves; ++index)
    {
        const CurveAnchor& anchor = curveAnchors[index];
        Curve& curve = tables.curves[index];
        const auto points = static_cast<std::size_t>(anchor.points);
        if (curve.x.size() > points)
        {
            curve.x.resize(points);
            curve.y.resize(points);
        }
        if (curve.y.empty())
            continue;
        curve.y.front() = anchor.yAtFirst;
        curve.y.back() = anchor.yAtLast;
        curve.y[static_cast<std::size_t>(nearestRow(curve, 0.0))] = anchor.yAtZero;
        if (anchor.hasRowAtBias)
            curve.y[static_cast<std::size_t>(nearestRow(curve, outputStageBias))] = anchor.yAtBias;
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

} // namespace Pyravin::MarshallJCM800HotModV2Curves
