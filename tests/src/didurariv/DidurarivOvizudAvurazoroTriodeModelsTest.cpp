/*
 * Evaluates the triode and diode models at single operating points and compares currents and
 * slopes with reference values. Nothing is carried from one point to the next. Cathode or input
 * potential is passed as zero, so the table voltages are the differences the models work with. A
 * NaN in a table marks a value without a reference, and its check is skipped.
 */
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTriodeModels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Pyravin
{
namespace
{
namespace Models = DidurarivOvizudAvurazoroTriodeModels;
using Packed = PackedType<double, InstructionSet::SSE2Pair>;

TEST(DidurarivOvizudAvurazoroTriodeModels, CleanChannelTriodeCurves)
{
    struct Case
    {
        double vgk, vpk;
        double gridCurrent, gridSlope, plateCurrent;
    };
    // Reference currents of the device sets; NaN: not given.
    const double n = std::nan("");
    // The grid current is zero up to 0 V, grows with the square of the voltage up to 5 V and runs
    // straight on from there. From 5 V to 7 V it rises by 2 * 2.152147e-3 = 4.304294e-3, with an
    // unchanged slope.
    const Case cases[] = {{-1.0, 100.0, 0.0, 0.0, n},
                          {0.0, 100.0, 0.0, 0.0, 1.939033606e-3},
                          {2.0, 100.0, 8.608588446e-4, 8.608588446e-4, n},
                          {5.0, 100.0, 5.380367779e-3, 2.152147111e-3, n},
                          {7.0, 100.0, 9.684662001e-3, 2.152147111e-3, n},
                          {-1.5, 200.0, 0.0, 0.0, 1.271154085e-3},
                          {-4.0, 100.0, 0.0, 0.0, 0.0},
                          {0.0, 0.0, 0.0, 0.0, 0.0}};
    for (const Case& c : cases)
    {
        double i, dg, dk, dp;
        Models::hdModel.gridCurrentModel.calculateGridCurrentAndDerivatives(c.vgk, 0.0, c.vpk, i, dg, dk, dp);
        EXPECT_NEAR(i, c.gridCurrent, 1e-12) << c.vgk;
        EXPECT_NEAR(dg, c.gridSlope, 1e-12) << c.vgk;
        // The grid current depends on the grid-cathode difference alone: the cathode slope is the
        // exact negative of the grid slope, and the plate has no influence.
        EXPECT_EQ(dk, -dg);
        EXPECT_EQ(dp, 0.0);
        if (std::isnan(c.plateCurrent))
            continue;
        // Reuses i and the slopes, so the grid checks have to come before this call.
        Models::hdModel.plateCurrentModel.calculatePlateCurrentAndDerivatives(c.vgk, 0.0, c.vpk, i, dg, dk,
                                                                              dp);
        EXPECT_NEAR(i, c.plateCurrent, 1e-12) << c.vgk << " " << c.vpk;
        // In cut-off the slope must be exactly zero as well, not merely small.
        if (c.plateCurrent == 0.0)
        {
            EXPECT_EQ(dg, 0.0);
        }
    }
}

TEST(DidurarivOvizudAvurazoroTriodeModels, LeadChannelLanesCarryOneFit)
{
    struct Case
    {
        double vgk, vpk, current;
    };
    for (const Case& c :
         {Case{0.0, 100.0, 2.046690609e-3}, Case{-1.0, 200.0, 2.283839913e-3}, Case{-3.0, 100.0, 0.0}})
    {
        // Both device sets must give the same curve in all four lanes; a lane with other device
        // data would show up here as a differing current.
        for (const auto* set :
             {&Models::vectorizedTriodeModelDualLeadA, &Models::vectorizedTriodeModelDualLeadB})
        {
            Packed i, dg, dk, dp;
            set->plateCurrentModel->calculatePlateCurrentAndDerivatives(Packed(c.vgk), Packed(0.0),
                                                                        Packed(c.vpk), i, dg, dk, dp);
            for (int lane = 0; lane < 4; ++lane)
            {
                EXPECT_NEAR(i.get(lane), c.current, 1e-12) << c.vgk;
                if (c.current == 0.0)
                {
                    EXPECT_EQ(dg.get(lane), 0.0);
                }
            }
        }
    }
}

TEST(DidurarivOvizudAvurazoroTriodeModels, BoostDiodePair)
{
    struct Case
    {
        double v, current, slope;
    };
    // The pair is symmetric: 0.5 V and -0.5 V give opposite currents with the same positive slope.
    for (const Case& c :
         {Case{0.5, 1.549757434e-4, 2.738816334e-3}, Case{-0.5, -1.549757434e-4, 2.738816334e-3},
          Case{0.1, 1.653125612e-7, std::nan("")}, Case{0.0, 0.0, std::nan("")}})
    {
        double i, byVi, byVo;
        DidurarivOvizudAvurazoroTSDiodeModels::shockleyModel.calculateSymmetricCurrentAndDerivatives(
            0.0, c.v, i, byVi, byVo);
        // The tolerance scales with the current, which is tiny at 0.1 V; at 0 V it becomes zero
        // and the current must be exactly zero.
        EXPECT_NEAR(i, c.current, std::abs(c.current) * 1e-9) << c.v;
        if (!std::isnan(c.slope))
        {
            EXPECT_NEAR(byVo, c.slope, c.slope * 1e-9) << c.v;
        }
        EXPECT_EQ(byVi, -byVo);
    }
}

} // namespace
} // namespace Pyravin
