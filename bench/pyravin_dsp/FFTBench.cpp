// The real FFT against FFTW3 (planned with FFTW_MEASURE) and, when JUCE is built, against
// juce::dsp::FFT, on the same noise at sizes 64 to 16384. The transform runs in double precision,
// so its double form is compared with FFTW's double plan; its float form (converting on the way
// in and out) with FFTW's float plan and with JUCE, which works in float only.

#include "pyravin_dsp/fft/OouraFFTProcessor.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#if PYRAVIN_BENCH_WITH_JUCE
#include <juce_dsp/juce_dsp.h>
#endif

#include <algorithm>
#include <random>
#include <vector>

namespace
{
template <typename T>
std::vector<T> noise(size_t n)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<T> d(T(-1), T(1));
    std::vector<T> x(n);
    for (auto& v : x)
        v = d(random);
    return x;
}

void setCounters(benchmark::State& state, int n)
{
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["n"] = n;
}

template <typename T>
void PyravinRealFFT(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Pyravin::OouraFFTProcessor fft(static_cast<unsigned long>(n));
    const auto in = noise<T>(static_cast<size_t>(n));
    std::vector<T> out(static_cast<size_t>(n) + 2);
    for (auto _ : state)
    {
        fft.fft(in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, n);
}

void FFTW3RealFFTDouble(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    double* in = fftw_alloc_real(static_cast<size_t>(n));
    fftw_complex* out = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
    const auto x = noise<double>(static_cast<size_t>(n));
    std::copy(x.begin(), x.end(), in);
    for (auto _ : state)
    {
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(in);
    setCounters(state, n);
}

void FFTW3RealFFTFloat(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    float* in = fftwf_alloc_real(static_cast<size_t>(n));
    fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1));
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
    const auto x = noise<float>(static_cast<size_t>(n));
    std::copy(x.begin(), x.end(), in);
    for (auto _ : state)
    {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
    setCounters(state, n);
}

#if PYRAVIN_BENCH_WITH_JUCE
// JUCE transforms in place in a buffer of 2n floats, so each run copies the n inputs in first; the
// copy is a small part of the transform's cost.
void JuceRealFFTFloat(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    int order = 0;
    while ((1 << order) < n)
        ++order;
    juce::dsp::FFT fft(order);
    const auto x = noise<float>(static_cast<size_t>(n));
    std::vector<float> buffer(2 * static_cast<size_t>(n));
    for (auto _ : state)
    {
        std::copy(x.begin(), x.end(), buffer.begin());
        fft.performRealOnlyForwardTransform(buffer.data(), true);
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, n);
}
#endif

void sizes(benchmark::internal::Benchmark* b)
{
    for (int n = 64; n <= 16384; n *= 2)
        b->Arg(n);
}

BENCHMARK(PyravinRealFFT<double>)->Apply(sizes);
BENCHMARK(FFTW3RealFFTDouble)->Apply(sizes);
BENCHMARK(PyravinRealFFT<float>)->Apply(sizes);
BENCHMARK(FFTW3RealFFTFloat)->Apply(sizes);
#if PYRAVIN_BENCH_WITH_JUCE
BENCHMARK(JuceRealFFTFloat)->Apply(sizes);
#endif

} // namespace
