/*
 * Checks how a pentode stage finds its operating point, at rest and under drive. Most tests build
 * a valve, pass its model to a stage with a set of components, copy the static status and let
 * polarizeAC or polarizeDC update that copy for a given drive. The last one sweeps the drive range
 * into curve tables instead and checks their sizes, end points and direction.
 */
#include "devices/stages/BasePentodeStage.h"
#include "devices/pentodes/PentodeValve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Pyravin
{
namespace
{

const PentodeStageComponents outputStage{470, 465, 2200, 2200, 2500, 1, 1e50, 1e50, 0};
// With AC loads of 50 kOhm at the plate and 300 ohm at the cathode, a driven solve leaves the DC
// load line, which the 1e50 ohm loads above cannot show.
const PentodeStageComponents loadedStage{470, 465, 2200, 2200, 2500, 100, 50000, 300, 0};

TEST(BasePentodeStage, LargeSignalSolveAgainstTheStaticPoint)
{
    PentodeValve valve(PentodeType::SixL6GC, PentodeValve::Side::push);
    const BasePentodeStage stage(valve.getModel(), loadedStage, 176400);
    PentodeStageStatus status = stage.getStaticStatus();
    stage.polarizeAC(-30, status);
    // Published to nine digits.
    EXPECT_NEAR(status.gridVoltage, -30, 1e-9);
    EXPECT_NEAR(status.cathodeVoltage, 7.464539553, 1e-9);
    EXPECT_NEAR(status.screenVoltage, 449.891848518, 1e-9);
    // The plate takes (470 - 274.59) / 2500 = 78.16 mA from its supply and (379.21 - 274.59) /
    // 50000 = 2.09 mA through the AC load, which returns to the static plate voltage; together
    // 80.26 mA.
    EXPECT_NEAR(status.plateVoltage, 274.590695051, 1e-9);
    EXPECT_NEAR(status.screenCurrent, 0.006867342, 1e-9);
    EXPECT_NEAR(status.plateCurrent, 0.080256079, 1e-9);
    EXPECT_EQ(status.gridCurrent, 0.0);
    EXPECT_EQ(status.input, stage.getStaticStatus().input); // a solve never writes the drive
}

TEST(BasePentodeStage, DriveFarBelowCutOffLeavesTheSupplies)
{
    PentodeValve valve(PentodeType::EL34, PentodeValve::Side::pull);
    const BasePentodeStage stage(valve.getModel(), outputStage, 44100);
    for (const bool largeSignal : {false, true})
    {
        PentodeStageStatus status = stage.getStaticStatus();
        largeSignal ? stage.polarizeAC(-800, status) : stage.polarizeDC(-800, status);
        EXPECT_EQ(status.screenVoltage, 465.0);
        EXPECT_EQ(status.plateVoltage, 470.0);
        EXPECT_EQ(status.screenCurrent, 0.0);
        EXPECT_NEAR(status.plateCurrent, 0.0, 1e-40); // the 1e50 ohm AC plate load draws ~1e-48 A
        EXPECT_EQ(status.gridCurrent, 0.0);
    }
}

TEST(BasePentodeStage, NonFiniteDriveKeepsTheOperatingPoint)
{
    PentodeValve valve(PentodeType::SixL6GC, PentodeValve::Side::push);
    const BasePentodeStage stage(valve.getModel(), outputStage, 176400);
    for (const double drive :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        PentodeStageStatus status = stage.getStaticStatus();
        stage.polarizeAC(drive, status);
        // Compared exactly, because the solve must leave the copied voltages as they were, not
        // merely converge back near them.
        EXPECT_EQ(status.plateVoltage, stage.getStaticStatus().plateVoltage);
        EXPECT_EQ(status.screenVoltage, stage.getStaticStatus().screenVoltage);
        EXPECT_EQ(status.cathodeVoltage, stage.getStaticStatus().cathodeVoltage);
    }
}

TEST(BasePentodeStage, SweepSpansTheDriveRangeOfEachValve)
{
    struct Case
    {
        PentodeValve::Side side;
        double low, high;
        std::size_t points, gridPoints;
        double firstGridDrive;
    };
    // Points follow from the 0.1 V step with both ends included: (147 + 265) / 0.1 + 1 = 4121. The
    // grid table starts later, at -1.9 V, hence (147 + 1.9) / 0.1 + 1 = 1490.
    const Case cases[] = {{PentodeValve::Side::push, -265, 147, 4121, 1490, -1.9},
                          {PentodeValve::Side::pull, -288, 132, 4201, 1343, -2.2}};
    for (const Case& c : cases)
    {
        PentodeValve valve(PentodeType::SixL6GC, c.side);
        BasePentodeStage stage(valve.getModel(), outputStage, 176400);
        double low, high;
        stage.findSweepRange(false, low, high);
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);

        const PentodeStageCurveTables tables = stage.sweepCurveTables(low, high, 0.1, false);
        ASSERT_EQ(tables.x.size(), c.points);
        ASSERT_EQ(tables.outputVoltage.size(), c.points);
        ASSERT_EQ(tables.screenCurrent.size(), c.points);
        ASSERT_EQ(tables.gridCurrentX.size(), c.gridPoints);
        EXPECT_NEAR(tables.gridCurrentX.front(), c.firstGridDrive, 1e-9);
        EXPECT_EQ(tables.gridCurrent.front(), 0.0);
        EXPECT_NEAR(tables.outputVoltage.front(), 470.0, 1e-9);
        EXPECT_LT(tables.outputVoltage.back(), 5.0);
        // Equal neighbours pass, since the curves are flat while the valve is cut off.
        for (std::size_t k = 1; k < tables.x.size(); ++k)
        {
            ASSERT_LE(tables.outputVoltage[k], tables.outputVoltage[k - 1])
                << "plate voltage falls with drive";
            ASSERT_GE(tables.screenCurrent[k], tables.screenCurrent[k - 1])
                << "screen current rises with drive";
        }
    }
}

} // namespace
} // namespace Pyravin
