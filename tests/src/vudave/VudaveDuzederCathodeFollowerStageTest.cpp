/*
 * Tests a stage that maps its input through a tabled cubic spline and then removes the constant
 * level with a 10 Hz blocker. The table is checked first against the script that generates it,
 * then through transfer at known points, then for continuity from row to row. The last test runs
 * the stage sample by sample, where the result depends on the calls before it.
 */
#include "models/generation4/vudave/VudaveDuzederCathodeFollowerStage.h"
#include "PythonScript.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Pyravin
{
namespace
{
using Stage = VudaveDuzederCathodeFollowerStage;

/** The spline of interval k at t (the curve's own form, to check the table between knots). */
double intervalAt(int k, double t)
{
    // Here t is the position within the interval, from 0 at knot k to 1 at the next knot, not a
    // distance in volts. For x = 17.49 the interval is 217, which starts at 17.4, and t = 0.09 /
    // 0.1 = 0.9.
    const Stage::Interval& c = Stage::hcoeffs[k];
    return c.c0 + t * (c.c1 + t * (c.c2 + t * c.c3));
}

TEST(VudaveDuzederCathodeFollowerStage, TableIsTheGeneratorsNaturalSpline)
{
    // tools/cathode-follower-curve writes the table with scipy; the compiled rows are its output.
    const auto arrays =
        PyravinTest::runPythonScript("tools/cathode-follower-curve/cathode_follower_curve.py", "binary");
    ASSERT_EQ(arrays.size(), 1u);
    ASSERT_EQ(arrays[0].size(), static_cast<size_t>(4 * Stage::numKnots));
    for (int k = 0; k < Stage::numKnots; ++k)
    {
        const Stage::Interval& c = Stage::hcoeffs[k];
        // The script returns one flat array with four coefficients per knot, so row k starts at 4
        // * k.
        const double* expected = &arrays[0][static_cast<size_t>(4 * k)];
        EXPECT_EQ(c.c0, expected[0]) << k;
        EXPECT_EQ(c.c1, expected[1]) << k;
        EXPECT_EQ(c.c2, expected[2]) << k;
        EXPECT_EQ(c.c3, expected[3]) << k;
        // Knot 0 lies at -4.3, knot 43 at exactly 0. The exact comparison needs knots formed by
        // one division; adding up steps of 0.1 would gather rounding errors.
        EXPECT_EQ(Stage::xvalues[k], (k - 43) / 10.0) << k;
    }
}

TEST(VudaveDuzederCathodeFollowerStage, CurvePassesThroughItsKnownValues)
{
    struct Case
    {
        double x;
        double expected;
        double tolerance;
    };
    // Full-precision values to the last digits, three-decimal samples to their half unit.
    const Case cases[] = {{-4.3, 316.84768512552336, 1e-12},
                          {-4.0, 315.17132844429807, 1e-12},
                          {-3.0, 291.385, 5e-4},
                          {-2.0, 257.9294828144487, 1e-12},
                          {-1.0, 215.876, 5e-4},
                          {0.0, 171.40713707742407, 1e-12},
                          {1.0, 125.86435500369622, 1e-12},
                          {2.0, 92.6947291830722, 1e-12},
                          {3.0, 79.096, 5e-4},
                          {4.0, 69.30366697457725, 1e-12},
                          {5.0, 61.345, 5e-4},
                          {6.0, 54.566622083308786, 1e-12},
                          {8.0, 43.46703531358866, 1e-12},
                          {10.0, 34.85509205333087, 1e-12},
                          {12.0, 28.289456852132627, 1e-12},
                          {14.0, 23.466838935084763, 1e-12},
                          {16.0, 20.044848152564754, 1e-12},
                          {17.4, 18.365050401152583, 1e-12},
                          {17.49, intervalAt(217, 0.9), 1e-12},
                          // Outside the knots the curve holds its end constants.
                          {-4.300000000000001, 316.84768512552296, 0.0},
                          {-100.0, 316.84768512552296, 0.0},
                          {17.499999999999982, 18.365050401152725, 0.0},
                          {1e6, 18.365050401152725, 0.0},
                          {std::nan(""), 171.40713707742407, 1e-12}};
    // A tolerance of 0 demands the exact end constant, which differs in its last digits from the
    // spline's value at -4.3. Just below 17.5 the upper constant already applies. NaN must give
    // the value for 0 V, so a bad sample cannot index the table.
    for (const Case& c : cases)
        EXPECT_NEAR(Stage::transfer(c.x), c.expected, c.tolerance) << "x = " << c.x;
}

TEST(VudaveDuzederCathodeFollowerStage, SplineIsSmoothFlatAtItsEndsAndKeepsTheKnownIntervals)
{
    // Value, slope and curvature continuous at every inner knot (t = 1 of one row against t = 0 of the next).
    for (int k = 0; k + 1 < Stage::numKnots - 1; ++k)
    {
        const Stage::Interval& a = Stage::hcoeffs[k];
        const Stage::Interval& b = Stage::hcoeffs[k + 1];
        // At t = 1 the value is the sum of the coefficients, the slope c1 + 2 c2 + 3 c3 and the
        // curvature 2 c2 + 6 c3; at t = 0 they are c0, c1 and 2 c2. Derivatives in t can be
        // compared directly because the intervals are equally wide.
        EXPECT_NEAR(a.c0 + a.c1 + a.c2 + a.c3, b.c0, 1e-9) << k;
        EXPECT_NEAR(a.c1 + 2 * a.c2 + 3 * a.c3, b.c1, 1e-9) << k;
        EXPECT_NEAR(2 * a.c2 + 6 * a.c3, 2 * b.c2, 1e-9) << k;
        // The small allowance lets the flat first interval pass while a real rise fails.
        EXPECT_LT(b.c0, a.c0 + 1e-12) << "falling at knot " << k;
    }
    // Natural ends, flat first and last intervals, the stated first interval and the interval from 0 V.
    const Stage::Interval& first = Stage::hcoeffs[0];
    const Stage::Interval& last = Stage::hcoeffs[217];
    EXPECT_EQ(first.c2, 0.0);
    // Half of the curvature at t = 1, which a natural spline has at zero.
    EXPECT_NEAR(last.c2 + 3 * last.c3, 0.0, 1e-12);
    EXPECT_NEAR(intervalAt(0, 1.0), intervalAt(0, 0.0), 1e-12);
    EXPECT_NEAR(intervalAt(217, 1.0), intervalAt(217, 0.0), 1e-12);
    // With c2 = 0, opposite c1 and c3 cancel at t = 1, so the interval ends at the value it
    // started from.
    EXPECT_NEAR(first.c1, 0.0256915830504814, 1e-12);
    EXPECT_NEAR(first.c3, -0.0256915830504814, 1e-12);
    // Row 43 starts at x = 0. Its slope is per interval of 0.1, so -4.51 here means about -45.1
    // per volt.
    const Stage::Interval& zero = Stage::hcoeffs[43];
    EXPECT_NEAR(zero.c0, 171.40713707742407, 1e-12);
    EXPECT_NEAR(zero.c1, -4.509599884513503, 1e-11);
    EXPECT_NEAR(zero.c2, -0.00541630059144564, 1e-11);
    EXPECT_NEAR(zero.c3, 8.741727802499e-05, 1e-11);
    const Stage::Interval& unused = Stage::hcoeffs[218];
    EXPECT_EQ(unused.c0 + unused.c1 + unused.c2 + unused.c3, 0.0);
}

TEST(VudaveDuzederCathodeFollowerStage, BlockerStartsAtRestAndRemovesTheIdleLevel)
{
    Stage stage(192000.0);
    // The sample rate over the angular corner frequency, 2 pi * 10 Hz. At 192 kHz a is about
    // 3055.8 and the coefficient about 0.99967.
    const double a = 192000.0 / 62.831853;
    EXPECT_DOUBLE_EQ(stage.coefficient, a / (1.0 + a));
    EXPECT_DOUBLE_EQ(stage.samplePeriod, 1.0 / 192000.0);
    // The curve gives about 171.4 at 0 V, so the blocker has to start with that level as its
    // previous input; otherwise the first sample would be a large jump.
    EXPECT_NEAR(stage.process(0.0), 0.0, 1e-12) << "0 V in is the stage at rest";

    // A 1 V step: the curve's step, then a decay at 10 Hz.
    const double step = Stage::transfer(1.0) - Stage::transfer(0.0);
    const double first = stage.process(1.0);
    EXPECT_NEAR(first, step * stage.coefficient, 1e-9);
    double y = first;
    // 19200 samples are 0.1 s, one period of 10 Hz, which leaves exp(-2 pi), about 0.0019 of the
    // first value.
    for (int n = 0; n < 192000 / 10; ++n)
        y = stage.process(1.0);
    EXPECT_NEAR(y / first, std::exp(-2.0 * M_PI), 0.01);

    stage.setSampleRate(48000.0);
    EXPECT_DOUBLE_EQ(stage.coefficient, (48000.0 / 62.831853) / (1.0 + 48000.0 / 62.831853));
    // The stage was last held at 1 V. Without the reset, returning to 0 V would give a step of
    // about 45.5 instead of silence.
    stage.reset();
    EXPECT_NEAR(stage.process(0.0), 0.0, 1e-12);
}

} // namespace
} // namespace Pyravin
