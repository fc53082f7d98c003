/*
 * Exercises a solver that advances four amplifier stages together, one stage per lane of a packed
 * value, and reads its state directly after each sample. makeCore loads components and idle
 * points, then step solves one sample and hands the outputs of stages 0 to 2 on to the lanes after
 * them. Node histories, capacitor states, lane inputs and the last solution persist in the core
 * between samples, so the tests follow how idle calls, resets and failed solves change them. A
 * plate model that counts its calls ties solver iterations to exact numbers, and a second core
 * serves as the reference where no table exists.
 */
#include "models/generation4/jcm800/MarshallJCM800HotModV2GeminiCore.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2TriodeModels.h"

#include "CountingPlateModel.h"
#include "FormNotes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace Pyravin
{
namespace
{
using Core = MarshallJCM800HotModV2GeminiCore<double, InstructionSet::SSE2Pair>;
using Packed = Core::Packed;
namespace Models = MarshallJCM800HotModV2TriodeModels;
namespace Data = MarshallJCM800HotModV2Data;
using PyravinTest::CountingPlateModel;

// Derives from the core only to fix its allocation: the packed members are kept on 32-byte
// boundaries whether the object sits on the stack or comes from make_unique.
struct alignas(32) AlignedCore : Core
{
    using Core::Core;
    // Storage from the aligned form of operator new has to go back through the delete that takes
    // the same alignment, so these two operators must be changed together.
    static void* operator new(std::size_t size) { return ::operator new (size, std::align_val_t{32}); }
    static void operator delete(void* p) noexcept { ::operator delete (p, std::align_val_t{32}); }
};

// Returns by value, so a test can alter one voltage of the result and leave the shared table as it
// is.
Core::SingleStageVoltageState idleOf(int stage)
{
    return Data::idlePoints[stage];
}

/** A core set up as the amplifier sets it up: the four tables, their idle points, stage 3 delivering vk2. */
std::unique_ptr<AlignedCore>
makeCore(float rate = 192000.0f, const Core::TriodeModel& first = Models::vectorizedTriodeModelDualLeadA,
         const Core::TriodeModel& second = Models::vectorizedTriodeModelDualLeadB)
{
    // The two models default to the amplifier's own pair; a test passes another one to count or
    // disturb the plate evaluations.
    auto core = std::make_unique<AlignedCore>(first, second, rate);
    for (int stage = 0; stage < 4; ++stage)
        core->setComponents(stage, Models::dualStageComponents[stage]);
    // The true flag resets all four stages on each call, so after the last pass every lane's
    // history starts from its own idle point, including lanes whose idle voltages were stored
    // later than the first reset.
    for (int stage = 0; stage < 4; ++stage)
        core->setIdleState(stage, idleOf(stage), true);
    // Stages 0 to 2 keep the constructor's vg2 as their output node; only the last stage is read
    // at its second cathode node.
    core->outputNodeIndex[3] = Core::vk2Node;
    return core;
}

/** One sample of the amplifier's chaining: stage k + 1 gets stage k's output of this sample at the next one.
 */
double step(Core& core, double x)
{
    // The solve has to come before the copy below. Lanes 1 to 3 are solved with the inputs stored
    // after the previous call, while x goes to lane 0 in this one.
    core.process(x);
    // Lane k + 1 takes the value of stage k at the node chosen for stage k. The loop stops at k =
    // 2 because stage 3 has no successor, and each value passes through float on its way.
    for (int k = 0; k < 3; ++k)
        core.laneInputs.set(k + 1, static_cast<float>(core.lastSolution[core.outputNodeIndex[k]].get(k)));
    return core.lastSolution[core.outputNodeIndex[3]].get(3);
}

TEST(MarshallJCM800HotModV2GeminiCore, ConstructionDefaults)
{
    // Built without makeCore, so that the values below are the constructor's own and not those of
    // the amplifier's setup.
    const AlignedCore core(Models::vectorizedTriodeModelDualLeadA, Models::vectorizedTriodeModelDualLeadB,
                           44100.0f);
    EXPECT_EQ(core.sampleRate, 44100.0f);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(core.outputNodeIndex[k], Core::vg2Node);
        EXPECT_EQ(core.stepFactor.get(k), 0.72);
        EXPECT_EQ(core.gp1.get(k), 0.0);
        EXPECT_EQ(core.lastSolution.vk2.get(k), 0.0);
    }
    // The restart test builds on this limit: its first attempt of 10 plate evaluations is 9 + 1.
    EXPECT_EQ(core.maxIterations, 9);
    // The long literal is 0.001f widened to double. Comparing with the double 0.001 would fail,
    // since the float nearest to 0.001 is slightly larger.
    EXPECT_EQ(static_cast<double>(core.tolerance), 0.0010000000474974513);
}

TEST(MarshallJCM800HotModV2GeminiCore, ComponentsAreStoredAsConductancesLaneByLane)
{
    const auto core = makeCore();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(core->gc1.get(k), 0.0) << k; // 999 Mohm: open
    // Resistances are stored as reciprocals, so the 1 ohm link becomes 1 / 1 = 1 siemens, while an
    // open branch becomes exactly 0 and drops out of the node equations.
    EXPECT_EQ(core->gc1.get(3), 1.0);          // 1 ohm: link
    EXPECT_EQ(core->gl2.get(2), 0.0);
    EXPECT_EQ(core->gl2.get(3), 0.0);
    EXPECT_EQ(core->gs2.get(0), 1.0 / 900000.0);
    EXPECT_EQ(core->gsh.get(0), 1.0 / 100000.0);
    EXPECT_EQ(core->ck1.get(0), 6.800000000000001e-07);
    EXPECT_EQ(core->vb2.get(1), 348.0);

    // A copy of stage 2's components with two resistors moved to either side of the 1e8 ohm limit:
    // rp1 = 1e8 must give 1e-8, and rk1 = 1.000001e8 must give exactly 0.
    MarshallJCM800HotModV2StageComponents edge = Models::dualStageComponents[2];
    edge.rp1 = 1e8;        // exactly the limit: still a conductance
    edge.rk1 = 1.000001e8; // above it: open
    // Snapshots by value, taken before the change; the indices 0 to 3 used below follow this order
    // of gp1, gk1, cp1 and gl2.
    const Packed before[] = {core->gp1, core->gk1, core->cp1, core->gl2};
    const Packed history = core->nodes[Core::vp1Node].previous;
    core->setComponents(2, edge);
    EXPECT_EQ(core->gp1.get(2), 1e-8);
    EXPECT_EQ(core->gk1.get(2), 0.0);
    // Lane 2 is left out because it is the one rewritten. The others must be bit-identical, since
    // a store of the whole packed value would disturb stages that were not addressed.
    for (const int lane : {0, 1, 3})
    {
        EXPECT_EQ(core->gp1.get(lane), before[0].get(lane));
        EXPECT_EQ(core->gk1.get(lane), before[1].get(lane));
        EXPECT_EQ(core->cp1.get(lane), before[2].get(lane));
        EXPECT_EQ(core->gl2.get(lane), before[3].get(lane));
    }
    // Lane 2 is included here: new components take effect without resetting the node history, so a
    // component change alone does not jump back to idle.
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ(core->nodes[Core::vp1Node].previous.get(lane), history.get(lane));
}

TEST(MarshallJCM800HotModV2GeminiCore, IdleStateAndReset)
{
    auto core = makeCore();
    // Both past samples must hold the idle voltage. If only the newer one did, the history would
    // look like a moving voltage although nothing has been played.
    for (int stage = 0; stage < 4; ++stage)
        for (int node = 0; node < Core::numNodes; ++node)
        {
            EXPECT_EQ(core->nodes[node].previous.get(stage), Data::idlePoints[stage][node]);
            EXPECT_EQ(core->nodes[node].beforePrevious.get(stage), Data::idlePoints[stage][node]);
        }

    // Moves the nodes away from idle, so that the checks below can tell a stored idle point from
    // an applied one.
    step(*core, 0.5);
    const Packed moved = core->nodes[Core::vp1Node].previous;
    Core::SingleStageVoltageState other = idleOf(1);
    other.vp1 = 123.0;
    // With false, only lane 1 of the stored idle state changes: vp1 becomes 123 there, while lane
    // 0 keeps its table value and the running history is untouched.
    core->setIdleState(1, other, false);
    EXPECT_EQ(core->idleState.vp1.get(1), 123.0);
    EXPECT_EQ(core->idleState.vp1.get(0), Data::idlePoints[0][0]);
    EXPECT_EQ(core->nodes[Core::vp1Node].previous.get(0), moved.get(0)); // nothing reset

    // Although only stage 1 is named, lane 0 returns to its idle point as well, which shows that
    // the reset is not limited to one lane.
    core->setIdleState(1, other, true); // resets all four stages
    EXPECT_EQ(core->nodes[Core::vp1Node].previous.get(0), Data::idlePoints[0][0]);
    EXPECT_EQ(core->nodes[Core::vp1Node].previous.get(1), 123.0);
    // The reset also clears what lies outside the node voltages: the inputs handed between stages,
    // the previous input, the capacitor states and the last solution. The last solution becomes
    // zero, not the idle voltage.
    EXPECT_EQ(core->laneInputs.get(2), 0.0);
    EXPECT_EQ(core->previousInput.get(0), 0.0);
    for (const Packed& state : core->capacitorStates)
        EXPECT_EQ(state.get(0), 0.0);
    EXPECT_EQ(core->lastSolution.vk2.get(3), 0.0);

    // A stage that never received an idle point resets to zero volts.
    AlignedCore blank(Models::vectorizedTriodeModelDualLeadA, Models::vectorizedTriodeModelDualLeadB,
                      48000.0f);
    blank.setIdleState(0, idleOf(0), true);
    EXPECT_EQ(blank.nodes[Core::vp1Node].previous.get(0), Data::idlePoints[0][0]);
    EXPECT_EQ(blank.nodes[Core::vp1Node].previous.get(2), 0.0);
}

TEST(MarshallJCM800HotModV2GeminiCore, SilenceHoldsTheIdlePoint)
{
    // Runs at a low and a high rate, because the sample period enters the capacitor terms and the
    // idle point has to be a solution for both.
    for (const float rate : {44100.0f, 192000.0f})
    {
        auto core = makeCore(rate);
        double worst = 0.0;
        for (int n = 0; n < 10000; ++n)
        {
            step(*core, 0.0);
            // Compares all nodes of all stages, not just the output, so a slow drift inside one
            // stage is seen even where a later stage hides it.
            for (int stage = 0; stage < 4; ++stage)
                for (int node = 0; node < Core::numNodes; ++node)
                    worst = std::max(
                        worst, std::abs(core->lastSolution[node].get(stage) - Data::idlePoints[stage][node]));
        }
        // The bound is the solver's own tolerance of about 1 mV: 10000 samples of silence may not
        // add up to more error than a single solve is allowed.
        EXPECT_LE(worst, static_cast<double>(core->tolerance)) << rate;
    }
}

TEST(MarshallJCM800HotModV2GeminiCore, StageOutputsReachTheLastStageThreeSamplesLater)
{
    auto core = makeCore();
    const double idle = Data::idleOutputVoltage;
    // Trace of the pulse: this call solves stage 0 with 1.0, the second call solves stage 1 with
    // the result, the third stage 2, and only the fourth solves stage 3. The first three outputs
    // must therefore still be idle.
    EXPECT_NEAR(step(*core, 1.0), idle, 1e-3);
    EXPECT_NEAR(step(*core, 0.0), idle, 1e-3);
    EXPECT_NEAR(step(*core, 0.0), idle, 1e-3);
    EXPECT_GT(std::abs(step(*core, 0.0) - idle), 1e-2); // the pulse arrives at stage 3's grid
}

TEST(MarshallJCM800HotModV2GeminiCore, RestartsThenGivesUpAfterThreeAttempts)
{
    // The core reaches this plate through a pointer in the model, so the plate has to outlive it;
    // declaring it first makes it the last to be destroyed.
    CountingPlateModel plate(Models::quadVectorizedPyravinTriodePlateCurrentModel);
    const Core::TriodeModel first = {
        &Models::quadVectorizedQuadraticToLinearTriodeGridCurrentModel, &plate, {}};
    auto core = makeCore(96000.0f, first, Models::vectorizedTriodeModelDualLeadB);

    // A NaN input fails every iteration: 10 + 19 + 37 iterations, then the idle state.
    for (int n = 0; n < 50; ++n)
        step(*core, 0.2 * std::sin(0.05 * n));
    plate.calls = 0;
    // Calls process directly. The step helper would write stage outputs into the lane inputs
    // afterwards and hide the zero that the reset leaves there.
    core->process(std::numeric_limits<double>::quiet_NaN());
    // The three attempts run 9 + 1, 18 + 1 and 36 + 1 updates, 66 in total, which fits a limit
    // that doubles with each restart.
    EXPECT_EQ(plate.calls, 10 + 19 + 37);
    for (int stage = 0; stage < 4; ++stage)
        for (int node = 0; node < Core::numNodes; ++node)
        {
            EXPECT_EQ(core->lastSolution[node].get(stage), Data::idlePoints[stage][node]);
            EXPECT_EQ(core->nodes[node].previous.get(stage), Data::idlePoints[stage][node]);
        }
    // The NaN must not stay behind as the previous input, or it would enter the next sample and
    // make that one fail too.
    EXPECT_EQ(core->previousInput.get(0), 0.0);
    EXPECT_EQ(core->laneInputs.get(1), 0.0);
    EXPECT_EQ(core->capacitorStates[Core::cc1State].get(0), 0.0);

    // The next finite sample starts from the idle point and converges.
    const double y = step(*core, 0.0);
    EXPECT_NEAR(y, Data::idleOutputVoltage, 1e-3);
    EXPECT_NEAR(core->lastSolution.vp1.get(0), Data::idlePoints[0][0], 1e-3);

    // A first attempt that fails restarts from the last accepted sample and still finds the solution.
    auto reference = makeCore(96000.0f);
    // Only this core uses the counting plate here, so the counter is not affected by the reference
    // core that is stepped beside it.
    auto restarted = makeCore(96000.0f, first, Models::vectorizedTriodeModelDualLeadB);
    for (int n = 0; n < 20; ++n)
    {
        step(*reference, 0.3 * std::sin(0.1 * n));
        step(*restarted, 0.3 * std::sin(0.1 * n));
    }
    // Ten disturbed calls cover exactly the first attempt, so the second one starts with good
    // plate values. The counter is cleared next, because the loop above has advanced it.
    plate.poisonedCalls = 10;
    plate.calls = 0;
    step(*reference, 0.5);
    step(*restarted, 0.5);
    // More than 10 calls shows that a second attempt began, and fewer than 29 that it converged
    // before using up its 19 updates.
    EXPECT_GT(plate.calls, 10);
    EXPECT_LT(plate.calls, 10 + 19);
    // Each core may stop up to 1 mV from the solution, so two correct results can lie 2 mV apart.
    for (int stage = 0; stage < 4; ++stage)
        EXPECT_NEAR(restarted->lastSolution.vp1.get(stage), reference->lastSolution.vp1.get(stage), 2e-3);
}

TEST(MarshallJCM800HotModV2GeminiCore, IterationCountsAreTheNewtonUpdatesRun)
{
    // Each Newton update evaluates the first plate once: the counts must equal those evaluations, restarts
    // and given-up samples included, and silence at the idle point converges in one update per sample.
    CountingPlateModel plate(Models::quadVectorizedPyravinTriodePlateCurrentModel);
    const Core::TriodeModel first = {
        &Models::quadVectorizedQuadraticToLinearTriodeGridCurrentModel, &plate, {}};
    auto core = makeCore(96000.0f, first, Models::vectorizedTriodeModelDualLeadB);
    for (int n = 0; n < 200; ++n)
        step(*core, 2.0 * std::sin(0.05 * n));
    // Counts as sample 201 and adds its failed attempts to the iteration total, so a rejected
    // sample still appears in the average.
    core->process(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(core->iterationCounts.samples, 201u);
    EXPECT_EQ(core->iterationCounts.iterations, static_cast<uint64_t>(plate.calls));
    EXPECT_GT(core->iterationCounts.getIterationsPerSample(), 1.0);

    auto idle = makeCore();
    for (int n = 0; n < 100; ++n)
        step(*idle, 0.0);
    // One iteration per sample is the minimum: even at the exact solution one update has to run
    // before its size can be found small enough.
    EXPECT_EQ(idle->iterationCounts.samples, 100u);
    EXPECT_EQ(idle->iterationCounts.iterations, 100u);
}

TEST(MarshallJCM800HotModV2GeminiCore, InlineCurvesSolveAsTheModelInterfacesDo)
{
    // The amplifier's model set is solved with the curves inlined, in every form the processor runs (the
    // widest is the default); any other model set through the interfaces. The inline plate curve forms its
    // slopes as factors of the square root, so the two agree to rounding only. The iterations stop within
    // 1 mV of the solution, not on it, so the rounding reaches the node voltages (about 1e-8 V on this
    // phrase, with the same iteration counts): still far inside that tolerance.
    using Form = Core::InlineForm;
    // The forms are tried separately because a core picks the widest one by itself, which would
    // leave the narrower ones untested on newer processors.
    for (const Form form : {Form::sse2, Form::avx2, Form::avx512})
    {
        SCOPED_TRACE(static_cast<int>(form));
        CountingPlateModel plate(Models::quadVectorizedPyravinTriodePlateCurrentModel);
        const Core::TriodeModel wrapped = {
            &Models::quadVectorizedQuadraticToLinearTriodeGridCurrentModel, &plate, {}};
        auto inlined = makeCore(48000.0f);
        // The counting plate stands in both model positions, so neither half of a stage can use
        // the inlined curves.
        auto throughInterfaces = makeCore(48000.0f, wrapped, wrapped);
        EXPECT_TRUE(inlined->usesInlineCurves());
        EXPECT_FALSE(throughInterfaces->usesInlineCurves());
        // Asking for an inline form must be refused when the models are not the amplifier's own
        // set, as the inlined curves would then replace the models that were passed in.
        EXPECT_FALSE(throughInterfaces->useInlineForm(form));
        // A refusal here means that the processor cannot run this form. The form is noted and
        // skipped, so the test still passes on such machines.
        if (!inlined->useInlineForm(form))
        {
            EXPECT_NE(form, Form::sse2); // the baseline is always there
            if (form == Form::avx512)
                FormNotes::noteAvx512FormNotRun("the AVX-512 form");
            else
                FormNotes::noteAvx2FormNotRun("the AVX2 form");
            continue;
        }
        double worst = 0.0;
        // 4800 samples at 48 kHz are 0.1 s, or 22 periods of the 220 Hz sine.
        for (int n = 0; n < 4800; ++n)
        {
            const double x = 1.5 * std::sin(2.0 * M_PI * 220.0 * n / 48000.0);
            step(*inlined, x);
            step(*throughInterfaces, x);
            for (int node = 0; node < Core::numNodes; ++node)
                for (int stage = 0; stage < 4; ++stage)
                    worst = std::max(worst, std::abs(inlined->lastSolution[node].get(stage) -
                                                     throughInterfaces->lastSolution[node].get(stage)));
        }
        // Confirms that the wrapped plate was really called during the run, so the comparison is
        // between two different paths.
        EXPECT_GT(plate.calls, 4800);
        // Ten times the rounding difference noted above and 10000 times below the 1 mV tolerance,
        // so one differing iteration count would probably show.
        EXPECT_LE(worst, 1e-7);
    }
}

TEST(MarshallJCM800HotModV2GeminiCore, DumpOfTheIdleState)
{
    const auto core = makeCore();
    // Voltages print with 15 decimals, but one that is exactly zero prints as a bare 0, as vlk2
    // does in stages 0 to 2. Stage 3's 2.4 nV is not zero and keeps its digits.
    const char* expected = "\n"
                           "[0] vp1 = 249.413086781349563;\n"
                           "[0] vk1 = 2.283846656903410;\n"
                           "[0] vo1 = 0.000000000000131;\n"
                           "[0] vn1 = 0.000000000000089;\n"
                           "[0] vn2 = 0.000000000000007;\n"
                           "[0] vg2 = -0.000000000000006;\n"
                           "[0] vp2 = 300.908464672673347;\n"
                           "[0] vk2 = 3.309153532732655;\n"
                           "[0] vlk2 = 0;\n"
                           "[0] vo2 = 0.000000000093780;\n"
                           "\n"
                           "[1] vp1 = 300.908464672673631;\n"
                           "[1] vk1 = 3.309153532732681;\n"
                           "[1] vo1 = -0.000000000003142;\n"
                           "[1] vn1 = -0.000000000003142;\n"
                           "[1] vn2 = -0.000000000001567;\n"
                           "[1] vg2 = -0.000000000001566;\n"
                           "[1] vp2 = 193.869931450042827;\n"
                           "[1] vk2 = 1.263866562109656;\n"
                           "[1] vlk2 = 0;\n"
                           "[1] vo2 = -0.000000000000254;\n"
                           "\n"
                           "[2] vp1 = 193.869931450042714;\n"
                           "[2] vk1 = 1.263866562109652;\n"
                           "[2] vo1 = 0.000000000000400;\n"
                           "[2] vn1 = 0.000000000000400;\n"
                           "[2] vn2 = 0.000000000000400;\n"
                           "[2] vg2 = 0.000000000000269;\n"
                           "[2] vp2 = 259.984293682244868;\n"
                           "[2] vk2 = 2.376424070579418;\n"
                           "[2] vlk2 = 0;\n"
                           "[2] vo2 = 26.554547532516743;\n"
                           "\n"
                           "[3] vp1 = 258.373578280838956;\n"
                           "[3] vk1 = 2.362346883788146;\n"
                           "[3] vo1 = 258.373556959912037;\n"
                           "[3] vn1 = 258.373535638985118;\n"
                           "[3] vn2 = 258.373514318058142;\n"
                           "[3] vg2 = 258.373492997131223;\n"
                           "[3] vp2 = 347.997440733506494;\n"
                           "[3] vk2 = 258.058742036890465;\n"
                           "[3] vlk2 = 0.000000002355497;\n"
                           "[3] vo2 = -4.297636751217681;\n";
    EXPECT_EQ(core->idleState.toString().toStdString(), expected);

    Core::VoltageState negativeZero = core->idleState;
    // Fills all lanes of a copy with negative zero, which equals zero in a comparison but carries
    // a sign. It must print as plain 0 so that dumps do not differ by the sign of a zero.
    negativeZero.vlk2 = Packed(-0.0);
    EXPECT_NE(negativeZero.toString().toStdString().find("[2] vlk2 = 0;\n"), std::string::npos);
}

} // namespace
} // namespace Pyravin
