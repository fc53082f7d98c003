// IIRFilter in transposed direct form II against juce::dsp::IIR::Filter (also transposed direct form
// II) with the same digital coefficients on the same noise, in blocks of 512 samples: a second-order
// low-pass (float and double) and an order-10 filter of five resonances (double; a direct-form filter
// of that order needs double precision).

#include "pyravin_dsp/filters/IIRFilter.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace
{
constexpr int blockSize = 512;
constexpr float sampleRate = 44100.0f;

// Order has to be even and at most 10: the pole loop adds two roots per pass, so an odd Order
// would give expand one root too many, and the tables hold five resonances.
template <typename T, int Order>
class AnalogFilter : public Pyravin::IIRFilter<T, Order>
{
public:
    AnalogFilter() : Pyravin::IIRFilter<T, Order>(sampleRate)
    {
        using C = std::complex<double>;
        const double twoPi = 2.0 * std::numbers::pi;
        // Pole pairs of resonances from 90 Hz to 6 kHz, zeros of a band-shaping numerator.
        const double hz[] = {90.0, 400.0, 1200.0, 3000.0, 6000.0};
        const double q[] = {0.7, 1.2, 2.0, 1.5, 0.8};
        std::vector<C> poles, zeros;
        for (int k = 0; 2 * k < Order; ++k)
        {
            const double w = twoPi * hz[k];
            // Upper root of s² + (w/q)s + w². Each q must exceed 0.5 to keep the square root real;
            // q = 0.7 gives 1 - 1/1.96, about 0.49. Its conjugate, pushed next, makes the expanded
            // coefficients real.
            const C p(-w / (2.0 * q[k]), w * std::sqrt(1.0 - 1.0 / (4.0 * q[k] * q[k])));
            poles.push_back(p);
            poles.push_back(std::conj(p));
            // One real zero per pole pair leaves the numerator at degree Order / 2, with zeros in
            // the coefficients above it.
            zeros.push_back(C(-twoPi * hz[k] * 0.5));
        }
        expand(poles, this->analogA);
        expand(zeros, this->analogB);
        // The gain at s = 0 is analogB[0] / analogA[0], so scaling the whole numerator by the
        // inverse makes it 1 without moving the zeros. For Order 2, w is about 565.5 and the
        // factor is w² / (w / 2), about 1131.
        const double dc = static_cast<double>(this->analogA[0]) / static_cast<double>(this->analogB[0]);
        for (auto& b : this->analogB)
            b = static_cast<T>(static_cast<double>(b) * dc);
        this->updateDigitalCoefficients();
    }

private:
    static void expand(const std::vector<std::complex<double>>& roots, T* coefficients)
    {
        std::vector<std::complex<double>> product(Order + 1, 0.0);
        product[0] = 1.0;
        // Multiplies by (s - root), constant term first. k runs downward so that product[k - 1]
        // still holds its value from before this root. Roots -1 and -2 turn {1, 0, 0} into {1, 1,
        // 0} and then {2, 3, 1}.
        for (size_t r = 0; r < roots.size(); ++r)
            for (size_t k = r + 1; k-- > 0;)
                product[k] = (k > 0 ? product[k - 1] : 0.0) - roots[r] * product[k];
        for (int k = 0; k <= Order; ++k)
            coefficients[k] = static_cast<T>(product[static_cast<size_t>(k)].real());
    }
};

template <typename T>
std::vector<T> noise()
{
    // The fixed seed gives both filters the same samples for a given T.
    std::mt19937 random(3);
    std::uniform_real_distribution<T> d(T(-1), T(1));
    std::vector<T> x(blockSize);
    for (auto& v : x)
        v = d(random);
    return x;
}

template <typename T, int Order>
void PyravinTDFII(benchmark::State& state)
{
    AnalogFilter<T, Order> filter;
    const auto in = noise<T>();
    std::vector<T> out(blockSize);
    for (auto _ : state)
    {
        filter.process(in.data(), out.data(), blockSize);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

template <typename T, int Order>
void JuceIIRFilter(benchmark::State& state)
{
    const AnalogFilter<T, Order> design;
    typename juce::dsp::IIR::Coefficients<T>::Ptr coefficients(new juce::dsp::IIR::Coefficients<T>());
    coefficients->coefficients.clear();
    // JUCE takes b0 to bN followed by a1 to aN, five values for Order 2. Leaving out digitalA[0]
    // relies on the coefficients being normalised to a0 = 1.
    for (int k = 0; k <= Order; ++k)
        coefficients->coefficients.add(design.digitalB[k]);
    for (int k = 1; k <= Order; ++k)
        coefficients->coefficients.add(design.digitalA[k]);
    juce::dsp::IIR::Filter<T> filter(coefficients);
    filter.prepare({sampleRate, static_cast<juce::uint32>(blockSize), 1});

    auto in = noise<T>();
    std::vector<T> out(blockSize);
    T* inChannels[] = {in.data()};
    T* outChannels[] = {out.data()};
    // The blocks only point into in and out, so both vectors must outlive the loop.
    const juce::dsp::AudioBlock<const T> inBlock(inChannels, 1, blockSize);
    juce::dsp::AudioBlock<T> outBlock(outChannels, 1, blockSize);
    for (auto _ : state)
    {
        filter.process(juce::dsp::ProcessContextNonReplacing<T>(inBlock, outBlock));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * blockSize);
}

BENCHMARK(PyravinTDFII<float, 2>);
BENCHMARK(JuceIIRFilter<float, 2>);
BENCHMARK(PyravinTDFII<double, 2>);
BENCHMARK(JuceIIRFilter<double, 2>);
BENCHMARK(PyravinTDFII<double, 10>);
BENCHMARK(JuceIIRFilter<double, 10>);

} // namespace
