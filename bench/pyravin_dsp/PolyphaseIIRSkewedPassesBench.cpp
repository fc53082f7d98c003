// The 4x round trip of two half-band stages (8 + 8 and 4 + 4 all-pass sections, as the amplifiers use)
// through the skewed passes in each instruction-set form the processor has, against the same stages run one
// after the other section by section over the block (the oversampler's scalar lanes), over the same blocks,
// for one and two channels. Nothing runs at the oversampled rate.

#include "pyravin_dsp/oversampling/PolyphaseIIRSkewedPasses.h"
#include "pyravin_dsp/oversampling/PolyphaseOversampler.h"

#include "OversamplerRoundTrip.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using namespace Pyravin;

Array<PolyphaseIIRPrototype<double>> twoStages()
{
    Array<PolyphaseIIRPrototype<double>> prototypes;
    prototypes.insertLast({0.01, 0.0, 8});
    prototypes.insertLast({0.025, 0.0, 4});
    return prototypes;
}

// Coefficients and memory of one half-band stage for one channel and direction. The arrays hold 8
// pairs, enough for the larger stage; the smaller one fills only the first 4 pairs of
// coefficients. view() hands out pointers into the object, so it must stay in place while the view
// is in use.
struct Stage
{
    alignas(16) double coefficients[16] = {};
    alignas(16) double inputs[16] = {};
    alignas(16) double outputs[16] = {};
    PolyphaseIIRSkewedStage view() { return {coefficients, inputs, outputs}; }
};

void SkewedRoundTrip4x(benchmark::State& state)
{
    const int blockSize = static_cast<int>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    const auto form = static_cast<PolyphaseIIRSkewedForm>(state.range(2));
    // SkipWithError does not leave the function, so the return is needed to keep an unsupported
    // form from running.
    if (!polyphaseIIRSkewedAvailable(form))
    {
        state.SkipWithError("form not available on this processor");
        return;
    }
    // Serves only as the source of the coefficients, whichever form is timed; it processes no
    // samples.
    PolyphaseOversampler<double, InstructionSet::SSE2> designs(twoStages());
    Stage lowerUp[2], upperUp[2], lowerDown[2], upperDown[2];
    PolyphaseIIRSkewedStage views[4][2];
    // Both channels are set up even for a mono run, so every view holds valid pointers.
    for (int ch = 0; ch < 2; ++ch)
    {
        // Up and down use the same coefficients but separate Stage objects, so their memories do
        // not mix. 16 values are 8 pairs; the second stage below copies 8 values for its 4 pairs.
        for (Stage* stage : {&lowerUp[ch], &lowerDown[ch]})
            std::copy_n(designs.getUpsampler(0).getCoefficientPairs(), 16, stage->coefficients);
        for (Stage* stage : {&upperUp[ch], &upperDown[ch]})
            std::copy_n(designs.getUpsampler(1).getCoefficientPairs(), 8, stage->coefficients);
        views[0][ch] = lowerUp[ch].view();
        views[1][ch] = upperUp[ch].view();
        views[2][ch] = lowerDown[ch].view();
        views[3][ch] = upperDown[ch].view();
    }
    const std::vector<double> left = Bench::makeSignal(blockSize, 0.05),
                              right = Bench::makeSignal(blockSize, 0.07);
    std::vector<double> upL(static_cast<size_t>(4 * blockSize)), upR(static_cast<size_t>(4 * blockSize));
    std::vector<double> outL(static_cast<size_t>(blockSize)), outR(static_cast<size_t>(blockSize));
    const double* ins[2] = {left.data(), right.data()};
    double* ups[2] = {upL.data(), upR.data()};
    // The down pass reads the very buffers the up pass has just filled, so the up pass must run
    // first. A block of 64 becomes 256 samples in between.
    const double* upIns[2] = {upL.data(), upR.data()};
    double* outs[2] = {outL.data(), outR.data()};
    for (auto _ : state)
    {
        runPolyphaseIIRSkewedUp(8, 4, views[0], views[1], ins, ups, channels, blockSize, form);
        runPolyphaseIIRSkewedDown(8, 4, views[2], views[3], upIns, outs, channels, blockSize, form);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
    }
    // Counts samples at the base rate, not the oversampled ones: 64 samples on two channels are
    // 128 items per iteration.
    state.SetItemsProcessed(state.iterations() * blockSize * channels);
}

void SectionBySectionRoundTrip4x(benchmark::State& state)
{
    const int blockSize = static_cast<int>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    PolyphaseOversampler<double, InstructionSet::Scalar> oversampler(twoStages());
    oversampler.prepare(blockSize);
    // This loop feeds the same sines as the skewed benchmark, but its callback copies the
    // oversampled signal between two pointers, where the skewed passes share one buffer per
    // channel.
    Bench::runCopyRoundTrips(state, oversampler, blockSize, channels);
}

// Registers 2 x 3 x 3 = 18 runs. The order of the values must match state.range(0) to
// state.range(2) in SkewedRoundTrip4x.
void formsAndBlocks(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"block", "channels", "form"});
    for (int channels : {1, 2})
        for (int size : {32, 64, 256})
            for (auto form :
                 {PolyphaseIIRSkewedForm::sse2, PolyphaseIIRSkewedForm::avx2, PolyphaseIIRSkewedForm::avx512})
                bench->Args({size, channels, static_cast<int>(form)});
}

// Keep these sizes and channel counts equal to those in formsAndBlocks, so that each skewed run
// has a reference.
void blocks(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"block", "channels"});
    for (int channels : {1, 2})
        for (int size : {32, 64, 256})
            bench->Args({size, channels});
}
} // namespace

BENCHMARK(SkewedRoundTrip4x)->Apply(formsAndBlocks);
BENCHMARK(SectionBySectionRoundTrip4x)->Apply(blocks);
