#include "CountingPlateModel.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoro.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTriodeModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Pyravin
{
namespace
{
using namespace DidurarivOvizudAvurazoroData;
namespace Models = DidurarivOvizudAvurazoroTriodeModels;
using LeadCore = DidurarivOvizudAvurazoroLeadGeminiCore;
using CleanCore1 = DidurarivOvizudAvurazoroCleanPt1GeminiCore<double>;
using CleanCore2 = DidurarivOvizudAvurazoroCleanPt2GeminiCore<double>;
using PyravinTest::CountingPlateModel;

struct alignas(32) LeadCores
{
    LeadCore lead;
    LeadCore crunch;

    explicit LeadCores(const LeadCore::TriodeModel& first = Models::vectorizedTriodeModelDualLeadA)
        : lead(first, Models::vectorizedTriodeModelDualLeadB, 176400.0f),
          crunch(first, Models::vectorizedTriodeModelDualLeadB, 176400.0f)
    {
        const LeadStageComponents* leadStages[4] = {&lead1, &lead2, &lead3, &lead4};
        const LeadStageComponents* crunchStages[4] = {&crunch1, &crunch2, &crunch3, &crunch3};
        for (int lane = 0; lane < 4; ++lane)
        {
            lead.setComponents(lane, *leadStages[lane]);
            crunch.setComponents(lane, *crunchStages[lane]);
            lead.setIdleState(lane, leadIdle[lane], true);
            crunch.setIdleState(lane, crunchIdle[lane], true);
        }
    }
};

/** One sample of the owner's pipeline: each lane hands its result, rounded to single precision, to the next.
 */
bool step(LeadCore& core, double x, bool crunch)
{
    const bool converged = core.process(x);
    const int handOffNode[3] = {LeadCore::vg2Node, LeadCore::vg2Node,
                                crunch ? LeadCore::vk2Node : LeadCore::vg2Node};
    for (int lane = 0; lane < (crunch ? 2 : 3); ++lane)
        core.inputs.set(lane + 1,
                        static_cast<double>(static_cast<float>(core.outputs[handOffNode[lane]].get(lane))));
    return converged;
}

TEST(DidurarivOvizudAvurazoroGeminiCores, IdleStatesSolveTheNodeEquations)
{
    auto cores = std::make_unique<LeadCores>();
    for (LeadCore* core : {&cores->lead, &cores->crunch})
    {
        LeadCore::Packed residuals[7];
        core->idleResiduals(residuals);
        for (const auto& r : residuals)
            for (int lane = 0; lane < 4; ++lane)
                EXPECT_LE(std::abs(r.get(lane)), 1e-12) << lane;
    }

    CleanCore1 clean1(Models::hdModel, Models::hdModel, 176400.0f);
    clean1.load(cleanStage1, cleanStage1Idle);
    double r1[7];
    clean1.idleResiduals(r1);
    for (double r : r1)
        EXPECT_LE(std::abs(r), 1e-12);
    CleanCore2 clean2(Models::hdModel, Models::hdModel, 176400.0f);
    clean2.load(cleanStage2, cleanStage2Idle);
    double r2[5];
    clean2.idleResiduals(r2);
    for (double r : r2)
        EXPECT_LE(std::abs(r), 1e-12);

    // Silence from idle converges at once and stays at the operating point.
    EXPECT_NEAR(clean1.process(0.0), 7.463602e-16, 1e-12);
    EXPECT_NEAR(clean2.process(7.463602e-16), 191.4935004452138, 1e-10);
}

TEST(DidurarivOvizudAvurazoroGeminiCores, AFailedSampleReturnsToIdleAndHandsOnTheOperatingPoint)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto cores = std::make_unique<LeadCores>();
    LeadCore& lead = cores->lead;
    for (int i = 0; i < 20; ++i)
        lead.process(0.3 * std::sin(0.2 * i));
    EXPECT_FALSE(lead.process(nan));
    for (int node = 0; node < LeadCore::numNodes; ++node)
        EXPECT_EQ(lead.outputs[node].get(3), (&leadIdle[3].vp1)[node]);
    EXPECT_TRUE(lead.process(0.0));
    EXPECT_NEAR(lead.outputs[LeadCore::vk2Node].get(3), leadIdle[3].vk2, 1e-6);

    CleanCore1 clean1(Models::hdModel, Models::hdModel, 176400.0f);
    clean1.load(cleanStage1, cleanStage1Idle);
    clean1.process(0.5);
    EXPECT_EQ(clean1.process(nan), cleanStage1Idle[CleanCore1::vg2]);
    EXPECT_NEAR(clean1.process(0.0), cleanStage1Idle[CleanCore1::vg2], 1e-9);
    CleanCore2 clean2(Models::hdModel, Models::hdModel, 176400.0f);
    clean2.load(cleanStage2, cleanStage2Idle);
    EXPECT_EQ(clean2.process(nan), cleanStage2Idle[CleanCore2::vk2]);
}

TEST(DidurarivOvizudAvurazoroGeminiCores, InlineCurvesSolveAsTheModelInterfacesDoAndCountTheirIterations)
{
    // The amplifier's model set is solved with its curves inline (on AVX where the processor has it), a
    // wrapped one through the model interfaces, at full gain, through a failed sample and a gain change. The
    // inline plate law forms its slopes as factors of the square root, so the two agree to rounding only,
    // which the iterations (stopping within 1 mV of the solution, not on it) carry into the node voltages at
    // about 1e-8 V; the iterations themselves are the same. The wrapper counts the first position's plate
    // evaluations, one per Newton iteration, restarts and the failed sample included.
    CountingPlateModel plate(Models::quadVectorizedPyravinTriodePlateCurrentModel);
    const LeadCore::TriodeModel wrapped = {
        &Models::quadVectorizedQuadraticToLinearTriodeGridCurrentModel, &plate, {}};
    auto inlined = std::make_unique<LeadCores>();
    auto throughInterfaces = std::make_unique<LeadCores>(wrapped);
    ASSERT_TRUE(inlined->lead.usesInlineCurves());
    ASSERT_FALSE(throughInterfaces->lead.usesInlineCurves());

    const int numSamples = 3000;
    for (const bool crunch : {false, true})
    {
        LeadCore& a = crunch ? inlined->crunch : inlined->lead;
        LeadCore& b = crunch ? throughInterfaces->crunch : throughInterfaces->lead;
        const int callsBefore = plate.calls;
        double worst = 0.0;
        for (int i = 0; i < numSamples; ++i)
        {
            if (i == numSamples / 2)
                for (LeadCore* core : {&a, &b})
                    core->setGainLegs(1.0 / 2500.0, 1.0 / 497500.0);
            const double x = i == 1000 ? std::numeric_limits<double>::quiet_NaN()
                                       : std::sin(2.0 * M_PI * 1000.0 * i / 176400.0);
            EXPECT_EQ(step(a, x, crunch), step(b, x, crunch)) << i;
            for (int node = 0; node < LeadCore::numNodes; ++node)
                for (int lane = 0; lane < LeadCore::numLanes; ++lane)
                    worst = std::max(worst, std::abs(a.outputs[node].get(lane) - b.outputs[node].get(lane)));
        }
        EXPECT_LE(worst, 1e-7) << (crunch ? "crunch" : "lead");
        EXPECT_EQ(a.iterationCounts.samples, static_cast<uint64_t>(numSamples));
        EXPECT_EQ(b.iterationCounts.samples, static_cast<uint64_t>(numSamples));
        EXPECT_EQ(b.iterationCounts.iterations, static_cast<uint64_t>(plate.calls - callsBefore));
        EXPECT_EQ(a.iterationCounts.iterations, b.iterationCounts.iterations);
        // The NaN sample runs 10 + 19 + 37 iterations before it is given up.
        EXPECT_GT(a.iterationCounts.getIterationsPerSample(), 1.0);
    }
}

TEST(DidurarivOvizudAvurazoroGeminiCores, CleanCoresEvaluateTheirCurvesInlineAsTheModelsDo)
{
    // A plate model of a derived type is not recognised, so those cores run through the model interfaces;
    // the inline curves must give the same node voltages and iteration counts bit for bit, through a
    // loud sine, a failed sample and the bright capacitor switched on.
    struct DerivedPlateModel : PyravinTriodePlateCurrentModel
    {
        using PyravinTriodePlateCurrentModel::PyravinTriodePlateCurrentModel;
    };
    const DerivedPlateModel plate(Models::hdPlateParameters);
    const CompositeTriodeModel wrapped = {Models::quadraticToLinearTriodeGridCurrentModel, plate, {}};
    CleanCore1 inline1(Models::hdModel, Models::hdModel, 176400.0f), wrapped1(wrapped, wrapped, 176400.0f);
    CleanCore2 inline2(Models::hdModel, Models::hdModel, 176400.0f), wrapped2(wrapped, wrapped, 176400.0f);
    for (CleanCore1* core : {&inline1, &wrapped1})
        core->load(cleanStage1, cleanStage1Idle);
    for (CleanCore2* core : {&inline2, &wrapped2})
        core->load(cleanStage2, cleanStage2Idle);
    ASSERT_TRUE(inline1.usesInlineCurves() && inline2.usesInlineCurves());
    ASSERT_FALSE(wrapped1.usesInlineCurves() || wrapped2.usesInlineCurves());

    int differing = 0;
    for (int i = 0; i < 3000; ++i)
    {
        if (i == 1500)
            for (CleanCore1* core : {&inline1, &wrapped1})
                core->c14 = 120e-12;
        const double x = i == 1000 ? std::numeric_limits<double>::quiet_NaN()
                                   : 4.0 * std::sin(2.0 * M_PI * 500.0 * i / 176400.0);
        const double grid = inline1.process(x);
        differing += grid == wrapped1.process(x) ? 0 : 1;
        differing += inline2.process(grid) == wrapped2.process(grid) ? 0 : 1;
        for (int node = 0; node < CleanCore1::numNodes; ++node)
            differing += inline1.accepted[node] == wrapped1.accepted[node] ? 0 : 1;
        for (int node = 0; node < CleanCore2::numNodes; ++node)
            differing += inline2.accepted[node] == wrapped2.accepted[node] ? 0 : 1;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(inline1.iterationCounts.iterations, wrapped1.iterationCounts.iterations);
    EXPECT_EQ(inline2.iterationCounts.iterations, wrapped2.iterationCounts.iterations);
    EXPECT_GT(inline1.iterationCounts.getIterationsPerSample(), 1.0);
}

TEST(DidurarivOvizudAvurazoroGeminiCores, BrightCapacitorSwitchedOffCarriesNoCurrent)
{
    // Switched out while playing, the capacitor must not keep its last current: with 0 F its companion
    // would hand that current back, sign flipped, at every sample from then on.
    CleanCore1 core(Models::hdModel, Models::hdModel, 176400.0f);
    core.load(cleanStage1, cleanStage1Idle);
    core.c14 = 2.5e-10;
    for (int i = 0; i < 400; ++i)
        core.process(2.0 * std::sin(0.5 * i));
    ASSERT_NE(core.getBrightCapacitorCurrent(), 0.0);
    core.c14 = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        core.process(2.0 * std::sin(0.5 * (400 + i)));
        EXPECT_EQ(core.getBrightCapacitorCurrent(), 0.0);
    }
}

TEST(DidurarivOvizudAvurazoroGeminiCores, LeadStagesStayOnThePhysicalBranchAtFullDrive)
{
    // Full gain and a 1 V sine drive the plates down to a few volts; the plate law's second root (plate
    // below its cathode, beyond the pole of Vpk / (Vpk + knee)) must never be taken, and no sample may
    // fail, at the oversampled rates the amplifier runs at.
    struct Case
    {
        float rate;
        double hz;
    };
    for (const Case& c : {Case{88200.0f, 440.0}, Case{88200.0f, 1000.0}, Case{176400.0f, 440.0},
                          Case{176400.0f, 1000.0}, Case{176400.0f, 3000.0}})
    {
        auto cores = std::make_unique<LeadCores>();
        for (LeadCore* core : {&cores->lead, &cores->crunch})
        {
            core->sampleRate = c.rate;
            core->setGainLegs(1.0 / 2500.0, 1.0 / 497500.0);
            const bool crunch = core == &cores->crunch;
            const int handOffNode[3] = {LeadCore::vg2Node, LeadCore::vg2Node,
                                        crunch ? LeadCore::vk2Node : LeadCore::vg2Node};
            int failed = 0;
            double lowestPlate = 1e9;
            for (int i = 0; i < static_cast<int>(c.rate / 10.0f); ++i)
            {
                failed += core->process(std::sin(2.0 * M_PI * c.hz * i / c.rate)) ? 0 : 1;
                for (int lane = 0; lane < (crunch ? 2 : 3); ++lane)
                    core->inputs.set(lane + 1, static_cast<double>(static_cast<float>(
                                                   core->outputs[handOffNode[lane]].get(lane))));
                for (int lane = 0; lane < 4; ++lane)
                {
                    lowestPlate = std::min(lowestPlate, core->outputs[LeadCore::vp1Node].get(lane) -
                                                            core->outputs[LeadCore::vk1Node].get(lane));
                    lowestPlate = std::min(lowestPlate, core->outputs[LeadCore::vp2Node].get(lane) -
                                                            core->outputs[LeadCore::vk2Node].get(lane));
                }
            }
            EXPECT_EQ(failed, 0) << c.rate << " " << c.hz << (crunch ? " crunch" : " lead");
            EXPECT_GT(lowestPlate, 0.0) << c.rate << " " << c.hz << (crunch ? " crunch" : " lead");
        }
    }
}

} // namespace
} // namespace Pyravin
