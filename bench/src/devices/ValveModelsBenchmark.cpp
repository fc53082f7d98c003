// Nanoseconds per evaluation of each triode current model, scalar against the
// four-lane forms (which evaluate four triodes per call), and per sample of the
// diode-clipping stage. Every model is called through its abstract interface, as
// the circuit solvers call it.

#include "devices/diodes/ShockleyAntiparallelDiodesCurrentModel.h"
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

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{

using namespace Pyravin;
using Packed = PackedType<double, InstructionSet::SSE2Pair>;

// Number of operating points behind each model benchmark. It must stay a multiple of four, because
// the packing loop in Operands reads up to index i + 3. The scalar runs make 1024 calls per
// iteration and the four-lane runs 256, and both cover 1024 triodes, so reportPerTriode can use
// this one count for either form.
constexpr int numTriodes = 1024;

// Holds the same voltages in two layouts: packed element k carries the scalar elements 4k to 4k +
// 3. Scalar and four-lane benchmarks therefore evaluate identical operating points, and their
// times can be compared directly.
struct Operands
{
    std::vector<double> vg, vk, vp;
    std::vector<Packed> packedVg, packedVk, packedVp;

    // Conducting preamp triodes: the grid from 1.5 V below to 0.5 V above the cathode.
    Operands()
    {
        // The fixed seed gives the same operands on each run with a given standard library, so
        // timings are not disturbed by a different mix of voltages.
        std::mt19937 random(3);
        std::uniform_real_distribution<double> gridToCathode(-1.5, 0.5), cathode(1.2, 1.8),
            plate(120.0, 280.0);
        for (int i = 0; i < numTriodes; ++i)
        {
            // The cathode is drawn first because the grid is placed relative to it: a cathode of
            // 1.5 V and a draw of -1.0 give a grid of 0.5 V. Reordering these draws would change
            // the whole operand set.
            vk.push_back(cathode(random));
            vg.push_back(vk.back() + gridToCathode(random));
            vp.push_back(plate(random));
        }
        for (int i = 0; i < numTriodes; i += 4)
        {
            packedVg.emplace_back(vg[i], vg[i + 1], vg[i + 2], vg[i + 3]);
            packedVk.emplace_back(vk[i], vk[i + 1], vk[i + 2], vk[i + 3]);
            packedVp.emplace_back(vp[i], vp[i + 1], vp[i + 2], vp[i + 3]);
        }
    }
};

// Built on the first call and shared from then on. runScalar and runPacked call it before the
// timed loop starts, so generating the voltages is not measured.
const Operands& operands()
{
    static const Operands instance;
    return instance;
}

void reportPerTriode(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * numTriodes);
    // kIsRate divides the evaluation count by the elapsed time and kInvert takes the reciprocal,
    // which leaves seconds per evaluation. For example, 1000 iterations in 10.24 ms are 1,024,000
    // evaluations, giving 1e-8, which the console prints with an SI suffix as 10n.
    state.counters["ns_per_eval"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * numTriodes,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Evaluates the model at every operand; Value is double for the scalar models and Packed for the
// four-lane ones.
template <typename Value, typename Model>
void runModel(benchmark::State& state, const Model& model, const std::vector<Value>& vg,
              const std::vector<Value>& vk, const std::vector<Value>& vp)
{
    const auto count = vg.size();
    for (auto _ : state)
    {
        // The outputs are consumed as a solver's Jacobian would consume them.
        Value sums[4] = {};
        for (std::size_t i = 0; i < count; ++i)
        {
            // Left uninitialised, so the model call has to write all four before they are added to
            // the sums.
            Value current, byVg, byVk, byVp;
            // Chosen at compile time: a model type on which the plate call compiles is timed
            // through it, and any other type must offer the grid call with the same argument list.
            // A type with both would be timed as a plate model.
            if constexpr (requires {
                              model.calculatePlateCurrentAndDerivatives(vg[i], vk[i], vp[i], current, byVg,
                                                                        byVk, byVp);
                          })
                model.calculatePlateCurrentAndDerivatives(vg[i], vk[i], vp[i], current, byVg, byVk, byVp);
            else
                model.calculateGridCurrentAndDerivatives(vg[i], vk[i], vp[i], current, byVg, byVk, byVp);
            sums[0] += current;
            sums[1] += byVg;
            sums[2] += byVk;
            sums[3] += byVp;
        }
        // Marks the totals as used, so the compiler cannot discard the additions and the work that
        // only feeds them.
        benchmark::DoNotOptimize(sums);
    }
    reportPerTriode(state);
}

template <typename Model>
void runScalar(benchmark::State& state, const Model& model)
{
    const Operands& o = operands();
    runModel(state, model, o.vg, o.vk, o.vp);
}

template <typename Model>
void runPacked(benchmark::State& state, const Model& model)
{
    const Operands& o = operands();
    runModel(state, model, o.packedVg, o.packedVk, o.packedVp);
}

// Shared by the scalar and the four-lane benchmark of this model, so a change here keeps the two
// comparable.
const PyravinTriodePlateCurrentModelParameters frameworkPlate{89.5544,    4.171717e-8, 4.2,
                                                              1.09433e-6, 50.5,        0.16};
// Used by BM_FrameworkPlateLinearScalar directly and by BM_FrameworkPlateV2FourLane through its
// named fields, which makes those two the pair to compare.
const PyravinTriodePlateCurrentModelParameters frameworkPlateLinear{79.334984,    2.202666576e-7, 0.42,
                                                                    1.6743249e-6, 14.645,         0.0};
const QuadraticToLinearTriodeGridCurrentModelParameters quadraticGrid{2.152147111422227e-4, 0, 0, 5};

void BM_KorenPlateScalar(benchmark::State& state)
{
    // Holding the model by its base class makes runScalar deduce the interface as Model, so the
    // timed calls go through TriodePlateCurrentModel rather than the concrete class.
    const std::unique_ptr<TriodePlateCurrentModel> model = std::make_unique<KorenTriodePlateCurrentModel>(
        KorenTriodePlateCurrentModelParameters{94.08, 1.4, 1770, 630, 216, 0.424});
    runScalar(state, *model);
}

void BM_CohenPlateScalar(benchmark::State& state)
{
    const std::unique_ptr<TriodePlateCurrentModel> model = std::make_unique<CohenTriodePlateCurrentModel>(
        CohenTriodePlateCurrentModelParameters{100, 1.277, 1335, 578.2, 50, 0.378, 18.8});
    runScalar(state, *model);
}

void BM_FrameworkPlateScalar(benchmark::State& state)
{
    const std::unique_ptr<TriodePlateCurrentModel> model =
        std::make_unique<PyravinTriodePlateCurrentModel>(frameworkPlate);
    runScalar(state, *model);
}

void BM_FrameworkPlateFourLane(benchmark::State& state)
{
    // One parameter set per lane. All four are equal here, so the lanes differ only in their
    // voltages and match the scalar run on frameworkPlate.
    const PyravinTriodePlateCurrentModelParameters lanes[4] = {frameworkPlate, frameworkPlate, frameworkPlate,
                                                               frameworkPlate};
    const std::unique_ptr<VectorizedTriodePlateCurrentModel<double, InstructionSet::SSE2Pair>> model =
        std::make_unique<VectorizedPyravinTriodePlateCurrentModel<double, InstructionSet::SSE2Pair>>(lanes);
    runPacked(state, *model);
}

void BM_FrameworkPlateLinearScalar(benchmark::State& state)
{
    const std::unique_ptr<TriodePlateCurrentModel> model =
        std::make_unique<PyravinTriodePlateCurrentModel>(frameworkPlateLinear);
    runScalar(state, *model);
}

void BM_FrameworkPlateV2FourLane(benchmark::State& state)
{
    const auto& p = frameworkPlateLinear;
    // The V2 parameters are a separate type, filled from five fields of the scalar set by name so
    // that the values cannot drift apart.
    const PyravinTriodePlateCurrentModelV2Parameters lane{p.mu, p.perveanceSlope, p.plateKnee, p.perveance,
                                                          p.offset};
    const PyravinTriodePlateCurrentModelV2Parameters lanes[4] = {lane, lane, lane, lane};
    const std::unique_ptr<VectorizedTriodePlateCurrentModel<double, InstructionSet::SSE2Pair>> model =
        std::make_unique<VectorizedPyravinTriodePlateCurrentModelV2<double, InstructionSet::SSE2Pair>>(lanes);
    runPacked(state, *model);
}

void BM_CohenGridScalar(benchmark::State& state)
{
    // Seen through TriodeGridCurrentModel, the model reaches the grid branch of runModel as long
    // as that interface offers no plate call.
    const std::unique_ptr<TriodeGridCurrentModel> model = std::make_unique<CohenTriodeGridCurrentModel>(
        CohenTriodeGridCurrentModelParameters{17.32, 21238.8, 163757, 1.444, -0.2227});
    runScalar(state, *model);
}

void BM_ZoelzerGridScalar(benchmark::State& state)
{
    const std::unique_ptr<TriodeGridCurrentModel> model = std::make_unique<ZoelzerTriodeGridCurrentModel>(
        ZoelzerTriodeGridCurrentModelParameters{1.156, 3.263e-4, 11.99, 0});
    runScalar(state, *model);
}

void BM_QuadraticToLinearGridScalar(benchmark::State& state)
{
    const std::unique_ptr<TriodeGridCurrentModel> model =
        std::make_unique<QuadraticToLinearTriodeGridCurrentModel>(quadraticGrid);
    runScalar(state, *model);
}

void BM_QuadraticToLinearGridFourLane(benchmark::State& state)
{
    const QuadraticToLinearTriodeGridCurrentModelParameters lanes[4] = {quadraticGrid, quadraticGrid,
                                                                        quadraticGrid, quadraticGrid};
    const std::unique_ptr<VectorizedTriodeGridCurrentModel<double, InstructionSet::SSE2Pair>> model =
        std::make_unique<VectorizedQuadraticToLinearTriodeGridCurrentModel<double, InstructionSet::SSE2Pair>>(
            lanes);
    runPacked(state, *model);
}

void BM_DiodeClippingStage(benchmark::State& state)
{
    const ShockleyAntiparallelDiodesCurrentModel diodes({2.228224e-8, 17.691988579516337, 1.92e-7});
    ShockleyAntiparallelDiodesCurrentModel& model =
        const_cast<ShockleyAntiparallelDiodesCurrentModel&>(diodes);
    // The last argument equals the sample rate in the sine below; change the two together, or the
    // tone is no longer 220 Hz for the stage.
    DiodeClippingOpAmpStage stage(model, 51000, 4700, 4.7e-8, 5.1e-11, 176400);
    // About 23 ms of signal, or 5.1 periods of 220 Hz. The end does not meet the start, so each
    // new pass steps the input from about 0.31 back to 0 on the same stage object.
    constexpr int numSamples = 4096;
    std::vector<double> input(numSamples);
    for (int n = 0; n < numSamples; ++n)
        input[n] = 0.5 * std::sin(2.0 * M_PI * 220.0 * n / 176400.0); // a loud guitar note, clipping
    for (auto _ : state)
        for (const double x : input)
            benchmark::DoNotOptimize(stage.process(x));
    state.SetItemsProcessed(state.iterations() * numSamples);
    // The same inverted rate as in reportPerTriode, here giving seconds per sample.
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * numSamples,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The EL34 push-pull pair over blocks of 256 samples (64 at 48 kHz, 4x oversampled): the block form against
// the pair one sample at a time, on a drive sweeping the whole curve.
PushPullPentodeCoupledStages& el34Pair()
{
    static const PentodeStageComponents stage{470, 465, 2200, 2200, 2500, 1, 1e50, 1e50, 0};
    static const PushPullPentodeCoupledStagesComponents components{stage, stage};
    // Runs once, on the first call, and fills both plate voltage tables before anyone can use the
    // pair. The section is static because the returned reference belongs to a pair obtained from
    // it.
    static const std::unique_ptr<ParametricPushPullPentodeCoupledStages> section = []
    {
        auto built = std::make_unique<ParametricPushPullPentodeCoupledStages>(
            components, PentodeType::EL34, -36.0, -1.06, 192000, false, true);
        // Generated from the same components the section is built with; the push and the pull
        // stage each get their own table.
        const auto tables = PentodeCurveGenerator::generatePushPull(PentodeType::EL34, components);
        PushPullPentodeCoupledStages& pair = *built->getPushPullPentodeCoupledStages(PentodeType::EL34);
        pair.getPushStage().initPlateVoltageInterpolator(
            tables.push.x.data(), tables.push.outputVoltage.data(), static_cast<int>(tables.push.x.size()));
        pair.getPullStage().initPlateVoltageInterpolator(
            tables.pull.x.data(), tables.pull.outputVoltage.data(), static_cast<int>(tables.pull.x.size()));
        return built;
    }();
    return *section->getPushPullPentodeCoupledStages(PentodeType::EL34);
}

void BM_PushPullPair(benchmark::State& state)
{
    // The first call builds the section and its tables, so it has to stay ahead of the timed loop.
    // Both arguments run on this one pair, and any state it keeps carries over between them.
    PushPullPentodeCoupledStages& pair = el34Pair();
    constexpr int n = 256;
    std::vector<double> x(n), y(n);
    // About two periods of a 60 V sine. Around the -36 V bias this takes the push input from -96
    // to 24 V and the pull input, scaled by -1.06, from -99.6 to 27.6 V.
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = 60.0 * std::sin(0.05 * i);
    const bool block = state.range(0) != 0;
    for (auto _ : state)
    {
        // The block form gets the raw drive along with the bias and the pull factor, while the
        // other branch applies them per sample: a drive of 10 becomes -26 for push and -46.6 for
        // pull. The constants must agree in both branches, or the two runs measure different
        // signals.
        if (block)
            pair.process(x.data(), y.data(), n, -36.0, -1.06);
        else
            for (int i = 0; i < n; ++i)
                y[static_cast<size_t>(i)] = pair.process(-36.0 + x[static_cast<size_t>(i)],
                                                         -36.0 + x[static_cast<size_t>(i)] * -1.06);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
// Registers two runs, /0 for one sample at a time and /1 for the block form.
BENCHMARK(BM_PushPullPair)->Arg(0)->Arg(1);

} // namespace

BENCHMARK(BM_KorenPlateScalar);
BENCHMARK(BM_CohenPlateScalar);
BENCHMARK(BM_FrameworkPlateScalar);
BENCHMARK(BM_FrameworkPlateFourLane);
BENCHMARK(BM_FrameworkPlateLinearScalar);
BENCHMARK(BM_FrameworkPlateV2FourLane);
BENCHMARK(BM_CohenGridScalar);
BENCHMARK(BM_ZoelzerGridScalar);
BENCHMARK(BM_QuadraticToLinearGridScalar);
BENCHMARK(BM_QuadraticToLinearGridFourLane);
BENCHMARK(BM_DiodeClippingStage);
