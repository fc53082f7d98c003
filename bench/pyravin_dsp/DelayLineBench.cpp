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

std::vector<float> makeSignal()
{
    std::vector<float> signal(blockSize);
    for (int i = 0; i < blockSize; ++i)
        signal[i] = std::sin(0.05f * static_cast<float>(i));
    return signal;
}

void PyravinDelayLineWhole(benchmark::State& state)
{
    Pyravin::DelayLine<float> line(441, 44100.0f);
    const std::vector<float> input = makeSignal();
    std::vector<float> output(blockSize);
    for (auto _ : state)
    {
        line.process(const_cast<float*>(input.data()), output.data(), blockSize);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

void JuceDelayLineWhole(benchmark::State& state)
{
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> line(1024);
    line.prepare({44100.0, static_cast<juce::uint32>(blockSize), 1});
    line.setDelay(441.0f);
    const std::vector<float> input = makeSignal();
    std::vector<float> output(blockSize);
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            line.pushSample(0, input[i]);
            output[i] = line.popSample(0);
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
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
            output[i] = line.getFractional(442.3f); // 441.3 samples behind the input just written
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

void JuceDelayLineFractional(benchmark::State& state)
{
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> line(1024);
    line.prepare({44100.0, static_cast<juce::uint32>(blockSize), 1});
    line.setDelay(441.3f);
    const std::vector<float> input = makeSignal();
    std::vector<float> output(blockSize);
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            line.pushSample(0, input[i]);
            output[i] = line.popSample(0);
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
} // namespace

BENCHMARK(PyravinDelayLineWhole);
BENCHMARK(JuceDelayLineWhole);
BENCHMARK(PyravinDelayLineFractional);
BENCHMARK(JuceDelayLineFractional);
