/*
 * Checks the preamp triode's current models on four-lane packed values against worked numbers,
 * then checks that the two dual-lead triode positions refer to these same model objects. Currents
 * are compared in every lane; slopes are compared for the grid model alone.
 */
#include "models/generation4/jcm800/MarshallJCM800HotModV2TriodeModels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Pyravin
{
namespace
{
using Packed = PackedType<double, InstructionSet::SSE2Pair>;
namespace Models = MarshallJCM800HotModV2TriodeModels;

TEST(MarshallJCM800HotModV2TriodeModels, PlateAndGridCurvesOfThePreampTriode)
{
    struct Case
    {
        double vgk, vpk, plateCurrent;
    };
    // Ip = Vpk/(Vpk + 0.42) q^1.5 (2.202666576e-7 Vgk + 1.6743249e-6), q = 79.334984 Vgk + 14.645 + Vpk.
    const Case plate[] = {{0.0, 250.0, 0.007196250509}, {-1.0, 250.0, 0.003661854975}, {-3.5, 200.0, 0.0}};
    for (const Case& c : plate)
    {
        Packed i, dg, dk, dp;
        // Grid, cathode and plate are all raised by 1.5 V, so the result is right only if the
        // model uses voltages relative to the cathode.
        Models::quadVectorizedPyravinTriodePlateCurrentModel.calculatePlateCurrentAndDerivatives(
            Packed(c.vgk + 1.5), Packed(1.5), Packed(c.vpk + 1.5), i, dg, dk, dp);
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_NEAR(i.get(lane), c.plateCurrent, 5e-13) << c.vgk << " lane " << lane;
    }

    struct GridCase
    {
        double vgk, current, slope;
    };
    // Up to 5 V the current is a * Vgk^2 with a = 0.000215, giving 25a at 5 V. Beyond that it
    // continues along the tangent of slope 10a, so 6 V gives 35a = 0.00753 instead of 36a.
    const GridCase grid[] = {{-1.0, 0.0, 0.0},
                             {1.0, 0.0002152147111422227, 2 * 0.0002152147111422227},
                             {5.0, 0.005380367778555568, 0.002152147111422227},
                             {6.0, 0.007532514889977795, 0.002152147111422227}};
    for (const GridCase& c : grid)
    {
        Packed i, dg, dk, dp;
        Models::quadVectorizedQuadraticToLinearTriodeGridCurrentModel.calculateGridCurrentAndDerivatives(
            Packed(c.vgk), Packed(0.0), Packed(100.0), i, dg, dk, dp);
        for (int lane = 0; lane < 4; ++lane)
        {
            EXPECT_NEAR(i.get(lane), c.current, 1e-17) << c.vgk;
            EXPECT_NEAR(dg.get(lane), c.slope, 1e-17) << c.vgk;
            // The current depends on grid minus cathode, so the two slopes are exact opposites.
            EXPECT_EQ(dk.get(lane), -dg.get(lane));
        }
    }
}

TEST(MarshallJCM800HotModV2TriodeModels, BothPositionsShareTheModels)
{
    // Addresses are compared, so an equal copy of a model would not pass.
    EXPECT_EQ(Models::vectorizedTriodeModelDualLeadA.gridCurrentModel,
              &Models::quadVectorizedQuadraticToLinearTriodeGridCurrentModel);
    EXPECT_EQ(Models::vectorizedTriodeModelDualLeadB.plateCurrentModel,
              &Models::quadVectorizedPyravinTriodePlateCurrentModel);
    for (int lane = 0; lane < 4; ++lane)
    {
        const auto* p = static_cast<const PyravinTriodePlateCurrentModelV2Parameters*>(
            Models::quadVectorizedPyravinTriodePlateCurrentModel.getParameters(lane));
        // The same constants as in the plate current formula above, required in each lane.
        EXPECT_EQ(p->mu, 79.334984);
        EXPECT_EQ(p->offset, 14.645);
        EXPECT_EQ(Models::vectorizedTriodeModelDualLeadA.components[lane].plateResistance, 62500.0);
    }
}

} // namespace
} // namespace Pyravin
