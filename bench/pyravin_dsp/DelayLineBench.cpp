// DelayLine against juce::dsp::DelayLine on the same signal: a whole-sample delay of 441 samples (10 ms at
// 44.1 kHz), and a linearly interpolated read at 441.3 samples, over blocks of 512 samples.

#include "pyravin_dsp/delays/DelayLine.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int blockSize = 512;

// One sine period is 2π / 0.05, about 126 samples, so the block holds roughly four periods.
std::vector<float> makeSignal()
{
    std::vector<float> signal(blockSize);
    for (int i = 0; i < blockSize; ++i)
        signal[i] = std::sin(0.05f * static_cast<float>(i));
    return signal;
}

void PyravinDelayLineWhole(benchmark::State& state)
{
    // The line outlives the iterations and keeps its contents, so the start of a block reads
    // samples written during the block before.
    Pyravin::DelayLine<float> line(441, 44100.0f);
    const std::vector<float> input = makeSignal();
    std::vector<float> output(blockSize);
    for (auto _ : state)
    {
        // The cast relies on process leaving its input alone: the vector is const and is read
        // again in the next iteration.
        line.process(const_cast<float*>(input.data()), output.data(), blockSize);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

// JUCE's delay line pushes and pops one sample at a time.
template <typename Interpolation>
void runJuceDelayLine(benchmark::State& state, float delay)
{
    // The maximum of 1024 samples must not be below the delay set here, 441 or 441.3.
    juce::dsp::DelayLine<float, Interpolation> line(1024);
    line.prepare({44100.0, static_cast<juce::uint32>(blockSize), 1});
    line.setDelay(delay);
    const std::vector<float> input = makeSignal();
    std::vector<float> output(blockSize);
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // Pushing comes before popping, so the delay counts back from the sample just pushed:
            // at i = 441 a delay of 441 returns input[0] of the same block.
            line.pushSample(0, input[i]);
            output[i] = line.popSample(0);
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

void JuceDelayLineWhole(benchmark::State& state)
{
    // This interpolation type ignores any fraction of the delay, which loses nothing at exactly
    // 441.
    runJuceDelayLine<juce::dsp::DelayLineInterpolationTypes::None>(state, 441.0f);
}

void PyravinDelayLineFractional(benchmark::State& state)
{
    Pyravin::DelayLine<float> line(441, 44100.0f);
    const std::vector<float> input = makeSignal();
    std::vector<float> output(blockSize);
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            line.write(input[i]);
            line.advance();
            // After advance() the newest sample already lies one step back, hence 441.3 + 1.
            // Linear interpolation at 441.3 weights the samples 441 and 442 behind by 0.7 and 0.3.
            output[i] = line.getFractional(442.3f); // 441.3 samples behind the input just written
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

void JuceDelayLineFractional(benchmark::State& state)
{
    // A fraction of 0.3 makes each read blend two neighbouring samples.
    runJuceDelayLine<juce::dsp::DelayLineInterpolationTypes::Linear>(state, 441.3f);
}
} // namespace

BENCHMARK(PyravinDelayLineWhole);
BENCHMARK(JuceDelayLineWhole);
BENCHMARK(PyravinDelayLineFractional);
BENCHMARK(JuceDelayLineFractional);
