// Every published reference vector of the valve and diode models, in one table:
// currents and derivatives, four-lane outputs, the diode-clipping stage's output
// sequence and the pentode stage's operating points.

#include "devices/diodes/ShockleyAntiparallelDiodesCurrentModel.h"
#include "devices/pentodes/PentodeValve.h"
#include "devices/stages/BasePentodeStage.h"
#include "devices/stages/DiodeClippingOpAmpStage.h"
#include "devices/stages/ParametricPushPullPentodeCoupledStages.h"
#include "devices/stages/PentodeCurveGenerator.h"
#include "devices/triodes/CohenTriodeGridCurrentModel.h"
#include "devices/triodes/CohenTriodePlateCurrentModel.h"
#include "devices/triodes/KorenTriodePlateCurrentModel.h"
#include "devices/triodes/PyravinTriodePlateCurrentModel.h"
#include "devices/triodes/QuadraticToLinearTriodeGridCurrentModel.h"
#include "devices/triodes/VectorizedPyravinTriodePlateCurrentModel.h"
#include "devices/triodes/VectorizedPyravinTriodePlateCurrentModelV2.h"
#include "devices/triodes/VectorizedQuadraticToLinearTriodeGridCurrentModel.h"
#include "devices/triodes/ZoelzerTriodeGridCurrentModel.h"

#include "DeviceTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace Pyravin
{
namespace
{

using Values = std::vector<double>;
using Packed = PackedType<double, InstructionSet::SSE2Pair>;

// Returns current, then the slopes by grid, cathode and plate voltage, the order of the expected
// lists. In these vectors the current depends on voltage differences alone, so the slopes sum to
// zero: for Koren 0.0018677 + 0.0000200 = 0.0018877, the cathode slope with its sign turned.
template <typename Model>
Values plateOutputs(const Model& model, double vg, double vk, double vp)
{
    double i, dg, dk, dp;
    model.calculatePlateCurrentAndDerivatives(vg, vk, vp, i, dg, dk, dp);
    return {i, dg, dk, dp};
}

// Same order as plateOutputs. The plate slope is kept even for models where it is zero, so that
// the zero itself gets checked.
template <typename Model>
Values gridOutputs(const Model& model, double vg, double vk, double vp)
{
    double i, dg, dk, dp;
    model.calculateGridCurrentAndDerivatives(vg, vk, vp, i, dg, dk, dp);
    return {i, dg, dk, dp};
}

// Outputs of a four-lane operation, quantity by quantity, lanes 0 to 3 each.
template <typename Evaluate>
Values packedOutputs(Evaluate evaluate, const Packed& vg, const Packed& vk, const Packed& vp)
{
    // The result holds 16 values, and lane n of quantity q sits at index 4 * q + n. The cathode
    // slope of lane 2, for example, is at 4 * 2 + 2 = 10. The grid cases below pick out values by
    // these indices.
    Packed i, dg, dk, dp;
    evaluate(vg, vk, vp, i, dg, dk, dp);
    Values out;
    for (const Packed* quantity : {&i, &dg, &dk, &dp})
        for (int lane = 0; lane < 4; ++lane)
            out.push_back(quantity->get(lane));
    return out;
}

// Fixes the order in which the expected stage vectors are written; a change here must be made in
// each of those lists too.
Values statusValues(const PentodeStageStatus& s)
{
    return {s.input,        s.gridVoltage,   s.cathodeVoltage, s.screenVoltage,
            s.plateVoltage, s.screenCurrent, s.plateCurrent,   s.gridCurrent};
}

const ShockleyDiodeCurrentModelParameters overdriveDiodes{2.228224e-8, 17.691988579516337, 1.92e-7};
// The 1e50 ohm AC loads carry practically nothing. Of the rest, the static point below shows 470 V
// feeding the plate through 2500 ohm, 465 V feeding the screen through 2200 ohm, and 1 ohm at the
// cathode.
const PentodeStageComponents outputStageComponents{470, 465, 2200, 2200, 2500, 1, 1e50, 1e50, 0, 0, 0};

// One row of the table. The work sits in a function, so models are built and run only when the
// test reaches the row, after its name has been put on the failure trace.
struct Case
{
    std::string name;
    std::function<Values()> compute;
    Values expected;
    double zeroTolerance = 0.0; // absolute, for expected zeros that the circuit only approaches
};

std::vector<Case> referenceCases()
{
    // Lanes 0 and 2 conduct, lane 2 with a positive grid and only 5 V on the plate. Lanes 1 and 3
    // are cut off: in lane 1 the grid is 3 V below the cathode, in lane 3 it is 6 V below. A lane
    // that leaks into its neighbour would therefore show up.
    const Packed vg4(-1, -2, 0.5, -6), vk4(0, 1, 0, 0), vp4(200, 150, 5, 20);
    std::vector<Case> cases;

    // This and the next two cases use the same bias with each model's own parameters, so the
    // currents are close but not equal: 2.09, 2.33 and 2.11 mA.
    cases.push_back(
        {"Koren plate at (-1, 0, 200)",
         [] {
             return plateOutputs(KorenTriodePlateCurrentModel({94.08, 1.4, 1770, 630, 216, 0.424}), -1, 0,
                                 200);
         },
         {0.0020941326646957917, 0.001867701261106998, -0.001887710278910444, 2.000901780344559e-05}});
    cases.push_back(
        {"Cohen plate at (-1, 0, 200)",
         []
         {
             return plateOutputs(CohenTriodePlateCurrentModel({100, 1.277, 1335, 578.2, 50, 0.378, 18.8}), -1,
                                 0, 200);
         },
         {0.0023265527002631283, 0.0019771959793955405, -0.001997929207140182, 2.073322774464127e-05}});
    cases.push_back(
        {"Framework plate at (-1, 0, 200)",
         []
         {
             return plateOutputs(
                 PyravinTriodePlateCurrentModel({89.5544, 4.171717e-8, 4.2, 1.09433e-6, 50.5, 0.16}), -1, 0,
                 200);
         },
         {0.0021081857435996916, 0.001835098682108653, -0.0018549440963411283, 1.9845414232474887e-05}});
    // Here the plate voltage does act on the grid current, though weakly: its slope is -8.0e-8,
    // and the cathode slope differs from the negated grid slope by just that amount.
    cases.push_back(
        {"Cohen grid at (0.5, 0, 150)",
         [] {
             return gridOutputs(CohenTriodeGridCurrentModel({17.32, 21238.8, 163757, 1.444, -0.2227}), 0.5, 0,
                                150);
         },
         {0.00024681276398780873, 0.0004931454563904442, -0.0004930650138091086, -8.044258133557151e-08}});
    // The current is 3.263e-4 * (ln(1 + exp(11.99 * 0.5)) / 11.99)^1.156 = 1.465e-4 A. The plate
    // voltage has no part in it, so the plate slope must be an exact zero and the cathode slope
    // the exact negative of the grid slope.
    cases.push_back(
        {"Zoelzer grid at (0.5, 0, 150)",
         [] {
             return gridOutputs(ZoelzerTriodeGridCurrentModel({1.156, 3.263e-4, 11.99, 0}), 0.5, 0, 150);
         },
         {0.00014649901912801294, 0.0003377238889776523, -0.0003377238889776523, 0}});
    // Above 5 V the parabola goes on as its tangent. At 5 V the current is 2.152e-4 * 25 =
    // 5.380e-3 and the slope 2 * 2.152e-4 * 5 = 2.152e-3, so at 7 V it is 5.380e-3 + 2 * 2.152e-3
    // = 9.685e-3 A.
    cases.push_back({"Quadratic-to-linear grid at (7, 0, 100)",
                     [] {
                         return gridOutputs(
                             QuadraticToLinearTriodeGridCurrentModel({2.152147111422227e-4, 0, 0, 5}), 7, 0,
                             100);
                     },
                     {0.009684662001400023, 0.002152147111422227, -0.002152147111422227, 0}});
    cases.push_back({"Cohen direct grid solve from 10 V through 100 kOhm",
                     []
                     {
                         const CohenTriodeGridCurrentModel model({17.32, 21238.8, 163757, 1.444, -0.2227});
                         double v = 10.0;
                         // The voltage goes in as the 10 V source and comes back as the solved
                         // grid voltage. The two results must agree through the resistor: (10 -
                         // 0.250048) / 100000 = 9.74995e-5 A. The last argument is the reciprocal
                         // of the resistance.
                         const double current =
                             model.calculateGridCurrentDirect(v, 0.0, 100000.0, 1.0 / 100000.0);
                         return Values{v, current};
                     },
                     {0.25004774828811777, 9.749952251711883e-05}});

    cases.push_back(
        {"Four-lane V2 plate",
         [=]
         {
             // In the cut-off lanes the expected zeros carry signs: -0.0 for the current and the
             // cathode slope, 0 for the grid and plate slopes. expectRelativelyNear compares the
             // sign bit, so a rewrite that gives the other zero fails.
             const PyravinTriodePlateCurrentModelV2Parameters p{79.334984, 2.202666576e-7, 0.42, 1.6743249e-6,
                                                                14.645};
             const PyravinTriodePlateCurrentModelV2Parameters lanes[4] = {p, p, p, p};
             const VectorizedPyravinTriodePlateCurrentModelV2<double, InstructionSet::SSE2Pair> model(lanes);
             return packedOutputs([&](auto&... a) { model.calculatePlateCurrentAndDerivatives(a...); }, vg4,
                                  vk4, vp4);
         },
         {0.002283839912984065, -0.0, 0.0007519628078679295, -0.0, 0.002354557277617537, 0,
          0.0016015308487981048, 0, -0.0023798990664107814, -0.0, -0.0016322018605122565, -0.0,
          2.5341788793243376e-05, 0, 3.067101171415183e-05, 0}});
    cases.push_back(
        {"Four-lane full plate",
         [=]
         {
             const PyravinTriodePlateCurrentModelParameters p{110, 4.171717e-8, 4.2, 1.09433e-6, 50.5, 0.16};
             const PyravinTriodePlateCurrentModelParameters lanes[4] = {p, p, p, p};
             // The model takes one parameter set per lane. All four are alike here, so differences
             // between lanes come from the voltages alone.
             const VectorizedPyravinTriodePlateCurrentModel<double, InstructionSet::SSE2Pair> model(lanes);
             return packedOutputs([&](auto&... a) { model.calculatePlateCurrentAndDerivatives(a...); }, vg4,
                                  vk4, vp4);
         },
         {0.0017198827344985955, -0.0, 0.0007043843248120634, -0.0, 0.002079786960217909, 0,
          0.0010792940585752783, 0, -0.0020983046845653728, -0.0, -0.0011531657281113662, -0.0,
          1.8517724347463604e-05, 0, 7.387166953608754e-05, 0}});
    cases.push_back(
        {"Four-lane grid",
         []
         {
             const QuadraticToLinearTriodeGridCurrentModelParameters p{2.152147111422227e-4, 0, 0, 5};
             const QuadraticToLinearTriodeGridCurrentModelParameters lanes[4] = {p, p, p, p};
             const VectorizedQuadraticToLinearTriodeGridCurrentModel<double, InstructionSet::SSE2Pair> model(
                 lanes);
             // The lanes cover the parabola (1 V), no conduction (-1 V), the tangent (7 V) and the
             // joint itself (5 V), where the slope already equals the 2.152e-3 of the straight
             // part.
             const Values all =
                 packedOutputs([&](auto&... a) { model.calculateGridCurrentAndDerivatives(a...); },
                               Packed(1, -1, 7, 5), Packed(0.0), Packed(100.0));
             // Keeps indices 0 to 7, the currents and grid slopes, and 12 to 15, the plate slopes.
             // The cathode slopes at 8 to 11 are left out, so the expected list has 12 values.
             Values currentAndSlopes(all.begin(), all.begin() + 8);
             currentAndSlopes.insert(currentAndSlopes.end(), all.begin() + 12, all.end());
             return currentAndSlopes;
         },
         {0.0002152147111422227, 0, 0.009684662001400023, 0.005380367778555568, 0.0004304294222844454, 0,
          0.002152147111422227, 0.002152147111422227, 0, 0, 0, 0}});
    cases.push_back(
        {"Four-lane grid below zero",
         []
         {
             const QuadraticToLinearTriodeGridCurrentModelParameters p{1e-4, 2e-4, 3e-5, 2};
             const QuadraticToLinearTriodeGridCurrentModelParameters lanes[4] = {p, p, p, p};
             const VectorizedQuadraticToLinearTriodeGridCurrentModel<double, InstructionSet::SSE2Pair> model(
                 lanes);
             const Values all =
                 packedOutputs([&](auto&... a) { model.calculateGridCurrentAndDerivatives(a...); },
                               Packed(-1.0), Packed(0.0), Packed(0.0));
             // All lanes get the same input, so lane 0 of the current, grid slope and cathode
             // slope is enough. At -1 V the expected values are those of a * v^2 + b * v + c at v
             // = 0: the current is c = 3e-5 and the slope b = 2e-4.
             return Values{all[0], all[4], all[8]};
         },
         {3e-5, 2e-4, -2e-4}});

    // The symmetric pair gives 2 * Is * sinh(k * v), about -1.075 A at -1 V, and its slope is k =
    // 17.69 times that. The asymmetric pair rises about half as steeply in this direction:
    // 0.0013695 / 0.00015507 = 8.83 per volt.
    cases.push_back({"Symmetric and asymmetric diode pairs at (0, -1)",
                     []
                     {
                         const ShockleyAntiparallelDiodesCurrentModel pair(overdriveDiodes);
                         double i, di, dout, ai, adi, adout;
                         pair.calculateSymmetricCurrentAndDerivatives(0, -1, i, di, dout);
                         pair.calculateAsymmetricCurrentAndDerivatives(0, -1, ai, adi, adout);
                         return Values{i, di, dout, ai, adout};
                     },
                     {-1.075206835636787, -19.02254064698034, 19.02254064698034, -0.00015507174657817386,
                      0.0013695041383901558}});
    // The vectors are Newton iterates, which stop on a step under 1e-6 V and so sit up to about 1e-11 V off
    // the exact solution; they pin the Newton solve. The tabulated solve, exact to a few 1e-12 V, is held
    // to them within 1e-9 V in DiodeClippingOpAmpStageTest.
    cases.push_back({"Diode-clipping stage from rest (Newton's method)",
                     []
                     {
                         ShockleyAntiparallelDiodesCurrentModel pair(overdriveDiodes);
                         DiodeClippingOpAmpStage stage(pair, 51000, 4700, 4.7e-8, 5.1e-11, 176400);
                         stage.setSolveMethod(DiodeClippingOpAmpStage::SolveMethod::newton);
                         // The samples must run in this order through one stage, because its
                         // capacitors carry over: three inputs of 0.5 in a row give 0.9733, 0.9668
                         // and 0.9701, and the closing 0.0 still gives -0.369.
                         Values out;
                         for (const double x : {0.1, 0.2, 0.3, 0.5, 0.5, 0.5, -0.5, 0.0})
                             out.push_back(stage.process(x));
                         return out;
                     },
                     {0.43460778476377593, 0.6199742554427148, 0.733856755755756, 0.9732696858339146,
                      0.9668294642894912, 0.9701307621362518, -0.9713352484198762, -0.3692131208420564}});

    cases.push_back({"6L6GC push plate model at (-30, 0, 450, 300)",
                     []
                     {
                         const PentodeValve valve(PentodeType::SixL6GC, PentodeValve::Side::push);
                         const auto& m = valve.getPlateModel();
                         // The slopes come here by plate, screen, grid and cathode, unlike the
                         // grid-first order of the other cases. The first three again add up to
                         // the negated cathode slope, 0.0092811.
                         return Values{m.calculatePlateCurrent(-30, 0, 450, 300),
                                       m.calculatePlateCurrent1stDerivativeByVp(-30, 0, 450, 300),
                                       m.calculatePlateCurrent1stDerivativeByVs(-30, 0, 450, 300),
                                       m.calculatePlateCurrent1stDerivativeByVg(-30, 0, 450, 300),
                                       m.calculatePlateCurrent1stDerivativeByVk(-30, 0, 450, 300)};
                     },
                     {0.14167090689311618, 1.26349553264832e-05, 0.0009876898844650471, 0.008280777686530724,
                      -0.009281102526322253}});
    cases.push_back(
        {"6L6GC push screen model, combined",
         []
         {
             const PentodeValve valve(PentodeType::SixL6GC, PentodeValve::Side::push);
             double i, dg, dk, ds, dp;
             // One call fills the current and all four slopes. The plate slope is expected as an
             // exact zero, so at this point the screen current must not react to the plate at all.
             valve.getScreenModel().calculateScreenCurrentAndDerivatives(-30, 0, 450, 300, i, dg, dk, ds, dp);
             return Values{i, dg, dk, ds, dp};
         },
         {0.014128786831182811, 0.0009554374326602923, -0.001062579281010199, 0.00010714184834990664, 0}});
    cases.push_back({"Pentode push grid model at (2, 0, 300, 20)",
                     []
                     {
                         const PentodeValve valve(PentodeType::SixL6GC, PentodeValve::Side::push);
                         const auto& m = valve.getGridModel();
                         return Values{m.calculateGridCurrent(2, 0, 300, 20),
                                       m.calculateGridCurrent1stDerivativeByVg(2, 0, 300, 20)};
                     },
                     {0.0007603812182165084, 0.00045048785272245613}});
    // The point satisfies each resistor: 470 - 2500 * 0.050972 = 342.57 V at the plate, 465 - 2200
    // * 0.0028219 = 458.79 V at the screen, and 1 ohm times their sum, 0.0538 V, at the cathode.
    cases.push_back({"6L6GC push stage static point",
                     []
                     {
                         PentodeValve valve(PentodeType::SixL6GC, PentodeValve::Side::push);
                         const BasePentodeStage stage(valve.getModel(), outputStageComponents, 176400);
                         return statusValues(stage.getStaticStatus());
                     },
                     {-45, -45, 0.05379368936032062, 458.79173051069296, 342.5706282915928,
                      0.0028219406769577466, 0.05097174868336288, 0}});
    cases.push_back({"6L6GC push stage cutoff points",
                     []
                     {
                         PentodeValve valve(PentodeType::SixL6GC, PentodeValve::Side::push);
                         const BasePentodeStage stage(valve.getModel(), outputStageComponents, 176400);
                         // Eight static values followed by eight dynamic ones. With no current
                         // both points rest on the supplies, so the two halves of the expected
                         // list are the same.
                         Values both = statusValues(stage.getStaticCutoffStatus());
                         const Values dynamic = statusValues(stage.getDynamicCutoffStatus());
                         both.insert(both.end(), dynamic.begin(), dynamic.end());
                         return both;
                     },
                     {-45, -999999999, 0, 465, 470, 0, 0, 0, -45, -999999999, 0, 465, 470, 0, 0, 0},
                     // The 1e50 ohm AC cathode load leaves Vk = Vk0 * Rk / Rac, about 5e-52 V.
                     1e-40});
    // The AC loads must not shift the static point. The plate draws (470 - 379.21) / 2500 = 36.32
    // mA and the screen (465 - 463.03) / 2200 = 0.89 mA, and their sum through the 100 ohm
    // resistor alone gives the 3.72 V at the cathode.
    cases.push_back({"6L6GC push stage with cathode resistor and AC loads",
                     []
                     {
                         PentodeValve valve(PentodeType::SixL6GC, PentodeValve::Side::push);
                         const BasePentodeStage stage(
                             valve.getModel(), {470, 465, 2200, 2200, 2500, 100, 50000, 300, 0}, 176400);
                         const PentodeStageStatus& s = stage.getStaticStatus();
                         return Values{s.cathodeVoltage, s.screenVoltage, s.plateVoltage};
                     },
                     {3.7211319264137237, 463.03156086688745, 379.20856449092116}});
    cases.push_back(
        {"6L6GC push-pull section on generated curve tables at 176400 Hz",
         []
         {
             const PushPullPentodeCoupledStagesComponents pair{outputStageComponents, outputStageComponents};
             // Declared before the section and so destroyed after it, which keeps the curve data
             // alive for as long as the stages run.
             const auto tables = PentodeCurveGenerator::generatePushPull(PentodeType::SixL6GC, pair);
             ParametricPushPullPentodeCoupledStages section(pair, PentodeType::SixL6GC, -36, -1.06, 176400,
                                                            false, false);
             PushPullPentodeCoupledStages& stages = *section.getPushPullPentodeCoupledStages(1);
             for (auto [stage, t] : {std::pair{&stages.getPushStage(), &tables.push},
                                     std::pair{&stages.getPullStage(), &tables.pull}})
             {
                 const int n = static_cast<int>(t->x.size());
                 stage->initScreenCurrentInterpolator(t->x.data(), t->screenCurrent.data(), n);
                 stage->initPlateVoltageInterpolator(t->x.data(), t->outputVoltage.data(), n);
             }
             // Comes after both halves have their curves and before the first sample. The two
             // leading silent samples must then give exactly zero.
             section.refreshIdleState();
             Values signal = {0, 0, 1, 5, 10, 20, 40, -40, 0};
             // Processed in place, with input and output in one buffer. The output is inverted and
             // saturates: 20 gives -394 but 40 only -462. The last silent sample gives 0.288, as
             // the section remembers the swing before it.
             section.process(signal.data(), signal.data(), static_cast<int>(signal.size()));
             return signal;
         },
         {0, 0, -25.567351440924806, -127.18753878272312, -246.0096653320881, -393.9610007300025,
          -462.115170711289, 446.5844534508961, 0.28779000592092957}});
    return cases;
}

TEST(DeviceReferenceVectors, EveryPublishedVectorWithin1e12Relative)
{
    for (const Case& c : referenceCases())
    {
        SCOPED_TRACE(c.name);
        const Values actual = c.compute();
        // Stops the test on a length mismatch, since the loop below indexes both lists by the
        // length of the first.
        ASSERT_EQ(actual.size(), c.expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i)
        {
            // The absolute limit replaces the exact check only for expected zeros in a case that
            // sets one. Other values stay relative, so 470 V must be met within 4.7e-10 V.
            if (c.expected[i] == 0.0 && c.zeroTolerance > 0.0)
                EXPECT_LE(std::abs(actual[i]), c.zeroTolerance) << "output " << i;
            else
                expectRelativelyNear(actual[i], c.expected[i], 1e-12, "output " + std::to_string(i));
        }
    }
}

} // namespace
} // namespace Pyravin
