// The zero-latency partitioned convolver against juce::dsp::Convolution (also zero latency, uniformly
// partitioned) on the same noise signal: a 4096-tap decaying noise impulse response, blocks of 64 samples
// at 48 kHz. Items are samples; run on one pinned core (taskset -c N) for comparable figures.

#include "pyravin_audio/convolution/FFTConvolver.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr int blockSize = 64;
constexpr int kernelLength = 4096;
constexpr double sampleRate = 48000.0;
constexpr int signalLength = 48000;

std::vector<float> makeNoise(int length, unsigned seed, float decaySamples)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> noise(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        noise[static_cast<size_t>(i)] =
            uniform(generator) *
            (decaySamples > 0.0f ? std::exp(-static_cast<float>(i) / decaySamples) : 1.0f);
    return noise;
}

void PyravinFFTConvolver(benchmark::State& state)
{
    const auto kernel = makeNoise(kernelLength, 1, 1000.0f);
    const auto input = makeNoise(signalLength, 2, 0.0f);
    Pyravin::FFTConvolver<float, Pyravin::InstructionSet::SSE2> convolver(kernel.data(), kernelLength,
                                                                          blockSize, 0.0f);
    std::vector<float> output(blockSize);
    size_t position = 0;
    for (auto _ : state)
    {
        convolver.process(input.data() + position, output.data(), blockSize);
        benchmark::DoNotOptimize(output.data());
        position = (position + blockSize) % (signalLength - blockSize);
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

void JuceConvolution(benchmark::State& state)
{
    const auto kernel = makeNoise(kernelLength, 1, 1000.0f);
    const auto input = makeNoise(signalLength, 2, 0.0f);
    juce::dsp::Convolution convolution; // zero latency: uniformly partitioned
    convolution.prepare({sampleRate, static_cast<juce::uint32>(blockSize), 1});
    juce::AudioBuffer<float> impulse(1, kernelLength);
    impulse.copyFrom(0, 0, kernel.data(), kernelLength);
    convolution.loadImpulseResponse(std::move(impulse), sampleRate, juce::dsp::Convolution::Stereo::no,
                                    juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);

    juce::AudioBuffer<float> buffer(1, blockSize);
    juce::dsp::AudioBlock<float> block(buffer);
    juce::dsp::ProcessContextReplacing<float> context(block);
    // The response is installed by a background thread and faded in: run until that is over.
    for (int i = 0; i < 2000; ++i)
    {
        convolution.process(context);
        if (i % 100 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    size_t position = 0;
    for (auto _ : state)
    {
        buffer.copyFrom(0, 0, input.data() + position, blockSize);
        convolution.process(context);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        position = (position + blockSize) % (signalLength - blockSize);
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}
} // namespace

BENCHMARK(PyravinFFTConvolver);
BENCHMARK(JuceConvolution);
