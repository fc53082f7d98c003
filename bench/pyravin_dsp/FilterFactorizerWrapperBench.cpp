/*
 * Measures a ten-pole analogue network in three ways: taking on new coefficients as a factorised
 * cascade, running that cascade over blocks, and running the unfactorised filter over the same
 * blocks. The network turns poles and zeros into analogue polynomials and then into digital
 * coefficients, each time its parameter changes. The factorizer owns a network of its own and is
 * driven through setFilterParameter and process. Both block benchmarks use the same seeded noise
 * and leave the parameter alone, so their figures differ by the filter structure.
 */
#include "pyravin_dsp/factorizer/FilterFactorizerWrapper.h"
#include "pyravin_dsp/filters/ParametricIIRFilter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

using namespace Pyravin;

namespace
{
constexpr float benchSampleRate = 44100.0f;

/** An order-10 network of the size of the amplifiers' power sections: two real poles and four
    resonances over six zeros (two real, two conjugate pairs), in the range of guitar frequencies. Its
    parameter moves the lowest resonance between 80 and 160 Hz. */
class Order10Network : public ParametricIIRFilter<double, 10, 1>
{
public:
    // The explicit call provides coefficients before the first sample; inside the constructor it
    // resolves to the override of this class.
    Order10Network() : ParametricIIRFilter<double, 10, 1>(benchSampleRate) { onParameterValueChange(); }

    void onParameterValueChange() noexcept override
    {
        using C = std::complex<double>;
        const double twoPi = 2.0 * std::numbers::pi;
        // Gives one root of s² + (w/q)s + w², in the left half-plane at distance w from the
        // origin; the caller adds the conjugate. q must exceed 0.5, or the square root gets a
        // negative argument and returns NaN. The lowest q used is 0.8.
        const auto resonance = [&](double hz, double q)
        {
            const double w = twoPi * hz;
            return C(-w / (2.0 * q), w * std::sqrt(1.0 - 1.0 / (4.0 * q * q)));
        };
        const C low = resonance(80.0 + 80.0 * parameters[0], 0.9);
        const C poles[] = {C(-twoPi * 20.0),
                           C(-twoPi * 9000.0),
                           low,
                           std::conj(low),
                           resonance(700.0, 1.5),
                           std::conj(resonance(700.0, 1.5)),
                           resonance(2500.0, 2.0),
                           std::conj(resonance(2500.0, 2.0)),
                           resonance(5500.0, 0.8),
                           std::conj(resonance(5500.0, 0.8))};
        // The zero at the origin blocks DC and makes analogB[0] zero.
        const C zeros[] = {C(0.0),
                           C(-twoPi * 30.0),
                           resonance(1200.0, 4.0),
                           std::conj(resonance(1200.0, 4.0)),
                           resonance(4000.0, 3.0),
                           std::conj(resonance(4000.0, 3.0))};
        expand(poles, 10, analogA);
        expand(zeros, 6, analogB);
        // Divides by analogB[1] because analogB[0] is zero. Afterwards analogB[1] / analogA[0] is
        // 1e-3 for every parameter value, so moving the lowest resonance leaves the gain far below
        // the poles unchanged.
        const double scale = analogA[0] / analogB[1] * 1e-3;
        for (auto& b : analogB)
            b *= scale;
        updateDigitalCoefficients();
    }

private:
    // Multiplies out the factors (s - root) into coefficients in ascending powers of s. At most 10
    // roots fit the 11 entries.
    static void expand(const std::complex<double>* roots, int count, double* coefficients)
    {
        std::complex<double> product[11] = {1.0};
        // k runs downwards so that product[k - 1] still holds the value from the previous root.
        // Roots -2 and -3 take the product from 1 to 2 + s and then to 6 + 5s + s².
        for (int r = 0; r < count; ++r)
            for (int k = r + 1; k >= 0; --k)
                product[k] = (k > 0 ? product[k - 1] : 0.0) - roots[r] * product[k];
        // Complex roots come in conjugate pairs, so the imaginary parts cancel and only the real
        // part is kept. Powers above count are cleared: six zeros leave entries 7 to 10 at zero.
        for (int k = 0; k <= 10; ++k)
            coefficients[k] = k <= count ? product[k].real() : 0.0;
    }
};

using Factorizer = FilterFactorizerWrapper<double, Order10Network, 10>;

std::unique_ptr<Factorizer> makeFactorizer()
{
    return std::make_unique<Factorizer>(
        AutoPointer<Order10Network, ObjectAllocator>(new Order10Network), Factorizer::AssociateFF,
        Factorizer::SortAscending, Factorizer::TransferMemory, Factorizer::LinearCrossfade, 1000.0, false);
}

std::vector<double> noise(int n)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> x(static_cast<size_t>(n));
    for (auto& v : x)
        v = d(random);
    return x;
}

// One adoption of new coefficients: root finding, pairing, section redesign and memory transfer, plus
// the one sample it runs in. Without crossfade, so that every iteration refactorises.
void BM_FactorizerRefactorizationOrder10(benchmark::State& state)
{
    auto factorizer = makeFactorizer();
    factorizer->crossfadePolicy = Factorizer::NoCrossfade;
    float parameter = 0.0f;
    for (auto _ : state)
    {
        // Alternates between 0.9 and 0.1, which puts the lowest resonance at 152 and 88 Hz, so
        // each iteration brings a real change.
        parameter = parameter > 0.5f ? 0.1f : 0.9f;
        factorizer->setFilterParameter(0, parameter);
        benchmark::DoNotOptimize(factorizer->process(0.25));
    }
    state.counters["sections"] = factorizer->activeCount;
}
BENCHMARK(BM_FactorizerRefactorizationOrder10);

void BM_FactorizerCascadeOrder10Block(benchmark::State& state)
{
    // Uses the linear crossfade policy from makeFactorizer, but no parameter changes in the loop.
    // The filter memory carries on from block to block.
    auto factorizer = makeFactorizer();
    const int n = static_cast<int>(state.range(0));
    const auto x = noise(n);
    std::vector<double> y(static_cast<size_t>(n));
    for (auto _ : state)
    {
        factorizer->process(x.data(), y.data(), n);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FactorizerCascadeOrder10Block)->Arg(64)->Arg(512);

// Reference: the same filter as one order-10 transposed direct form II.
void BM_DirectFormOrder10Block(benchmark::State& state)
{
    // The network is run directly, without the factorizer around it.
    Order10Network filter;
    const int n = static_cast<int>(state.range(0));
    const auto x = noise(n);
    std::vector<double> y(static_cast<size_t>(n));
    for (auto _ : state)
    {
        filter.process(x.data(), y.data(), n);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DirectFormOrder10Block)->Arg(64)->Arg(512);

} // namespace
