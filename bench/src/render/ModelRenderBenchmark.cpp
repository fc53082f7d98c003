// Real-time factor of every model the render tool knows, run as the chain runs it at a 48 kHz host rate:
// mono (mono in, stereo out for the effects), blocks of 64 samples, an oversampled model at 192 kHz inside
// the 4x half-band oversampler. The counter "realtime" is seconds of audio per second of processing.
// References in the same run: a plain copy of the block, and the oversampler's round trip with nothing inside
// (the floor every oversampled model pays). Each model runs on three looped inputs: the plucked-string test
// phrase (the playing figure to quote), silence, and a loud open E-major chord (full scale, every string
// struck at once). A model solved by Newton iteration also reports "newton/sample", its mean iterations per
// solved sample over the timed run. Model/DidurarivOvizudAvurazoro-PowerAmp times that amplifier's power amp
// alone (its circuit mode "power amp"): the stage every rig of it runs behind the preamp solver.
//
// Tuner/phrase is the chain's tuner alone (it runs in every rig, on or off): its detection over the latest
// 4096 samples every 1024, fed the phrase in blocks of 64.
//
// Chain/<rig> runs the whole application as the render tool's --chain does (the factory preset, then the rigs
// of ChainRenderer::getSpeedRigs: the amplifier's built-in boost, the three pedals, everything on under the
// Mono/Stereo routing) with the generated cabinets on the DI phrase, 48 kHz, block 64. Each iteration plays
// the whole phrase; "realtime" is its real-time factor and "roundTrip" that of the 4x oversampler's round
// trip over the same phrase, timed right after it on the same thread: the same-run reference to compare
// across runs.

#include "engine/application/KavaroAudioApplication.h"
#include "models/generation4/gemini/NewtonIterationCounter.h"
#include "models/tuner/GuitarTuner.h"
#include "pyravin_audio/processors/AudioProcessor.h"
#include "render/ChainRenderer.h"
#include "render/ModelRenderer.h"
#include "render/PluckedStringGenerator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace Pyravin;
using namespace Pyravin::Render;

constexpr double hostRate = 48000.0;
constexpr int blockSize = 64;

std::vector<double> loopOf(const std::vector<float>& samples)
{
    std::vector<double> looped(samples.begin(), samples.end());
    looped.resize(looped.size() / blockSize * blockSize);
    return looped;
}

const std::vector<double>& getPhrase()
{
    static const std::vector<double> phrase =
        loopOf(PluckedStringGenerator::render(PluckedStringGenerator::getTestPhrase(), 2.0, hostRate, 0.5));
    return phrase;
}

const std::vector<double>& getSilence()
{
    static const std::vector<double> silence(static_cast<size_t>(hostRate) / blockSize * blockSize, 0.0);
    return silence;
}

const std::vector<double>& getLoudChord()
{
    static const std::vector<double> chord = []
    {
        std::vector<PluckedStringGenerator::Note> notes;
        for (const double frequency : {82.407, 123.471, 164.814, 207.652, 246.942, 329.628})
            notes.push_back({0.0, frequency, 1.0, 3.0});
        return loopOf(PluckedStringGenerator::render(notes, 1.0, hostRate, 1.0));
    }();
    return chord;
}

void setRealtimeCounter(benchmark::State& state)
{
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * blockSize / hostRate, benchmark::Counter::kIsRate);
}

template <typename Process>
void runBlocks(benchmark::State& state, Process&& process, const std::vector<double>& phrase = getPhrase())
{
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

void Tuner(benchmark::State& state)
{
    GuitarTuner tuner(String("Guitar Tuner"), static_cast<float>(hostRate));
    runBlocks(state, [&tuner](const double* in, double* out) { tuner.processMono(in, out, blockSize); });
}
BENCHMARK(Tuner)->Name("Tuner/phrase");

// A parameter set before the run, for models whose circuits differ between settings (none when name is
// empty).
struct Setting
{
    std::string name;
    float value = 0.0f;
};

void ModelWith(benchmark::State& state, const ModelRegistry::Entry* model,
               const std::vector<double>& (*input)(), const Setting& setting)
{
    ModelRenderer renderer(*model, hostRate, blockSize);
    std::string error;
    if (!setting.name.empty() && !renderer.setParameter(setting.name, setting.value, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    renderer.resetMemory();
    const auto* counter = dynamic_cast<const NewtonIterationCounter*>(&renderer.getProcessor());
    const NewtonIterationCounts before =
        counter ? counter->getNewtonIterationCounts() : NewtonIterationCounts();
    runBlocks(
        state, [&renderer](const double* in, double* out) { renderer.process(in, out, blockSize); }, input());
    if (counter != nullptr)
    {
        const NewtonIterationCounts after = counter->getNewtonIterationCounts();
        state.counters["newton/sample"] =
            NewtonIterationCounts{after.samples - before.samples, after.iterations - before.iterations}
                .getIterationsPerSample();
    }
    state.SetLabel(std::to_string(renderer.getOversamplingFactor()) + "x");
}

void Model(benchmark::State& state, const ModelRegistry::Entry* model, const std::vector<double>& (*input)())
{
    ModelWith(state, model, input, Setting());
}

/** Seconds of CPU time the calling thread has used. */
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

/** The oversampler's round trip over the phrase, as a real-time factor (best of a few passes). */
double roundTripRealtime(const std::vector<float>& phrase)
{
    ModelRenderer::OversamplerWrapper::Oversampler oversampler(ModelRenderer::getOversamplingPrototypes());
    oversampler.setOversamplingFactor(4);
    oversampler.prepare(blockSize);
    std::vector<double> in(blockSize), out(blockSize);
    double best = 0.0;
    for (int pass = 0; pass < 5; ++pass)
    {
        const double began = threadSeconds();
        for (size_t start = 0; start + blockSize <= phrase.size(); start += blockSize)
        {
            std::copy_n(phrase.data() + start, blockSize, in.data());
            oversampler.processMono(in.data(), out.data(), blockSize,
                                    [](const double* a, double* b, int m) { std::copy_n(a, m, b); });
            benchmark::DoNotOptimize(out.data());
        }
        const double seconds = threadSeconds() - began;
        best = std::max(best, static_cast<double>(phrase.size()) / hostRate / seconds);
    }
    return best;
}

void Chain(benchmark::State& state, const ChainRenderer::Rig& rig)
{
    static const std::vector<float> phrase = PluckedStringGenerator::renderDIPhrase(hostRate);
    ChainRenderer renderer(hostRate, blockSize, PYRAVIN_BENCH_CABINET_FOLDER);
    std::string error;
    if (!renderer.applyRig(rig, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    // A short silent render prepares the chain and loads the cabinets; the timed passes start from there.
    renderer.render(std::vector<float>(static_cast<size_t>(blockSize) * 8, 0.0f), {});
    for (int cabinet = 0; cabinet < 2; ++cabinet)
        if (renderer.getApplication().getChainProcessor().getLoadedCabinetIndex(cabinet) < 0)
        {
            state.SkipWithError(
                "a cabinet of the factory preset is not loaded: build the target cabinet-archives");
            return;
        }

    std::vector<float> left(blockSize), right(blockSize);
    double seconds = 0.0;
    for (auto _ : state)
    {
        const double began = threadSeconds();
        for (size_t start = 0; start + blockSize <= phrase.size(); start += blockSize)
        {
            std::copy_n(phrase.data() + start, blockSize, left.data());
            std::copy_n(phrase.data() + start, blockSize, right.data());
            renderer.processBlock(left.data(), right.data(), blockSize);
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
        seconds += threadSeconds() - began;
    }
    const double audioSeconds =
        static_cast<double>(state.iterations()) * static_cast<double>(phrase.size()) / hostRate;
    state.counters["realtime"] = audioSeconds / seconds;
    state.counters["roundTrip"] = roundTripRealtime(phrase);
}

// Three benchmarks per registered model, named after it and the input.
const bool modelsRegistered = []
{
    const std::pair<const char*, const std::vector<double>& (*)()> inputs[] = {
        {"/phrase", getPhrase}, {"/silence", getSilence}, {"/loudChord", getLoudChord}};
    for (const auto& entry : ModelRegistry::getBuiltIn().getEntries())
        for (const auto& [suffix, input] : inputs)
            benchmark::RegisterBenchmark(("Model/" + entry.name + suffix).c_str(), Model, &entry, input);
    // The Vudave Duzeder's three channels are three different preamp circuits.
    if (const ModelRegistry::Entry* vudave = ModelRegistry::getBuiltIn().find("VudaveDuzeder"))
        for (const auto& [channel, value] : {std::pair{"Ch1", 0.0f}, {"Ch2", 0.5f}, {"Ch3", 1.0f}})
            for (const auto& [suffix, input] : inputs)
                benchmark::RegisterBenchmark(("Model/VudaveDuzeder-" + std::string(channel) + suffix).c_str(),
                                             ModelWith, vudave, input, Setting{"Channel", value});
    // The Didurariv Ovizud Avurazoro's power amp alone (its circuit mode "power amp"), the stage every rig of
    // it runs after the preamp solver.
    if (const ModelRegistry::Entry* didurariv = ModelRegistry::getBuiltIn().find("DidurarivOvizudAvurazoro"))
        for (const auto& [suffix, input] : inputs)
            benchmark::RegisterBenchmark(
                ("Model/DidurarivOvizudAvurazoro-PowerAmp" + std::string(suffix)).c_str(), ModelWith,
                didurariv, input, Setting{"Circuit Mode", 0.8f});
    for (const ChainRenderer::Rig& rig : ChainRenderer::getSpeedRigs())
        benchmark::RegisterBenchmark(("Chain/" + rig.name).c_str(), Chain, rig)
            ->Iterations(2)
            ->Unit(benchmark::kMillisecond);
    return true;
}();
} // namespace
