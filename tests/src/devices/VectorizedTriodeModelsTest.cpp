/*
 * Compares four-lane triode models with their scalar counterparts, lane by lane and without
 * tolerance. Each lane has its own parameter record, so a mix-up between lanes shows as a wrong
 * value. Random operating points from a fixed seed run through the packed model once and through
 * one scalar model per lane. Separate tests compare the SSE2 and AVX forms of the plate current by
 * their bit patterns, feed NaN to the grid model, and check the 32-byte heap alignment that packed
 * objects rely on.
 */
#include "devices/memory/HeapAligned.h"
#include "devices/triodes/PyravinTriodePlateCurrentModel.h"
#include "devices/triodes/QuadraticToLinearTriodeGridCurrentModel.h"
#include "devices/triodes/VectorizedPyravinTriodePlateCurrentModel.h"
#include "devices/triodes/VectorizedPyravinTriodePlateCurrentModelV2.h"
#include "devices/triodes/VectorizedQuadraticToLinearTriodeGridCurrentModel.h"
#include "pyravin_core/platform/ProcessorFeatures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

namespace Pyravin
{
namespace
{

using Packed = PackedType<double, InstructionSet::SSE2Pair>;

// Lanes with different records, as the amplifiers' normal and high-gain sets.
const PyravinTriodePlateCurrentModelParameters plateLanes[4] = {
    {89.5544, 4.171717e-8, 4.2, 1.09433e-6, 50.5, 0.16},
    {110, 4.171717e-8, 4.2, 1.09433e-6, 50.5, 0.16},
    {79.334984, 2.202666576e-7, 0.42, 1.6743249e-6, 14.645, 0.05},
    {95, 1e-7, 2.0, 1.2e-6, 30, 0.0},
};
// The knees (last value) differ, so one voltage puts lanes on different parts of the curve: at Vgk
// = 3 V, lanes 1 and 2 are past their knees of 2 and 1 V while lanes 0 and 3 are still below 5 and
// 8 V. A form that branched for all lanes together would fail.
const QuadraticToLinearTriodeGridCurrentModelParameters gridLanes[4] = {
    {2.152147111422227e-4, 0, 0, 5}, {1e-4, 0, 3e-5, 2}, {3e-4, 0, 0, 1}, {2e-4, 0, 1e-6, 8}};

// Comparing the representation is stricter than ==: it tells -0.0 from 0.0, and lets two NaNs
// match when their bits are the same.
std::uint64_t bits(double value)
{
    std::uint64_t b;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

// One operating point per lane, stored by terminal: lane k of vg, vk and vp belong together.
struct Voltages
{
    Packed vg, vk, vp;
};

// Random operating points of preamp triodes: the grid around cut-off and into conduction.
Voltages randomVoltages(std::mt19937& random)
{
    // Grid-to-cathode voltages range from about -7 to 8 V, and the plate stays at least 2 V above
    // the cathode. The order of the draws is part of the test data: changing it changes the points
    // that a seed gives.
    std::uniform_real_distribution<double> grid(-4.0, 8.0), cathode(0.0, 3.0), plate(5.0, 350.0);
    Voltages v;
    for (int lane = 0; lane < 4; ++lane)
    {
        v.vg.set(lane, grid(random));
        v.vk.set(lane, cathode(random));
        v.vp.set(lane, plate(random));
    }
    return v;
}

// The models take the 256-bit form where the processor has AVX; both forms give the same bits, also where a
// lane is cut off (q <= 0), negative or NaN.
TEST(VectorizedTriodeModels, AvxAndSse2FormsAgreeBitForBit)
{
#if defined(PYRAVIN_PLATE_CURRENT_AVX)
    // The macro only says that the AVX form was compiled. The processor has to be asked at run
    // time, because an AVX instruction on one without it ends the whole test program.
    if (!ProcessorFeatures::hasAvx())
        GTEST_SKIP() << "no AVX on this processor";
    Packed mu, muQuadratic, perveance, offset, perveanceSlope, plateKnee;
    // Turns the four records into one pack per parameter, the layout that evaluate() takes.
    for (int lane = 0; lane < 4; ++lane)
    {
        mu.set(lane, plateLanes[lane].mu);
        muQuadratic.set(lane, plateLanes[lane].muQuadratic);
        perveance.set(lane, plateLanes[lane].perveance);
        offset.set(lane, plateLanes[lane].offset);
        perveanceSlope.set(lane, plateLanes[lane].perveanceSlope);
        plateKnee.set(lane, plateLanes[lane].plateKnee);
    }
    std::mt19937 random(7);
    for (int trial = 0; trial < 2000; ++trial)
    {
        Voltages v = randomVoltages(random);
        // In the first trial lane 1 is NaN. Its results must still have the same bits in both
        // forms, and the other three lanes must not be disturbed.
        if (trial == 0)
            v.vg.set(1, std::numeric_limits<double>::quiet_NaN());
        Packed sse[4], avx[4];
        VectorizedPyravinTriodePlateCurrent::evaluate<true>(mu, muQuadratic, perveance, offset,
                                                            perveanceSlope, plateKnee, v.vg, v.vk, v.vp,
                                                            sse[0], sse[1], sse[2], sse[3]);
        VectorizedPyravinTriodePlateCurrent::evaluateAvx<true>(mu, muQuadratic, perveance, offset,
                                                               perveanceSlope, plateKnee, v.vg, v.vk, v.vp,
                                                               avx[0], avx[1], avx[2], avx[3]);
        Packed sseLinear[4], avxLinear[4];
        // Both values of the template flag are tested, since each instantiates code of its own.
        VectorizedPyravinTriodePlateCurrent::evaluate<false>(
            mu, muQuadratic, perveance, offset, perveanceSlope, plateKnee, v.vg, v.vk, v.vp, sseLinear[0],
            sseLinear[1], sseLinear[2], sseLinear[3]);
        VectorizedPyravinTriodePlateCurrent::evaluateAvx<false>(
            mu, muQuadratic, perveance, offset, perveanceSlope, plateKnee, v.vg, v.vk, v.vp, avxLinear[0],
            avxLinear[1], avxLinear[2], avxLinear[3]);
        for (int quantity = 0; quantity < 4; ++quantity)
            for (int lane = 0; lane < 4; ++lane)
            {
                EXPECT_EQ(bits(sse[quantity].get(lane)), bits(avx[quantity].get(lane))) << trial;
                EXPECT_EQ(bits(sseLinear[quantity].get(lane)), bits(avxLinear[quantity].get(lane))) << trial;
            }
    }
#else
    GTEST_SKIP() << "no AVX form in this build";
#endif
}

TEST(VectorizedTriodeModels, FullPlateModelEqualsScalarModelLaneByLane)
{
    // Held on the heap as a solver would hold it: 32-byte aligned through aligned new.
    const auto model =
        std::make_unique<VectorizedPyravinTriodePlateCurrentModel<double, InstructionSet::SSE2Pair>>(
            plateLanes);
    // Stops the test before the model is used: an aligned 256-bit load or store faults at an
    // address that is not a multiple of 32.
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(model.get()) % 32, 0u);
    std::mt19937 random(7);
    int compared = 0;
    for (int trial = 0; trial < 2000; ++trial)
    {
        const Voltages v = randomVoltages(random);
        Packed i, dg, dk, dp;
        model->calculatePlateCurrentAndDerivatives(v.vg, v.vk, v.vp, i, dg, dk, dp);
        for (int lane = 0; lane < 4; ++lane)
        {
            // The reference is a scalar model built from the same record as this lane.
            const PyravinTriodePlateCurrentModel scalar(plateLanes[lane]);
            double si, sg, sk, sp;
            scalar.calculatePlateCurrentAndDerivatives(v.vg[lane], v.vk[lane], v.vp[lane], si, sg, sk, sp);
            if (si == 0.0)
                continue; // q <= 0: both give zeros, the four-lane form possibly negative ones
            ++compared;
            // Exact equality holds only while both forms do the same operations in the same order.
            // A reordered sum or a fused multiply-add in just one of them changes the last bit and
            // fails here.
            EXPECT_EQ(i[lane], si) << "lane " << lane;
            EXPECT_EQ(dg[lane], sg) << "lane " << lane;
            EXPECT_EQ(dk[lane], sk) << "lane " << lane;
            EXPECT_EQ(dp[lane], sp) << "lane " << lane;
        }
    }
    // Guards against a test that skips nearly everything: of the 2000 * 4 = 8000 lane points, more
    // than half must conduct and be compared.
    EXPECT_GT(compared, 4000);
}

TEST(VectorizedTriodeModels, V2PlateModelEqualsScalarModelWithoutQuadraticTerm)
{
    PyravinTriodePlateCurrentModelV2Parameters lanes[4];
    for (int lane = 0; lane < 4; ++lane)
    {
        const auto& p = plateLanes[lane];
        // The V2 record has another field order and no quadratic term, so the values are copied by
        // name rather than by position.
        lanes[lane] = {p.mu, p.perveanceSlope, p.plateKnee, p.perveance, p.offset};
    }
    const VectorizedPyravinTriodePlateCurrentModelV2<double, InstructionSet::SSE2Pair> model(lanes);
    std::mt19937 random(11);
    for (int trial = 0; trial < 2000; ++trial)
    {
        const Voltages v = randomVoltages(random);
        Packed i, dg, dk, dp;
        model.calculatePlateCurrentAndDerivatives(v.vg, v.vk, v.vp, i, dg, dk, dp);
        for (int lane = 0; lane < 4; ++lane)
        {
            auto record = plateLanes[lane];
            // Clearing the quadratic coefficient in a copy makes the scalar model compute the same
            // equation as V2.
            record.muQuadratic = 0.0;
            const PyravinTriodePlateCurrentModel scalar(record);
            double si, sg, sk, sp;
            scalar.calculatePlateCurrentAndDerivatives(v.vg[lane], v.vk[lane], v.vp[lane], si, sg, sk, sp);
            if (si == 0.0)
                continue;
            EXPECT_EQ(i[lane], si);
            EXPECT_EQ(dg[lane], sg);
            EXPECT_EQ(dk[lane], sk);
            EXPECT_EQ(dp[lane], sp);
        }
    }
    // The cast has to name the V2 record type, as nothing checks it at run time. 14.645 is the
    // offset of lane 2 in plateLanes, so this also shows that the lane index picks the right
    // record.
    EXPECT_EQ(static_cast<const PyravinTriodePlateCurrentModelV2Parameters*>(model.getParameters(2))->offset,
              14.645);
}

TEST(VectorizedTriodeModels, GridModelEqualsScalarModelLaneByLane)
{
    const VectorizedQuadraticToLinearTriodeGridCurrentModel<double, InstructionSet::SSE2Pair> model(
        gridLanes);
    std::mt19937 random(5);
    for (int trial = 0; trial < 2000; ++trial)
    {
        const Voltages v = randomVoltages(random);
        Packed i, dg, dk, dp;
        model.calculateGridCurrentAndDerivatives(v.vg, v.vk, v.vp, i, dg, dk, dp);
        // No lane is skipped here: points below the cathode are compared too, where the constant
        // term is all that flows.
        for (int lane = 0; lane < 4; ++lane)
        {
            const QuadraticToLinearTriodeGridCurrentModel scalar(gridLanes[lane]);
            double si, sg, sk, sp;
            scalar.calculateGridCurrentAndDerivatives(v.vg[lane], v.vk[lane], v.vp[lane], si, sg, sk, sp);
            EXPECT_EQ(i[lane], si);
            EXPECT_EQ(dg[lane], sg);
            EXPECT_EQ(dk[lane] + 0.0, sk + 0.0); // -0 and 0 below cut-off
            // Expected as a plain zero, since this grid current does not depend on the plate
            // voltage.
            EXPECT_EQ(dp[lane], 0.0);
        }
    }
}

TEST(VectorizedTriodeModels, GridModelClampsNaNGridVoltageToZero)
{
    const VectorizedQuadraticToLinearTriodeGridCurrentModel<double, InstructionSet::SSE2Pair> model(
        gridLanes);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Packed i, dg, dk, dp;
    // Lanes 0 and 2 get NaN, lanes 1 and 3 get 1 V. With the grid voltage clamped to 0 the
    // quadratic and linear terms vanish and the constant c remains. A NaN that came through would
    // fail, as it compares unequal to everything.
    model.calculateGridCurrentAndDerivatives(Packed(nan, 1, nan, 1), Packed(0.0), Packed(100.0), i, dg, dk,
                                             dp);
    EXPECT_EQ(i[0], gridLanes[0].c);
    EXPECT_EQ(i[2], gridLanes[2].c);
    EXPECT_EQ(dg[0], gridLanes[0].b);
}

TEST(VectorizedTriodeModels, HeapAlignedObjectsLandOn32ByteBoundaries)
{
    // The members alone ask for no more than the alignment of a double, so the 32 bytes have to
    // come from the base class.
    struct Holder : HeapAlignedAVX
    {
        char tag;
        double value;
    };
    for (int n = 0; n < 16; ++n)
    {
        const auto holder = std::make_unique<Holder>();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(holder.get()) % 32, 0u);
    }
}

} // namespace
} // namespace Pyravin
