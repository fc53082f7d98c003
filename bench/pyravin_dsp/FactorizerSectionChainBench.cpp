// The section cascade alone, scalar loop against skewed vector loop, for every cascade length: blocks of
// 256 samples (a 64-sample host block, 4x oversampled), second-order sections with one first-order
// section in three, stable random coefficients.

#include "pyravin_dsp/factorizer/FactorizerSectionChain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace
{
using namespace Pyravin;

constexpr int maxSections = FactorizerSkewedChainLanes::maxSections;

class Chain : public FactorizerSectionChain<double, maxSections>
{
public:
    explicit Chain(int count)
    {
        // These polynomials only settle the order of each section; the digital coefficients are
        // overwritten further down.
        SectionPolynomial numerators[maxSections], denominators[maxSections];
        for (int s = 0; s < count; ++s)
        {
            numerators[s][0] = denominators[s][0] = denominators[s][1] = 1.0;
            // A zero square term makes the section first-order, which happens for s = 1, 4, 7 and
            // so on.
            denominators[s][2] = s % 3 == 1 ? 0.0 : 1.0;
        }
        updateInactiveFilters(numerators, denominators, count);
        // The update fills the inactive chain, but the sections set up and run below are those of
        // the active one, so its entries and count are carried over first.
        std::copy(std::begin(inactiveChain), std::end(inactiveChain), activeChain);
        activeCount = count;
        std::mt19937 random(1);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        for (int s = 0; s < count; ++s)
        {
            Section& section = *activeChain[s];
            for (int c = 0; c <= section.order; ++c)
                section.digitalB[c] = 0.5 * unit(random);
            // With the denominator 1 + a1 z^-1 + a2 z^-2, the second-order poles are a complex
            // pair of radius sqrt(0.81) = 0.9, and the first-order pole lies at 0.9. All are
            // inside the unit circle, so the output stays bounded over any number of iterations.
            section.digitalA[1] = section.order == 2 ? -1.6 : -0.9;
            if (section.order == 2)
                section.digitalA[2] = 0.81;
        }
    }

    template <int Count>
    void run(bool skewed, const double* in, double* out, int n)
    {
        // The skewed loop is not instantiated for counts 0 and 1; these take the scalar loop even
        // when skewed is set.
        if constexpr (Count >= 2)
            if (skewed)
                return runChainOverBlockSkewed<Count>(in, out, n);
        runChainOverBlockScalar<Count>(in, out, n);
    }

    // Turns the run-time section count into a template argument. The fold compares count with each
    // candidate in turn; the comma expression yields true after the matching run, so || stops
    // there. With count = 5 only run<5> executes, and a count outside the list runs nothing.
    template <int... Counts>
    void run(bool skewed, const double* in, double* out, int n, std::integer_sequence<int, Counts...>)
    {
        const int count = activeCount;
        ((count == Counts && (run<Counts>(skewed, in, out, n), true)) || ...);
    }
};

void BM_SectionChain(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool skewed = state.range(1) != 0;
    // Checked before the chain is built, so the vector code is not entered on a processor that
    // lacks it.
    if (skewed && !factorizerSkewedChainAvailable())
    {
        state.SkipWithError("no AVX2");
        return;
    }
    Chain chain(count);
    constexpr int n = 256;
    std::mt19937 random(2);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<double> x(n), y(n);
    for (auto& v : x)
        v = unit(random);
    for (auto _ : state)
    {
        // The sequence holds 0 to maxSections, hence the + 1.
        chain.run(skewed, x.data(), y.data(), n, std::make_integer_sequence<int, maxSections + 1>{});
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
// Every length from 2 up is paired with 0 for the scalar loop and 1 for the skewed one.
BENCHMARK(BM_SectionChain)->ArgsProduct({benchmark::CreateDenseRange(2, maxSections, 1), {0, 1}});

} // namespace
