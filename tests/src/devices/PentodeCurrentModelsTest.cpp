/*
 * Checks the plate, screen and grid current laws that a PentodeValve hands out, for the valve
 * types of its table and for the push and pull sides. Each law has single calls, one for the
 * current and one per partial derivative, and a combined call that fills five output variables.
 * The tests tie the analytic derivatives to numeric ones, then the combined calls to the single
 * ones, so the two forms cannot drift apart unnoticed. Further tests pin the argument order of the
 * combined plate call, the zeros at cut-off and the factors that set push apart from pull.
 */
#include "devices/pentodes/PentodeValve.h"

#include "DeviceTestHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace Pyravin
{
namespace
{

using Voltages = std::array<double, 4>; // Vg, Vk, Vs, Vp

// Operating points of an output valve from cut-off into grid conduction.
const std::vector<Voltages> operatingPoints = {
    {-30, 0, 450, 300}, {-45, 0.5, 460, 350}, {-10, 0, 400, 120}, {1.5, 0, 300, 40}, {-20, 2, 430, 5}};

// Compares one analytic partial derivative with a numeric one taken from the current itself. The
// index which selects the voltage to vary and has to name the same voltage as the analytic value:
// 0 is Vg, 1 Vk, 2 Vs, 3 Vp.
template <typename Single>
void expectDerivative(Single current, double analytic, const Voltages& v, int which)
{
    const double numeric = centralDifference(
        [&](double x)
        {
            // Works on a copy, so the other three voltages stay at the operating point while this
            // one moves.
            Voltages w = v;
            w[which] = x;
            return current(w);
        },
        v[which]);
    // The tolerance is relative with a small absolute floor: a slope of 0.005 may be off by about
    // 1e-8, while a slope of exactly zero still leaves 1e-12 instead of demanding equality.
    EXPECT_NEAR(analytic, numeric, 2e-6 * std::abs(numeric) + 1e-12) << "by voltage " << which;
}

TEST(PentodeCurrentModels, DerivativesOfEveryTableRowMatchCentralDifferences)
{
    // The cast below needs the table's enum values to run from 0 to numTypes - 1 without gaps.
    for (int type = 0; type < PentodeType::numTypes; ++type)
        for (const auto side : {PentodeValve::Side::push, PentodeValve::Side::pull})
        {
            const PentodeValve valve(static_cast<PentodeType::Value>(type), side);
            const auto& plate = valve.getPlateModel();
            const auto& screen = valve.getScreenModel();
            const auto& grid = valve.getGridModel();
            for (const Voltages& v : operatingPoints)
            {
                // Failures are reported from inside expectDerivative, so the trace has to supply
                // the valve type and operating point.
                SCOPED_TRACE(testing::Message() << "type " << type << " at Vg " << v[0] << ", Vp " << v[3]);
                // The three adapters spread the array in the order Vg, Vk, Vs, Vp. That keeps the
                // array index equal to the argument position, which the index passed to
                // expectDerivative relies on.
                const auto ip = [&](const Voltages& w)
                { return plate.calculatePlateCurrent(w[0], w[1], w[2], w[3]); };
                const auto is = [&](const Voltages& w)
                { return screen.calculateScreenCurrent(w[0], w[1], w[2], w[3]); };
                const auto ig = [&](const Voltages& w)
                { return grid.calculateGridCurrent(w[0], w[1], w[2], w[3]); };
                const auto [vg, vk, vs, vp] = v;
                expectDerivative(ip, plate.calculatePlateCurrent1stDerivativeByVg(vg, vk, vs, vp), v, 0);
                expectDerivative(ip, plate.calculatePlateCurrent1stDerivativeByVk(vg, vk, vs, vp), v, 1);
                expectDerivative(ip, plate.calculatePlateCurrent1stDerivativeByVs(vg, vk, vs, vp), v, 2);
                expectDerivative(ip, plate.calculatePlateCurrent1stDerivativeByVp(vg, vk, vs, vp), v, 3);
                expectDerivative(is, screen.calculateScreenCurrent1stDerivativeByVg(vg, vk, vs, vp), v, 0);
                expectDerivative(is, screen.calculateScreenCurrent1stDerivativeByVk(vg, vk, vs, vp), v, 1);
                expectDerivative(is, screen.calculateScreenCurrent1stDerivativeByVs(vg, vk, vs, vp), v, 2);
                expectDerivative(is, screen.calculateScreenCurrent1stDerivativeByVp(vg, vk, vs, vp), v, 3);
                expectDerivative(ig, grid.calculateGridCurrent1stDerivativeByVg(vg, vk, vs, vp), v, 0);
                expectDerivative(ig, grid.calculateGridCurrent1stDerivativeByVk(vg, vk, vs, vp), v, 1);
                expectDerivative(ig, grid.calculateGridCurrent1stDerivativeByVs(vg, vk, vs, vp), v, 2);
                expectDerivative(ig, grid.calculateGridCurrent1stDerivativeByVp(vg, vk, vs, vp), v, 3);
            }
        }
}

// All parameters are doubles, so swapping plate and screen would still compile. Unequal values for
// the two make a swap visible here.
TEST(PentodeCurrentModels, PlateCombinedOperationTakesPlateBeforeScreen)
{
    const PentodeValve valve(PentodeType::SixL6GC, PentodeValve::Side::push);
    const auto& plate = valve.getPlateModel();
    double i, dg, dk, dp, ds;
    // The third argument is the plate at 450 V and the fourth the screen at 300 V. The single
    // calls below take the screen third, hence their 300, 450. The last two outputs follow the
    // same pattern: dp comes before ds.
    plate.calculatePlateCurrentAndDerivatives(-30, 0, 450, 300, i, dg, dk, dp, ds);
    EXPECT_EQ(i, plate.calculatePlateCurrent(-30, 0, 300, 450));
    EXPECT_EQ(dg, plate.calculatePlateCurrent1stDerivativeByVg(-30, 0, 300, 450));
    EXPECT_EQ(dk, plate.calculatePlateCurrent1stDerivativeByVk(-30, 0, 300, 450));
    EXPECT_EQ(dp, plate.calculatePlateCurrent1stDerivativeByVp(-30, 0, 300, 450));
    EXPECT_EQ(ds, plate.calculatePlateCurrent1stDerivativeByVs(-30, 0, 300, 450));
}

// Compares with ==, without a tolerance, so the combined calls have to round exactly as the single
// ones do. A NaN on either side fails, while 0.0 and -0.0 count as equal.
TEST(PentodeCurrentModels, CombinedOperationsEqualTheSingleOnesBitForBit)
{
    // The last two points reach the special branches: -60 V on the grid with 100 V on the screen
    // is the t <= 0 case of the cut-off test below, and a screen at 0 V gives Vsk = 0.
    const std::vector<Voltages> points = {
        {-30, 0, 450, 300}, {1.5, 0, 300, 40}, {-60, 0, 100, 300}, {-20, 0, 0, 300}};
    for (int type = 0; type < PentodeType::numTypes; ++type)
    {
        const PentodeValve valve(static_cast<PentodeType::Value>(type), PentodeValve::Side::pull);
        const auto& plate = valve.getPlateModel();
        const auto& screen = valve.getScreenModel();
        const auto& grid = valve.getGridModel();
        for (const auto& [vg, vk, vs, vp] : points)
        {
            SCOPED_TRACE(testing::Message() << "type " << type << " at Vg " << vg << ", Vs " << vs);
            // The same five variables serve all three laws. Each combined call has to overwrite
            // every one of them, or a value left from the law before would reach the comparisons.
            double i, dg, dk, ds, dp;
            // Plate before screen, in the inputs and in the outputs; the screen and grid calls
            // below use the opposite order.
            plate.calculatePlateCurrentAndDerivatives(vg, vk, vp, vs, i, dg, dk, dp, ds);
            EXPECT_EQ(i, plate.calculatePlateCurrent(vg, vk, vs, vp));
            EXPECT_EQ(dg, plate.calculatePlateCurrent1stDerivativeByVg(vg, vk, vs, vp));
            EXPECT_EQ(dk, plate.calculatePlateCurrent1stDerivativeByVk(vg, vk, vs, vp));
            EXPECT_EQ(dp, plate.calculatePlateCurrent1stDerivativeByVp(vg, vk, vs, vp));
            EXPECT_EQ(ds, plate.calculatePlateCurrent1stDerivativeByVs(vg, vk, vs, vp));

            screen.calculateScreenCurrentAndDerivatives(vg, vk, vs, vp, i, dg, dk, ds, dp);
            EXPECT_EQ(i, screen.calculateScreenCurrent(vg, vk, vs, vp));
            EXPECT_EQ(dg, screen.calculateScreenCurrent1stDerivativeByVg(vg, vk, vs, vp));
            EXPECT_EQ(dk, screen.calculateScreenCurrent1stDerivativeByVk(vg, vk, vs, vp));
            EXPECT_EQ(ds, screen.calculateScreenCurrent1stDerivativeByVs(vg, vk, vs, vp));
            EXPECT_EQ(dp, screen.calculateScreenCurrent1stDerivativeByVp(vg, vk, vs, vp));

            grid.calculateGridCurrentAndDerivatives(vg, vk, vs, vp, i, dg, dk, ds, dp);
            EXPECT_EQ(i, grid.calculateGridCurrent(vg, vk, vs, vp));
            EXPECT_EQ(dg, grid.calculateGridCurrent1stDerivativeByVg(vg, vk, vs, vp));
            EXPECT_EQ(dk, grid.calculateGridCurrent1stDerivativeByVk(vg, vk, vs, vp));
            EXPECT_EQ(ds, grid.calculateGridCurrent1stDerivativeByVs(vg, vk, vs, vp));
            EXPECT_EQ(dp, grid.calculateGridCurrent1stDerivativeByVp(vg, vk, vs, vp));
        }
    }
}

TEST(PentodeCurrentModels, CutOffGivesExactZeros)
{
    const PentodeValve valve(PentodeType::EL34, PentodeValve::Side::pull);
    double i, dg, dk, ds, dp;
    // With the grid 30 V below the cathode, no grid current may flow and the slope by Vg has to
    // vanish with it.
    valve.getGridModel().calculateGridCurrentAndDerivatives(-30, 0, 300, 20, i, dg, dk, ds, dp);
    EXPECT_EQ(i, 0.0);
    EXPECT_EQ(dg, 0.0);
    // Adding 0.0 turns a negative zero, such as a negated zero slope gives, into a positive one.
    EXPECT_EQ(dk + 0.0, 0.0);

    valve.getScreenModel().calculateScreenCurrentAndDerivatives(-60, 0, 100, 300, i, dg, dk, ds,
                                                                dp); // t <= 0
    for (const double value : {i, dg, dk, ds, dp})
        EXPECT_EQ(value + 0.0, 0.0);

    // In this argument order the 300 V belong to the plate and the 0 V to the screen. With the
    // cathode at 0 V as well, the screen-to-cathode voltage is zero, and the result has to be
    // plain zeros rather than a NaN.
    valve.getPlateModel().calculatePlateCurrentAndDerivatives(-20, 0, 300, 0, i, dg, dk, dp, ds); // Vsk = 0
    for (const double value : {i, dg, dk, ds, dp})
        EXPECT_EQ(value, 0.0);
}

// Push parameters are the nominal ones times 1.025 and pull parameters the nominal ones times
// 0.975, so a nominal 11.0 becomes 11.275 and 10.725.
TEST(PentodeCurrentModels, ValveTableScalesPushAndPullAroundNominal)
{
    const PentodeValve push(PentodeType::EL34, PentodeValve::Side::push);
    const PentodeValve pull(PentodeType::EL34, PentodeValve::Side::pull);
    EXPECT_EQ(push.getPlateModel().getParameters(), 11.0 * 1.025);
    // EXPECT_DOUBLE_EQ allows for a last-bit difference between the rounded product and the
    // decimal literal; the check above repeats the product itself and can demand equality.
    EXPECT_DOUBLE_EQ(push.getPlateModel().getParameters(), 11.275);
    EXPECT_DOUBLE_EQ(pull.getPlateModel().getParameters(), 10.725);
    // The grid law of every row: nominal {3.263e-4, 11.99, 1.156, 0}, push {0.0003344575, 12.28975, 1.1849,
    // 0}.
    const PentodeValve sixL6(PentodeType::SixL6GC, PentodeValve::Side::push);
    // Three of the constants are the nominal ones times 1.025, for example 11.99 * 1.025 =
    // 12.28975; the fourth stays 0.
    const ZoelzerPentodeGridCurrentModel expectedGrid(0.0003344575, 12.28975, 1.1849, 0);
    // The grid sits above the cathode here, because in cut-off both sides could be zero whatever
    // their constants.
    EXPECT_DOUBLE_EQ(sixL6.getGridModel().calculateGridCurrent(1.0, 0, 0, 0),
                     expectedGrid.calculateGridCurrent(1.0, 0, 0, 0));
    // The factor applies to the other valve data too: 4700 becomes 4817.5 for push, and 2.4e-12
    // becomes 2.34e-12 for pull.
    EXPECT_EQ(push.getModel().plateResistance, 4700 * 1.025);
    EXPECT_EQ(pull.getModel().gridPlateCapacitance, 2.4e-12 * 0.975);
}

} // namespace
} // namespace Pyravin
