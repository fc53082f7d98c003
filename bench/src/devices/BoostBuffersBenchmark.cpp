// Nanoseconds per sample of the Didurariv Ovizud Avurazoro boost at 192 kHz (48 kHz four times oversampled)
// on the plucked-string test phrase: the whole boost (its block loop in the widest form the processor runs,
// and in the baseline's); its signal path (input buffer, DC blocker, clipping stage, tone and level network,
// output buffer) with the buffers' closed form and, as the reference in the same run, with their Newton
// solver from a cubic guess; each buffer alone both ways; the clipping stage alone. A sample at 192 kHz
// lasts 5208 ns.

#include "devices/stages/DiodeClippingOpAmpStage.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTS.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTSToneLevelCircuit.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTriodeModels.h"
#include "pyravin_dsp/filters/DCFilter.h"
#include "render/PluckedStringGenerator.h"

#include <benchmark/benchmark.h>

#include <vector>
#include <xmmintrin.h>

namespace
{
using namespace Pyravin;

constexpr double rate = 192000.0;
constexpr int blockSize = 256; // 64 host samples, oversampled

/** Two seconds of the test phrase at 192 kHz, 0.5 V peak, as the amplifier's input sees it. */
const std::vector<double>& phrase()
{
    static const std::vector<double> samples = []
    {
        const std::vector<float> x = Render::PluckedStringGenerator::render(
            Render::PluckedStringGenerator::getTestPhrase(), 2.0, rate, 0.5);
        std::vector<double> looped(x.begin(), x.end());
        looped.resize(looped.size() / blockSize * blockSize);
        return looped;
    }();
    return samples;
}

/** What the output buffer's base sees: the bias plus the phrase at the level network's output. */
const std::vector<double>& biasedPhrase()
{
    static const std::vector<double> samples = []
    {
        std::vector<double> x = phrase();
        for (double& v : x)
            v = 4.5 + 0.8 * v;
        return x;
    }();
    return samples;
}

void setNanosecondsPerSample(benchmark::State& state, size_t samplesPerIteration)
{
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations() * samplesPerIteration),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename Play>
void runSamples(benchmark::State& state, const std::vector<double>& x, Play&& play)
{
    // Subnormal results flushed to zero, as on the application's audio thread.
    _mm_setcsr(_mm_getcsr() | 0x8040);
    double sink = 0.0;
    for (auto _ : state)
        for (const double sample : x)
            sink += play(sample);
    benchmark::DoNotOptimize(sink);
    setNanosecondsPerSample(state, x.size());
}

/** The whole boost in blocks, its loop in the widest form the processor runs or in the baseline's. */
template <DidurarivOvizudAvurazoroTS::LoopForm form>
void WholeBoost(benchmark::State& state)
{
    _mm_setcsr(_mm_getcsr() | 0x8040);
    DidurarivOvizudAvurazoroTS boost(String("Didurariv Ovizud Avurazoro TS"), static_cast<float>(rate));
    boost.setLoopForm(form);
    const std::vector<double>& x = phrase();
    std::vector<double> out(blockSize);
    for (auto _ : state)
        for (size_t start = 0; start < x.size(); start += blockSize)
        {
            boost.processMono(x.data() + start, out.data(), blockSize);
            benchmark::DoNotOptimize(out.data());
        }
    setNanosecondsPerSample(state, x.size());
}
BENCHMARK(WholeBoost<DidurarivOvizudAvurazoroTS::LoopForm::best>)->Name("WholeBoost");
BENCHMARK(WholeBoost<DidurarivOvizudAvurazoroTS::LoopForm::baseline>)->Name("WholeBoostBaselineLoop");

/** The boost's signal path at its default controls, with the buffers solved in closed form or by Newton. */
template <bool byNewton>
void SignalPath(benchmark::State& state)
{
    DidurarivOvizudAvurazoroTSInputBuffer input(rate);
    DCFilter dcBlocker(15.915494309189533, rate);
    dcBlocker.setMemory(4.5, 0.0, true);
    DiodeClippingOpAmpStage clipping(DidurarivOvizudAvurazoroTSDiodeModels::shockleyModel, 51000.0, 4700.0,
                                     47e-9, 51e-12, rate);
    DidurarivOvizudAvurazoroTSToneLevelCircuit toneLevel(0.0, static_cast<float>(rate));
    DidurarivOvizudAvurazoroTSOutputBuffer output(rate);
    runSamples(state, phrase(),
               [&](double x)
               {
                   const double buffered = byNewton ? input.processByNewton(x) : input.process(x);
                   const double shaped = toneLevel.process(clipping.process(dcBlocker.process(buffered)));
                   return byNewton ? output.processByNewton(shaped + 4.5) : output.process(shaped + 4.5);
               });
}
BENCHMARK(SignalPath<false>)->Name("SignalPath");
BENCHMARK(SignalPath<true>)->Name("SignalPathByNewton");

void InputBuffer(benchmark::State& state)
{
    DidurarivOvizudAvurazoroTSInputBuffer buffer(rate);
    runSamples(state, phrase(), [&](double x) { return buffer.process(x); });
}
BENCHMARK(InputBuffer);

void InputBufferByNewton(benchmark::State& state)
{
    DidurarivOvizudAvurazoroTSInputBuffer buffer(rate);
    runSamples(state, phrase(), [&](double x) { return buffer.processByNewton(x); });
}
BENCHMARK(InputBufferByNewton);

void OutputBuffer(benchmark::State& state)
{
    DidurarivOvizudAvurazoroTSOutputBuffer buffer(rate);
    runSamples(state, biasedPhrase(), [&](double x) { return buffer.process(x); });
}
BENCHMARK(OutputBuffer);

void OutputBufferByNewton(benchmark::State& state)
{
    DidurarivOvizudAvurazoroTSOutputBuffer buffer(rate);
    runSamples(state, biasedPhrase(), [&](double x) { return buffer.processByNewton(x); });
}
BENCHMARK(OutputBufferByNewton);

void ClippingStage(benchmark::State& state)
{
    DiodeClippingOpAmpStage stage(DidurarivOvizudAvurazoroTSDiodeModels::shockleyModel, 51000.0, 4700.0,
                                  47e-9, 51e-12, rate);
    runSamples(state, phrase(), [&](double x) { return stage.process(x); });
}
BENCHMARK(ClippingStage);

} // namespace
