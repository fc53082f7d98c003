// Nanoseconds per sample of each Vudave Duzeder preamp solver and of the Didurariv lead channel's solver on
// a playing phrase at 192 kHz (48 kHz four times oversampled), beside the JCM800's four-lane preamp solver
// as the reference, with the Newton passes per sample each took. A sample at 192 kHz lasts 5208 ns.

#include "models/generation4/didurariv/DidurarivOvizudAvurazoroLeadGeminiCore.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTriodeModels.h"
#include "models/generation4/gemini/GeminiLaneCascade.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2Data.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2GeminiCore.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2TriodeModels.h"
#include "models/generation4/vudave/VudaveDuzederPreampData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>
#include <xmmintrin.h>

namespace
{

using namespace Pyravin;
namespace Data = VudaveDuzederPreampData;
namespace Models = VudaveDuzederTriodeModels;
constexpr float rate = 192000.0f;

/** One second of a played phrase: plucked notes of a few harmonics every 250 ms, up to 0.5 V. */
const std::vector<double>& phrase()
{
    static const std::vector<double> samples = []
    {
        std::vector<double> x(static_cast<size_t>(rate));
        const double notes[4] = {110.0, 146.8, 196.0, 164.8};
        for (size_t n = 0; n < x.size(); ++n)
        {
            const double t = static_cast<double>(n) / rate;
            const int note = static_cast<int>(t / 0.25);
            const double since = t - 0.25 * note;
            double value = 0.0;
            for (int k = 1; k <= 4; ++k)
                value += std::sin(2.0 * M_PI * notes[note] * k * t) / k;
            x[n] = 0.5 * std::exp(-since / 0.15) * value;
        }
        return x;
    }();
    return samples;
}

/** The iteration counts of a core that keeps them in a member rather than behind the counter interface. */
template <typename Core>
struct CoreCounter : NewtonIterationCounter
{
    const Core& core;
    explicit CoreCounter(const Core& c) : core(c) {}
    NewtonIterationCounts getNewtonIterationCounts() const noexcept override { return core.iterationCounts; }
};

template <typename Play>
void runPhrase(benchmark::State& state, Play&& play, const NewtonIterationCounter& counter)
{
    // Subnormal results flushed to zero, as on the application's audio thread.
    _mm_setcsr(_mm_getcsr() | 0x8040);
    const std::vector<double>& x = phrase();
    double sink = 0.0;
    for (auto _ : state)
        for (const double sample : x)
            sink += play(sample);
    benchmark::DoNotOptimize(sink);
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations() * x.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["passes_per_sample"] = counter.getNewtonIterationCounts().getIterationsPerSample();
}

void VudaveDuzederCh1(benchmark::State& state)
{
    Data::Ch1Core core(Models::hdModel, Models::hdModel, Models::hdModel, rate);
    Data::configure(core);
    runPhrase(
        state, [&](double x) { return core.process(x); }, core);
}

void VudaveDuzederCh2(benchmark::State& state)
{
    auto core = std::make_unique<Data::Ch2Core>(Models::vectorizedTriodeModelDualCh2A,
                                                Models::vectorizedTriodeModelDualCh2B, rate);
    Data::configure(*core);
    runPhrase(
        state,
        [&](double x)
        {
            core->process(x);
            return cascadeLanes(*core, Data::ch2LastLane);
        },
        *core);
}

void VudaveDuzederCh3(benchmark::State& state)
{
    auto core = std::make_unique<Data::Ch3Core>(Models::vectorizedTriodeModelDualCh3A,
                                                Models::vectorizedTriodeModelDualCh3B, rate);
    Data::configure(*core);
    runPhrase(
        state,
        [&](double x)
        {
            core->process(x);
            return cascadeLanes(*core, Data::ch3LastLane);
        },
        *core);
}

/** The reference: the JCM800's four-lane solver, four stages in cascade, as its model runs it. */
void MarshallJCM800Reference(benchmark::State& state)
{
    using Core = MarshallJCM800HotModV2GeminiCore<double, InstructionSet::SSE2Pair>;
    namespace Jcm = MarshallJCM800HotModV2TriodeModels;
    auto core = std::make_unique<Core>(Jcm::vectorizedTriodeModelDualLeadA,
                                       Jcm::vectorizedTriodeModelDualLeadB, rate);
    for (int stage = 0; stage < Core::numStages; ++stage)
        core->setComponents(stage, Jcm::dualStageComponents[stage]);
    for (int stage = 0; stage < Core::numStages; ++stage)
        core->setIdleState(stage, MarshallJCM800HotModV2Data::idlePoints[stage], true);
    core->outputNodeIndex[3] = Core::vk2Node;
    const CoreCounter<Core> counter(*core);
    runPhrase(
        state,
        [&](double x)
        {
            core->process(x);
            for (int k = 0; k < 3; ++k)
                core->laneInputs.set(k + 1, static_cast<double>(static_cast<float>(
                                                core->lastSolution[core->outputNodeIndex[k]].get(k))));
            return core->lastSolution[core->outputNodeIndex[3]].get(3);
        },
        counter);
}

/**
    The Didurariv lead channel's solver, its four stages in cascade as the amplifier runs them (each lane's
    result, rounded to single precision, is the next lane's input a sample later), fed the phrase at ten
    times its level, about the level the amplifier's input filter hands it with the guitar's volume up.
*/
void DidurarivLead(benchmark::State& state)
{
    using Core = DidurarivOvizudAvurazoroLeadGeminiCore;
    namespace Didurariv = DidurarivOvizudAvurazoroData;
    auto core =
        std::make_unique<Core>(DidurarivOvizudAvurazoroTriodeModels::vectorizedTriodeModelDualLeadA,
                               DidurarivOvizudAvurazoroTriodeModels::vectorizedTriodeModelDualLeadB, rate);
    const Didurariv::LeadStageComponents* stages[4] = {&Didurariv::lead1, &Didurariv::lead2,
                                                       &Didurariv::lead3, &Didurariv::lead4};
    for (int lane = 0; lane < Core::numLanes; ++lane)
    {
        core->setComponents(lane, *stages[lane]);
        core->setIdleState(lane, Didurariv::leadIdle[lane], true);
    }
    const CoreCounter<Core> counter(*core);
    runPhrase(
        state,
        [&](double x)
        {
            core->process(10.0 * x);
            for (int lane = 0; lane < 3; ++lane)
                core->inputs.set(lane + 1, static_cast<double>(static_cast<float>(
                                               core->outputs[core->outputNodeIndex[lane]].get(lane))));
            return core->outputs[core->outputNodeIndex[3]].get(3);
        },
        counter);
}

BENCHMARK(MarshallJCM800Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(DidurarivLead)->Unit(benchmark::kMillisecond);
BENCHMARK(VudaveDuzederCh1)->Unit(benchmark::kMillisecond);
BENCHMARK(VudaveDuzederCh2)->Unit(benchmark::kMillisecond);
BENCHMARK(VudaveDuzederCh3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
