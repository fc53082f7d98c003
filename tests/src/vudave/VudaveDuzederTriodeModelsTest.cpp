#include "models/generation4/vudave/VudaveDuzederTriodeModels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Pyravin
{
namespace
{
namespace Models = VudaveDuzederTriodeModels;
using Packed = PackedType<double, InstructionSet::SSE2Pair>;

TEST(VudaveDuzederTriodeModels, RecordsShareOneModelPairPerKindOfTriode)
{
    EXPECT_EQ(&Models::hdModel.gridCurrentModel, &Models::quadraticToLinearTriodeGridCurrentModel);
    EXPECT_EQ(&Models::hdModel.plateCurrentModel, &Models::pyravinTriodePlateCurrentModel);
    EXPECT_EQ(Models::hdModel.components.plateResistance, 62500.0);
    for (const auto* record :
         {&Models::vectorizedTriodeModelDualCh2A, &Models::vectorizedTriodeModelDualCh2B,
          &Models::vectorizedTriodeModelDualCh3A, &Models::vectorizedTriodeModelDualCh3B})
    {
        EXPECT_EQ(record->gridCurrentModel, &Models::quadVectorizedQuadraticToLinearTriodeGridCurrentModel);
        EXPECT_EQ(record->plateCurrentModel, &Models::quadVectorizedPyravinTriodePlateCurrentModel);
        for (const TriodeComponents& lane : record->components)
            EXPECT_EQ(lane.plateCathodeCapacitance, 9e-13);
    }
}

TEST(VudaveDuzederTriodeModels, ModelsComputeTheFittedLaws)
{
    // Scalar channel 1 triode at Vgk = -1.2 V, Vpk = 197 V:
    // q = 0.16 Vgk^2 + 89.5544 Vgk + 50.5 + Vpk, Ip = Vpk / (Vpk + 4.2) q^1.5 (4.171717e-8 Vgk + 1.09433e-6).
    const double vgk = -1.2, vpk = 197.0;
    const double q = 0.16 * vgk * vgk + 89.5544 * vgk + 50.5 + vpk;
    const double expectedPlate = vpk / (vpk + 4.2) * std::pow(q, 1.5) * (4.171717e-8 * vgk + 1.09433e-6);
    EXPECT_NEAR(Models::pyravinTriodePlateCurrentModel.calculatePlateCurrent(0.0, -vgk, vpk - vgk),
                expectedPlate, 1e-15);

    // Grid law: quadratic up to the 5 V knee, tangent beyond: slope 0.002152147111422227 A/V and
    // 0.005380367778555568 A at the knee.
    EXPECT_EQ(Models::quadraticToLinearTriodeGridCurrentModel.calculateGridCurrent(-1.0, 0.0, 0.0), 0.0);
    EXPECT_NEAR(Models::quadraticToLinearTriodeGridCurrentModel.calculateGridCurrent(5.0, 0.0, 0.0),
                0.005380367778555568, 1e-18);
    EXPECT_NEAR(Models::quadraticToLinearTriodeGridCurrentModel.calculateGridCurrent(7.0, 0.0, 0.0),
                0.005380367778555568 + 2.0 * 0.002152147111422227, 1e-17);

    // Four-lane plate law, no Vgk^2 term, identical in every lane.
    Packed current, byVg, byVk, byVp;
    Models::quadVectorizedPyravinTriodePlateCurrentModel.calculatePlateCurrentAndDerivatives(
        Packed(-1.2), Packed(0.0), Packed(197.0), current, byVg, byVk, byVp);
    const double q2 = 79.334984 * vgk + 14.645 + vpk;
    const double expectedDual =
        vpk / (vpk + 0.42) * std::pow(q2, 1.5) * (2.202666576e-7 * vgk + 1.6743249000000001e-6);
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_NEAR(current.get(lane), expectedDual, 1e-15) << lane;
}

TEST(VudaveDuzederTriodeModels, LastStageOfEachChannelEndsInACathodeFollower)
{
    for (const double rpb : {Models::dualStageComponentsCh23.rpb, Models::dualStageComponentsCh34.rpb})
        EXPECT_EQ(rpb, 1.0);
    for (const double rkb : {Models::dualStageComponentsCh23.rkb, Models::dualStageComponentsCh34.rkb})
        EXPECT_EQ(rkb, 120000.0);
    // Consecutive stages share a valve: triode B of one stage has the plate and cathode of triode A of the
    // next.
    EXPECT_EQ(Models::dualStageComponentsCh31.rpb, Models::dualStageComponentsCh32.rpa);
    EXPECT_EQ(Models::dualStageComponentsCh31.rkb, Models::dualStageComponentsCh32.rka);
    EXPECT_EQ(Models::dualStageComponentsCh32.rkb, Models::dualStageComponentsCh33.rka);
    EXPECT_EQ(Models::dualStageComponentsCh33.rpb, Models::dualStageComponentsCh34.rpa);
}

} // namespace
} // namespace Pyravin
