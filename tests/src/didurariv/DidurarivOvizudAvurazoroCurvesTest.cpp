/*
 * Checks six tabulated curves of a push-pull output stage: grid current, screen current and plate
 * voltage for each side. The tables are tested for range, spacing and direction, then at known
 * operating points, and finally against a fresh run of the generator that produced them. The first
 * two tests read the curves through get(), and the last one ties get() to the compiled tables, so
 * the results carry over from one to the other.
 */
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroCurves.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroCurveTables.h"

#include "SweptCurveComparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace Pyravin
{
namespace
{
using namespace DidurarivOvizudAvurazoroData;
namespace Curves = DidurarivOvizudAvurazoroCurves;

// Finds the row by position, counting steps of 0.1 from the first x: with a first x of -60, x =
// -40 is row 200. Rounding is needed because 0.1 has no exact binary form and the quotient can
// land just below a whole number. An x outside the table makes at() throw, also below the first x,
// where the negative row wraps to a huge index.
double valueAt(const Curves::Curve& curve, double x)
{
    const auto row = static_cast<size_t>(std::lround((x - curve.x.front()) / 0.1));
    return curve.y.at(row);
}

TEST(DidurarivOvizudAvurazoroCurves, SweepHasTheTabledRangesAndShape)
{
    const Curves::Tables& tables = Curves::get();
    for (int index = 0; index < numCurves; ++index)
    {
        const CurveAnchor& anchor = curveAnchors[index];
        const Curves::Curve& curve = tables[index];
        SCOPED_TRACE(anchor.name);
        ASSERT_EQ(curve.x.size(), static_cast<size_t>(anchor.points));
        ASSERT_EQ(curve.y.size(), static_cast<size_t>(anchor.points));
        EXPECT_NEAR(curve.x.front(), anchor.firstX, 1e-9);
        EXPECT_NEAR(curve.x.back(), anchor.lastX, 1e-9);
        // Plate voltage drops as the drive rises, while the currents grow. Equal neighbours are
        // allowed, because the curves have flat stretches, such as zero current below cut-off.
        const bool falling = index == plateVoltagePush || index == plateVoltagePull;
        for (size_t i = 1; i < curve.x.size(); ++i)
        {
            // This even spacing is what lets valueAt() compute a row instead of searching for it.
            ASSERT_NEAR(curve.x[i] - curve.x[i - 1], 0.1, 1e-9) << i;
            if (falling)
                ASSERT_LE(curve.y[i], curve.y[i - 1]) << i;
            else
                ASSERT_GE(curve.y[i], curve.y[i - 1]) << i;
        }
    }
}

TEST(DidurarivOvizudAvurazoroCurves, SweepPassesThroughTheOperatingPointsOfThe504VoltStage)
{
    // Reference rows of the 6L6GC tables at this stage's values, to the digits they are given with (the
    // push grid current at 100 V comes out 0.3 % above its three digits).
    struct Case
    {
        int curve;
        double x;
        double expected;
        double tolerance;
    };
    // Most tolerances are half a unit of the last digit given: 451.1 V may be off by 0.05 V.
    // Points in cut-off must be zero to within 1e-12.
    const Case cases[] = {
        {gridCurrentPush, -1.9, 0.0, 1e-12},       {gridCurrentPush, 0.0, 4.5e-7, 0.05e-7},
        {gridCurrentPush, 100.0, 0.0204, 0.0001},  {gridCurrentPush, 192.0, 0.0407, 0.00005},
        {gridCurrentPull, -2.1, 0.0, 1e-12},       {gridCurrentPull, 0.0, 7.8e-7, 0.05e-7},
        {gridCurrentPull, 100.0, 0.0189, 0.00005}, {gridCurrentPull, 168.0, 0.0325, 0.00005},
        {screenCurrentPush, -60.0, 0.0, 1e-12},    {screenCurrentPush, -40.0, 0.0093, 0.00005},
        {screenCurrentPush, 0.0, 0.0493, 0.00005}, {screenCurrentPush, 192.0, 0.1262, 0.00005},
        {screenCurrentPull, -60.0, 0.0, 1e-12},    {screenCurrentPull, -40.0, 0.0101, 0.00005},
        {screenCurrentPull, 0.0, 0.0433, 0.00005}, {screenCurrentPull, 168.0, 0.107, 0.0005},
        {plateVoltagePush, -285.0, 504.0, 0.05},   {plateVoltagePush, -60.0, 451.1, 0.05},
        {plateVoltagePush, -40.0, 245.3, 0.05},    {plateVoltagePush, -20.0, 25.6, 0.05},
        {plateVoltagePush, 0.0, 9.6, 0.05},        {plateVoltagePush, 192.0, 3.6, 0.05},
        {plateVoltagePull, -312.0, 504.0, 0.05},   {plateVoltagePull, -60.0, 433.5, 0.05},
        {plateVoltagePull, -40.0, 235.3, 0.05},    {plateVoltagePull, -20.0, 30.0, 0.05},
        {plateVoltagePull, 0.0, 10.9, 0.05},       {plateVoltagePull, 168.0, 4.0, 0.05},
    };
    const Curves::Tables& tables = Curves::get();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(curveAnchors[c.curve].name);
        EXPECT_NEAR(valueAt(tables[c.curve], c.x), c.expected, c.tolerance) << "x = " << c.x;
    }
}

// Bit for bit where this processor runs the C library's functions in the forms the tables were swept
// with; elsewhere within a few units in the last place (SweptCurveComparison).
TEST(DidurarivOvizudAvurazoroCurves, CompiledTablesAreTheGeneratorSweepCutBitForBit)
{
    // The raw sweep has to pass through applyAnchors() first, since the compiled tables hold the
    // curves in that cut form.
    Curves::Tables swept = Curves::generate();
    Curves::applyAnchors(swept);
    const Curves::Tables compiled = Curves::compiled();
    const bool sameForms =
        SweptCurveComparison::sameFormsAsTheTables(DidurarivOvizudAvurazoroCurveTables::gc6l6_swept_with);
    for (int index = 0; index < numCurves; ++index)
    {
        SCOPED_TRACE(curveAnchors[index].name);
        EXPECT_EQ(compiled[index].x.size(), swept[index].x.size());
        EXPECT_EQ(compiled[index].y.size(), swept[index].y.size());
        // A bound of 0.0 asks for identical values. Otherwise the bound depends on the curve, as
        // math functions that round differently shift the swept results slightly.
        SweptCurveComparison::expectSweepIsTheCompiledCurve(
            swept[index], compiled[index],
            sameForms ? 0.0 : SweptCurveComparison::boundFor(index, pushPullComponents),
            curveAnchors[index].name);
        // Compared exactly whatever the processor, because both sides come from the tables and not
        // from the sweep.
        EXPECT_EQ(Curves::get()[index].y, compiled[index].y);
    }
}

} // namespace
} // namespace Pyravin
