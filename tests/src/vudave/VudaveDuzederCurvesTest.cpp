/*
 * Checks six tabled valve curves and the push-pull output stage that plays through them. The
 * compiled tables are tested for range and direction, then at known operating points, then against
 * a fresh run of the generator. One integer index selects the same curve in the tables, the point
 * counts, the names and the tolerances, so their orders must agree. The last test runs a stage on
 * the interpolators, first with silence and then with a signal that leaves the tabled range.
 */
#include "models/generation4/vudave/VudaveDuzederCurves.h"
#include "models/generation4/vudave/VudaveDuzederCurveTables.h"

#include "SweptCurveComparison.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Pyravin
{
namespace
{
namespace Curves = VudaveDuzederCurves;
using namespace OutputValveCurves;

// Used only in failure messages, but indexed by the curve constants, so the order has to follow
// theirs.
const char* const curveNames[numCurves] = {"grid current push",   "grid current pull",  "screen current push",
                                           "screen current pull", "plate voltage push", "plate voltage pull"};

// Reads a table row directly, without interpolation, so x should lie on the 0.1 grid.
double valueAt(const Curve& curve, double x)
{
    // Rounding matters because the quotient can fall just below a whole number, and truncation
    // would then pick the row before. For the push grid current, x = 5 gives (5 + 1.9) / 0.1 = 69.
    // An x well below the first point becomes a huge index, which at() rejects with an exception.
    const auto row = static_cast<size_t>(std::lround((x - curve.x.front()) / 0.1));
    return curve.y.at(row);
}

TEST(VudaveDuzederCurves, SweepHasTheTabledLengthsRangesAndShape)
{
    struct Range
    {
        double firstX, lastX;
    };
    const Range ranges[numCurves] = {{-1.9, 147.0},   {-2.2, 132.0},   {-265.0, 147.0},
                                     {-288.0, 132.0}, {-265.0, 147.0}, {-288.0, 132.0}};
    const Tables& tables = Curves::get();
    for (int index = 0; index < numCurves; ++index)
    {
        SCOPED_TRACE(curveNames[index]);
        const Curve& curve = tables[index];
        ASSERT_EQ(curve.x.size(), static_cast<size_t>(Curves::curvePoints[index]));
        ASSERT_EQ(curve.y.size(), curve.x.size());
        EXPECT_NEAR(curve.x.front(), ranges[index].firstX, 1e-9);
        EXPECT_NEAR(curve.x.back(), ranges[index].lastX, 1e-9);
        // Currents rise with x while plate voltages fall. Equal neighbours are allowed, since the
        // curves have flat parts: at cut-off the screen current stays at 0.
        const bool falling = index == plateVoltagePush || index == plateVoltagePull;
        for (size_t i = 0; i < curve.x.size(); ++i)
        {
            ASSERT_TRUE(std::isfinite(curve.y[i])) << i;
            // The first point has no predecessor to compare with; its value has already been
            // checked as finite.
            if (i == 0)
                continue;
            ASSERT_NEAR(curve.x[i] - curve.x[i - 1], 0.1, 1e-9) << i;
            if (falling)
                ASSERT_LE(curve.y[i], curve.y[i - 1]) << i;
            else
                ASSERT_GE(curve.y[i], curve.y[i - 1]) << i;
        }
    }
}

TEST(VudaveDuzederCurves, SweepPassesThroughTheOperatingPointsOfThe470VoltStage)
{
    // Reference rows of this stage's 6L6GC curves, to the digits they are given with.
    struct Case
    {
        int curve;
        double x;
        double expected;
        double tolerance;
    };
    // Most tolerances are half a unit of the last digit given: 0.0387 is held to 0.00005. Points
    // at cut-off are held far tighter, because there the current is exactly 0 and the plate sits
    // at the full 470 V.
    const Case cases[] = {
        {gridCurrentPush, -1.9, 0.0, 1e-12},         {gridCurrentPush, 0.0, 6.4e-7, 0.05e-7},
        {gridCurrentPush, 5.0, 0.00101, 0.000005},   {gridCurrentPush, 20.0, 0.00473, 0.000005},
        {gridCurrentPush, 100.0, 0.0269, 0.00005},   {gridCurrentPush, 147.0, 0.0406, 0.00005},
        {gridCurrentPull, -2.2, 0.0, 1e-12},         {gridCurrentPull, 0.0, 1.06e-6, 0.005e-6},
        {gridCurrentPull, 5.0, 0.00096, 0.000005},   {gridCurrentPull, 20.0, 0.00435, 0.000005},
        {gridCurrentPull, 100.0, 0.0241, 0.00005},   {gridCurrentPull, 132.0, 0.0324, 0.00005},
        {screenCurrentPush, -265.0, 0.0, 1e-12},     {screenCurrentPush, -53.0, 0.0, 1e-12},
        {screenCurrentPush, -40.0, 0.0057, 0.00005}, {screenCurrentPush, 0.0, 0.0387, 0.00005},
        {screenCurrentPush, 20.0, 0.0481, 0.00005},  {screenCurrentPush, 147.0, 0.1008, 0.00005},
        {screenCurrentPull, -288.0, 0.0, 1e-12},     {screenCurrentPull, -56.0, 0.0, 1e-12},
        {screenCurrentPull, -40.0, 0.0067, 0.00005}, {screenCurrentPull, 0.0, 0.0347, 0.00005},
        {screenCurrentPull, 20.0, 0.0432, 0.00005},  {screenCurrentPull, 132.0, 0.0881, 0.00005},
        {plateVoltagePush, -265.0, 470.0, 1e-9},     {plateVoltagePush, -60.0, 441.8, 0.05},
        {plateVoltagePush, -40.0, 289.4, 0.05},      {plateVoltagePush, -20.0, 46.5, 0.05},
        {plateVoltagePush, 0.0, 12.09, 0.005},       {plateVoltagePush, 147.0, 4.13, 0.005},
        {plateVoltagePull, -288.0, 470.0, 1e-9},     {plateVoltagePull, -60.0, 429.3, 0.05},
        {plateVoltagePull, -40.0, 276.8, 0.05},      {plateVoltagePull, -20.0, 53.8, 0.05},
        {plateVoltagePull, 0.0, 13.58, 0.005},       {plateVoltagePull, 132.0, 4.48, 0.005},
    };
    const Tables& tables = Curves::get();
    // The x values are all on the grid of their curve, so valueAt compares stored points and the
    // interpolation plays no part.
    for (const Case& c : cases)
        EXPECT_NEAR(valueAt(tables[c.curve], c.x), c.expected, c.tolerance)
            << curveNames[c.curve] << " at x = " << c.x;
}

// Bit for bit where this processor runs the C library's functions in the forms the tables were swept
// with; elsewhere within a few units in the last place (SweptCurveComparison).
TEST(VudaveDuzederCurves, CompiledTablesAreTheGeneratorSweepCutBitForBit)
{
    // The sweep is computed anew into its own tables, so the compiled ones serve purely as the
    // reference.
    Tables swept = Curves::generate();
    const Tables& compiled = Curves::get();
    const bool sameForms = SweptCurveComparison::sameFormsAsTheTables(Curves::gc6l6_swept_with);
    const PushPullPentodeCoupledStagesComponents components = {Curves::outputStageComponents,
                                                               Curves::outputStageComponents};
    for (int index = 0; index < numCurves; ++index)
    {
        SCOPED_TRACE(curveNames[index]);
        // A bound of 0.0 asks for identical values. Otherwise the bound depends on the curve and
        // on the component values, which is why the components are passed along.
        SweptCurveComparison::expectSweepIsTheCompiledCurve(
            swept[index], compiled[index],
            sameForms ? 0.0 : SweptCurveComparison::boundFor(index, components), curveNames[index]);
    }
    // The arrays are reachable by name with their point counts.
    EXPECT_EQ(VudaveDuzederCurves::gc6l6_grid_current_push_count, 1490);
    // Each count is the range divided by the 0.1 step, plus one for the end point: (132 + 2.2) /
    // 0.1 + 1 = 1343, and (132 + 288) / 0.1 + 1 = 4201. Changing a sweep's range means changing
    // its count here and its limits in the first test.
    EXPECT_EQ(VudaveDuzederCurves::gc6l6_grid_current_pull_count, 1343);
    EXPECT_EQ(VudaveDuzederCurves::gc6l6_screen_current_push_count, 4121);
    EXPECT_EQ(VudaveDuzederCurves::gc6l6_screen_current_pull_count, 4201);
    EXPECT_EQ(VudaveDuzederCurves::gc6l6_plate_voltage_push_count, 4121);
    EXPECT_EQ(VudaveDuzederCurves::gc6l6_plate_voltage_pull_count, 4201);
}

TEST(VudaveDuzederCurves, OutputStageRestsAtItsBiasAndPlaysASineWithoutNaN)
{
    PushPullPentodeCoupledStagesComponents components = {Curves::outputStageComponents,
                                                         Curves::outputStageComponents};
    auto stage =
        makeOutputStage(components, PentodeType::SixL6GC, -36.0, -1.06, 192000.0, Curves::interpolators());
    double silence[256] = {};
    // Input and output are the same buffer, so the stage has to cope with processing in place.
    stage->process(silence, silence, 256);
    double restMagnitude = 0.0;
    for (double y : silence)
        restMagnitude = std::max(restMagnitude, std::abs(y));
    EXPECT_LT(restMagnitude, 1e-6) << "an idle stage gives no output";

    // Drive far beyond both ends of the curves: the output stays finite and bounded by the supply.
    double signal[4096];
    // The curves reach from -288 to 147 at most, so a swing of 400 passes both ends. A period is
    // about 1745 samples, so 4096 samples hold more than two full swings in each direction.
    for (int n = 0; n < 4096; ++n)
        signal[n] = 400.0 * std::sin(2.0 * M_PI * 110.0 * n / 192000.0);
    stage->process(signal, signal, 4096);
    double peak = 0.0;
    for (double y : signal)
    {
        // Has to come before the maximum, which would silently skip a NaN.
        ASSERT_TRUE(std::isfinite(y));
        peak = std::max(peak, std::abs(y));
    }
    // The lower limit rules out a stage that stays finite merely by going silent; the upper one is
    // twice the 470 V supply, 940.
    EXPECT_GT(peak, 1.0);
    EXPECT_LT(peak, 2 * 470.0);
}

} // namespace
} // namespace Pyravin
