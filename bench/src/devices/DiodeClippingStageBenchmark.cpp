// The overdrive pedal's diode-clipping stage alone at 192 kHz (48 kHz four times oversampled), its
// tabulated solve beside Newton's method from the linear prediction (the stage's original solve) as the
// reference in the same run, on the plucked-string test phrase and a loud chord after the pedal's input
// buffer, at the least and the most Overdrive. The counter "ns/sample" is per 192 kHz sample (a sample
// lasts 5208 ns); "realtime" is seconds of audio per second of processing. Also the time to tabulate the
// solution curve, which the stage does on the audio thread when the gain resistor changes.

#include "devices/diodes/ShockleyAntiparallelDiodesCurrentModel.h"
#include "devices/stages/DiodeClippingOpAmpStage.h"
#include "models/maxonapex/MaxonApex.h"
#include "models/maxonapex/MaxonApexData.h"
#include "models/maxonapex/MaxonApexInputBuffer.h"
#include "render/PluckedStringGenerator.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

using namespace Pyravin;
using Generator = Render::PluckedStringGenerator;
constexpr double rate = 192000.0;
constexpr int blockSize = 256; // a 64-sample host block at four times the rate

std::vector<double> buffered(const std::vector<float>& signal)
{
    MaxonApexInputBuffer buffer(static_cast<float>(rate));
    std::vector<double> out(signal.size() / blockSize * blockSize);
    for (size_t n = 0; n < out.size(); ++n)
        out[n] = buffer.process(static_cast<double>(signal[n]));
    return out;
}

const std::vector<double>& getPhrase()
{
    static const std::vector<double> phrase =
        buffered(Generator::render(Generator::getTestPhrase(), 2.0, rate, 0.5));
    return phrase;
}

const std::vector<double>& getLoudChord()
{
    static const std::vector<double> chord = []
    {
        std::vector<Generator::Note> notes;
        for (const double frequency : {82.407, 123.471, 164.814, 207.652, 246.942, 329.628})
            notes.push_back({0.0, frequency, 1.0, 3.0});
        return buffered(Generator::render(notes, 1.0, rate, 1.0));
    }();
    return chord;
}

void Stage(benchmark::State& state, DiodeClippingOpAmpStage::SolveMethod method,
           const std::vector<double>& (*input)())
{
    ShockleyAntiparallelDiodesCurrentModel diodes(MaxonApexData::clippingDiodes);
    const auto& c = MaxonApexData::clippingStage;
    const double gainResistor = MaxonApex::gainResistorOf(static_cast<float>(state.range(0)));
    DiodeClippingOpAmpStage stage(diodes, gainResistor, c.resistor, c.capacitor1, c.capacitor2, rate);
    stage.setSolveMethod(method);
    const std::vector<double>& x = input();
    std::vector<double> out(blockSize);
    size_t position = 0;
    for (auto _ : state)
    {
        stage.process(x.data() + position, out.data(), blockSize);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        position = (position + blockSize) % x.size();
    }
    const double samples = static_cast<double>(state.iterations()) * blockSize;
    state.counters["ns/sample"] =
        benchmark::Counter(samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter(samples / rate, benchmark::Counter::kIsRate);
}

using Method = DiodeClippingOpAmpStage::SolveMethod;
BENCHMARK_CAPTURE(Stage, Newton / phrase, Method::newton, getPhrase)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(Stage, Tabulated / phrase, Method::tabulatedCurve, getPhrase)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(Stage, Newton / loudChord, Method::newton, getLoudChord)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(Stage, Tabulated / loudChord, Method::tabulatedCurve, getLoudChord)->Arg(0)->Arg(1);

void CurveBuild(benchmark::State& state)
{
    SymmetricDiodeFeedbackCurve curve;
    const double conductance = 1.0 / 211846.0 + 2.0 * rate * MaxonApexData::clippingStage.capacitor2;
    for (auto _ : state)
    {
        curve.build(MaxonApexData::clippingDiodes, conductance);
        benchmark::DoNotOptimize(&curve);
    }
}
BENCHMARK(CurveBuild)->Unit(benchmark::kMicrosecond);

} // namespace
