#include "models/generation4/jcm800/MarshallJCM800HotModV2Curves.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2CurveTables.h"

#include "SweptCurveComparison.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Pyravin
{
namespace
{
using namespace MarshallJCM800HotModV2Data;
namespace Curves = MarshallJCM800HotModV2Curves;

TEST(MarshallJCM800HotModV2Curves, TablesHitEveryAnchorExactly)
{
    const Curves::Tables& tables = Curves::get();
    for (int index = 0; index < numCurves; ++index)
    {
        const CurveAnchor& anchor = curveAnchors[index];
        const Curves::Curve& curve = tables[index];
        SCOPED_TRACE(anchor.name);
        ASSERT_EQ(curve.x.size(), static_cast<size_t>(anchor.points));
        ASSERT_EQ(curve.y.size(), static_cast<size_t>(anchor.points));
        EXPECT_NEAR(curve.x.front(), anchor.firstX, 2e-11);
        EXPECT_NEAR(curve.x.back(), anchor.lastX, 2e-11);
        EXPECT_EQ(curve.y.front(), anchor.yAtFirst);
        EXPECT_EQ(curve.y.back(), anchor.yAtLast);

        const int zeroRow = Curves::nearestRow(curve, 0.0);
        EXPECT_EQ(curve.y[static_cast<size_t>(zeroRow)], anchor.yAtZero);
        const bool pull = index == gridCurrentPull || index == screenCurrentPull || index == plateVoltagePull;
        EXPECT_NEAR(curve.x[static_cast<size_t>(zeroRow)], storedZeroX[pull ? 1 : 0], 1e-17);
        if (anchor.hasRowAtBias)
        {
            const int biasRow = Curves::nearestRow(curve, outputStageBias);
            EXPECT_NEAR(curve.x[static_cast<size_t>(biasRow)], -36.0, 2e-11);
            EXPECT_EQ(curve.y[static_cast<size_t>(biasRow)], anchor.yAtBias);
        }

        // A uniform 0.1 V grid, and currents rising, plate voltages falling with the drive.
        const bool falling = index == plateVoltagePush || index == plateVoltagePull;
        for (size_t i = 1; i < curve.x.size(); ++i)
        {
            ASSERT_NEAR(curve.x[i] - curve.x[i - 1], 0.1, 1e-9) << i;
            if (falling)
                ASSERT_LE(curve.y[i], curve.y[i - 1]) << i;
            else
                ASSERT_GE(curve.y[i], curve.y[i - 1]) << i;
        }
    }
    // Screen current and plate voltage of one side share their x values.
    EXPECT_EQ(tables[screenCurrentPush].x, tables[plateVoltagePush].x);
    EXPECT_EQ(tables[screenCurrentPull].x, tables[plateVoltagePull].x);
}

TEST(MarshallJCM800HotModV2Curves, GeneratorSweepAgreesWithTheAnchorsBeforeTheyAreSet)
{
    // The anchors only correct rounding of the sweep: the stage solved by the generator passes
    // through them to 1e-13 of their value, or to the digits they are given with.
    const Curves::Tables sweep = Curves::generate();
    for (int index = 0; index < numCurves; ++index)
    {
        const CurveAnchor& anchor = curveAnchors[index];
        const Curves::Curve& curve = sweep[index];
        SCOPED_TRACE(anchor.name);
        ASSERT_GE(curve.x.size(), static_cast<size_t>(anchor.points));
        const auto at = [&](double x) { return curve.y[static_cast<size_t>(Curves::nearestRow(curve, x))]; };
        const size_t last = static_cast<size_t>(anchor.points) - 1;
        EXPECT_NEAR(curve.x[last], anchor.lastX, 2e-11);
        EXPECT_NEAR(curve.y[last], anchor.yAtLast, 1e-13 * std::abs(anchor.yAtLast));
        EXPECT_NEAR(curve.y.front(), anchor.yAtFirst, 1e-13 * std::abs(anchor.yAtFirst));
        // The grid currents at 0 V are tabled to seven and thirteen significant digits.
        const bool gridCurrent = index == gridCurrentPush || index == gridCurrentPull;
        EXPECT_NEAR(at(0.0), anchor.yAtZero, (gridCurrent ? 1e-6 : 1e-13) * std::abs(anchor.yAtZero));
        if (anchor.hasRowAtBias)
        {
            EXPECT_NEAR(at(outputStageBias), anchor.yAtBias, 1e-13 * std::abs(anchor.yAtBias));
        }
    }
}

// Bit for bit where this processor runs the C library's functions in the forms the tables were swept
// with; elsewhere within a few units in the last place (SweptCurveComparison).
TEST(MarshallJCM800HotModV2Curves, CompiledTablesAreTheGeneratorSweepCutAndAnchoredBitForBit)
{
    Curves::Tables swept = Curves::generate();
    Curves::applyAnchors(swept);
    const Curves::Tables compiled = Curves::compiled();
    const bool sameForms =
        SweptCurveComparison::sameFormsAsTheTables(MarshallJCM800HotModV2CurveTables::el34_swept_with);
    for (int index = 0; index < numCurves; ++index)
    {
        SCOPED_TRACE(curveAnchors[index].name);
        EXPECT_EQ(compiled[index].x.size(), swept[index].x.size());
        EXPECT_EQ(compiled[index].y.size(), swept[index].y.size());
        SweptCurveComparison::expectSweepIsTheCompiledCurve(
            swept[index], compiled[index],
            sameForms ? 0.0 : SweptCurveComparison::boundFor(index, pushPullComponents),
            curveAnchors[index].name);
        EXPECT_EQ(Curves::get()[index].y, compiled[index].y);
    }
}

} // namespace
} // namespace Pyravin
