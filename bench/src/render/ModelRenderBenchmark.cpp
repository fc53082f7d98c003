// Real-time factor of every model the render tool knows, run as the chain runs it at a 48 kHz host rate:
// mono (mono in, stereo out for the effects), blocks of 64 samples, an oversampled model at 192 kHz inside
// the 4x half-band oversampler. The counter "realtime" is seconds of audio per second of processing.
// References in the same run: a plain copy of the block, and the oversampler's round trip with nothing inside
// (the floor every oversampled model pays). The input is the plucked-string test phrase, looped.

#include "render/ModelRenderer.h"
#include "render/PluckedStringGenerator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using namespace Pyravin;
using namespace Pyravin::Render;

constexpr double hostRate = 48000.0;
constexpr int blockSize = 64;

const std::vector<double>& getPhrase()
{
    static const std::vector<double> phrase = []
    {
        const auto samples =
            PluckedStringGenerator::render(PluckedStringGenerator::getTestPhrase(), 2.0, hostRate, 0.5);
        std::vector<double> looped(samples.begin(), samples.end());
        looped.resize(looped.size() / blockSize * blockSize);
        return looped;
    }();
    return phrase;
}

void setRealtimeCounter(benchmark::State& state)
{
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * blockSize / hostRate, benchmark::Counter::kIsRate);
}

template <typename Process>
void runBlocks(benchmark::State& state, Process&& process)
{
    const std::vector<double>& phrase = getPhrase();
    std::vector<double> out(blockSize);
    size_t position = 0;
    for (auto _ : state)
    {
        process(phrase.data() + position, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        position = (position + blockSize) % phrase.size();
    }
    setRealtimeCounter(state);
}

void PlainCopy(benchmark::State& state)
{
    runBlocks(state, [](const double* in, double* out) { std::copy_n(in, blockSize, out); });
}
BENCHMARK(PlainCopy);

void OversamplerRoundTrip4x(benchmark::State& state)
{
    ModelRenderer::OversamplerWrapper::Oversampler oversampler(ModelRenderer::getOversamplingPrototypes());
    oversampler.setOversamplingFactor(4);
    oversampler.prepare(blockSize);
    runBlocks(state,
              [&oversampler](const double* in, double* out)
              {
                  oversampler.processMono(in, out, blockSize,
                                          [](const double* a, double* b, int m) { std::copy_n(a, m, b); });
              });
}
BENCHMARK(OversamplerRoundTrip4x);

void Model(benchmark::State& state, const ModelRegistry::Entry* model)
{
    ModelRenderer renderer(*model, hostRate, blockSize);
    renderer.resetMemory();
    runBlocks(state, [&renderer](const double* in, double* out) { renderer.process(in, out, blockSize); });
    state.SetLabel(std::to_string(renderer.getOversamplingFactor()) + "x");
}

// One benchmark per registered model, named after it.
const bool modelsRegistered = []
{
    for (const auto& entry : ModelRegistry::getBuiltIn().getEntries())
        benchmark::RegisterBenchmark(("Model/" + entry.name).c_str(), Model, &entry);
    return true;
}();
} // namespace
