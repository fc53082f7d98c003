// Time to build an amplifier model at 192 kHz (a model is built on every model switch and
// twice per stereo slot), beside the work the output-valve curves took before their tables
// were compiled in and their interpolators shared: the sweep of the six curves on first use
// and the six cubic interpolators each instance built from them.

#include "devices/stages/ParametricPushPullPentodeCoupledStages.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoro.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2Curves.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

using namespace Pyravin;

constexpr float rate = 192000.0f;

void JCM800Construction(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto model = std::make_unique<MarshallJCM800HotModV2>("JCM800", rate);
        benchmark::DoNotOptimize(model.get());
    }
}
BENCHMARK(JCM800Construction)->Unit(benchmark::kMillisecond);

void DidurarivConstruction(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto model = std::make_unique<DidurarivOvizudAvurazoro>("Didurariv", rate);
        benchmark::DoNotOptimize(model.get());
    }
}
BENCHMARK(DidurarivConstruction)->Unit(benchmark::kMillisecond);

// Reference: the JCM800's output stage with its six interpolators built per instance from the tables.
void JCM800OutputStageWithOwnInterpolators(benchmark::State& state)
{
    using namespace MarshallJCM800HotModV2Data;
    const auto& curves = MarshallJCM800HotModV2Curves::get();
    for (auto _ : state)
    {
        ParametricPushPullPentodeCoupledStages stage(pushPullComponents, PentodeType::EL34, outputStageBias,
                                                     outputStageImbalance, rate, false, false);
        PushPullPentodeCoupledStages* pair = stage.getPushPullPentodeCoupledStages(PentodeType::EL34);
        BaseUnbypassedCathodePentodeStage* sides[2] = {&pair->getPushStage(), &pair->getPullStage()};
        for (int side = 0; side < 2; ++side)
        {
            const auto& grid = curves[side == 0 ? gridCurrentPush : gridCurrentPull];
            const auto& screen = curves[side == 0 ? screenCurrentPush : screenCurrentPull];
            const auto& plate = curves[side == 0 ? plateVoltagePush : plateVoltagePull];
            sides[side]->initGridCurrentInterpolator(grid.x.data(), grid.y.data(),
                                                     static_cast<int>(grid.x.size()));
            sides[side]->initScreenCurrentInterpolator(screen.x.data(), screen.y.data(),
                                                       static_cast<int>(screen.x.size()));
            sides[side]->initPlateVoltageInterpolator(plate.x.data(), plate.y.data(),
                                                      static_cast<int>(plate.x.size()));
        }
        benchmark::DoNotOptimize(sides[0]->getPlateVoltageCurve());
    }
}
BENCHMARK(JCM800OutputStageWithOwnInterpolators)->Unit(benchmark::kMillisecond);

// Reference: the sweep of the six EL34 curves, which ran once per process on first use.
void JCM800CurveSweep(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto tables = MarshallJCM800HotModV2Curves::generate();
        MarshallJCM800HotModV2Curves::applyAnchors(tables);
        benchmark::DoNotOptimize(tables.curves[0].y.data());
    }
}
BENCHMARK(JCM800CurveSweep)->Unit(benchmark::kMillisecond);

} // namespace
