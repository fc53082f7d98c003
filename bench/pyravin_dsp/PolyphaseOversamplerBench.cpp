// A 4x up/down round trip of the polyphase IIR half-band oversampler (stages of 8+8 and 4+4 all-pass
// sections) against juce::dsp::Oversampling<double> with its polyphase IIR half-band filters at 4x (maximum
// quality), in double precision, over the same block sizes, for one and two channels. Nothing is done at
// the oversampled rate, so the figures are the cost of the filters alone. The counter "sections" is the
// number of first-order all-pass sections one channel runs per round trip over both stages (ours: stage 0
// with 8 + 8 at a transition band of 0.01, stage 1 with 4 + 4, each up and down; JUCE's: its own designs
// for transition widths 0.05/0.06 and 0.10/0.12 at -90/-75 and -80/-65 dB).

#include "pyravin_dsp/oversampling/PolyphaseOversampler.h"

#include "OversamplerRoundTrip.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace
{
using Oversampler = Pyravin::PolyphaseOversampler<double, Pyravin::InstructionSet::SSE2>;

Pyravin::Array<Pyravin::PolyphaseIIRPrototype<double>> applicationPrototypes()
{
    Pyravin::Array<Pyravin::PolyphaseIIRPrototype<double>> prototypes;
    prototypes.insertLast({0.01, 0.0, 8});
    prototypes.insertLast({0.025, 0.0, 4});
    prototypes.insertLast({0.05, 0.0, 2});
    return prototypes;
}

void PyravinPolyphaseOversampler4x(benchmark::State& state)
{
    const int blockSize = static_cast<int>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    Oversampler oversampler(applicationPrototypes());
    oversampler.setOversamplingFactor(4);
    oversampler.prepare(blockSize);
    Pyravin::Bench::runCopyRoundTrips(state, oversampler, blockSize, channels);
    state.counters["sections"] = 2 * (8 + 8) + 2 * (4 + 4);
}

int juceSectionCount()
{
    using Design = juce::dsp::FilterDesign<double>;
    int count = 0;
    for (int n = 0; n < 2; ++n)
    {
        const double scale = n == 0 ? 0.5 : 1.0;
        for (const auto& structure :
             {Design::designIIRLowpassHalfBandPolyphaseAllpassMethod(0.10 * scale, -90.0 + 10.0 * n),
              Design::designIIRLowpassHalfBandPolyphaseAllpassMethod(0.12 * scale, -75.0 + 10.0 * n)})
            count += structure.directPath.size() + structure.delayedPath.size() - 1; // minus the pure delay
    }
    return count;
}

void JuceOversamplingPolyphaseIIR4x(benchmark::State& state)
{
    const int blockSize = static_cast<int>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    juce::dsp::Oversampling<double> oversampling(static_cast<size_t>(channels), 2,
                                                 juce::dsp::Oversampling<double>::filterHalfBandPolyphaseIIR,
                                                 true, false);
    oversampling.initProcessing(static_cast<size_t>(blockSize));
    std::vector<double> left = Pyravin::Bench::makeSignal(blockSize, 0.05),
                        right = Pyravin::Bench::makeSignal(blockSize, 0.07);
    std::vector<double> outL(static_cast<size_t>(blockSize)), outR(static_cast<size_t>(blockSize));
    const double* inputs[] = {left.data(), right.data()};
    double* outputs[] = {outL.data(), outR.data()};
    juce::dsp::AudioBlock<const double> input(inputs, static_cast<size_t>(channels),
                                              static_cast<size_t>(blockSize));
    juce::dsp::AudioBlock<double> output(outputs, static_cast<size_t>(channels),
                                         static_cast<size_t>(blockSize));
    for (auto _ : state)
    {
        auto oversampled = oversampling.processSamplesUp(input);
        benchmark::DoNotOptimize(oversampled.getChannelPointer(0));
        oversampling.processSamplesDown(output);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
    }
    state.SetItemsProcessed(state.iterations() * blockSize * channels);
    state.counters["sections"] = juceSectionCount();
}

void blockSizes(benchmark::internal::Benchmark* bench)
{
    for (int channels : {1, 2})
        for (int size : {32, 128, 512, 2048})
            bench->Args({size, channels});
}
} // namespace

BENCHMARK(PyravinPolyphaseOversampler4x)->Apply(blockSizes);
BENCHMARK(JuceOversamplingPolyphaseIIR4x)->Apply(blockSizes);
