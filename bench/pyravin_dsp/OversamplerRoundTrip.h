// What the oversampler benchmarks share: the test signal, and the timed loop of round trips through an
// oversampler with nothing done at the oversampled rate.

#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Pyravin::Bench
{

/** size samples of a sine at frequency radians per sample, amplitude 0.5. */
inline std::vector<double> makeSignal(int size, double frequency)
{
    std::vector<double> signal(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i)
        signal[static_cast<size_t>(i)] = 0.5 * std::sin(frequency * i);
    return signal;
}

/** Times blockSize-sample round trips of one or two channels through a prepared oversampler. */
template <typename Oversampler>
void runCopyRoundTrips(benchmark::State& state, Oversampler& oversampler, int blockSize, int channels)
{
    const std::vector<double> left = makeSignal(blockSize, 0.05), right = makeSignal(blockSize, 0.07);
    std::vector<double> outL(static_cast<size_t>(blockSize)), outR(static_cast<size_t>(blockSize));
    const auto copy = [](const double* in, double* out, int n) { std::copy(in, in + n, out); };
    for (auto _ : state)
    {
        if (channels == 1)
            oversampler.processMono(left.data(), outL.data(), blockSize, copy);
        else
            oversampler.processStereo(left.data(), right.data(), outL.data(), outR.data(), blockSize,
                                      [&](const double* iL, const double* iR, double* oL, double* oR, int n)
                                      {
                                          copy(iL, oL, n);
                                          copy(iR, oR, n);
                                      });
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
    }
    state.SetItemsProcessed(state.iterations() * blockSize * channels);
}

} // namespace Pyravin::Bench
