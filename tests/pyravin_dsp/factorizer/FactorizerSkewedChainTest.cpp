#include "pyravin_dsp/factorizer/FactorizerSectionChain.h"

#include "FormNotes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace Pyravin;

namespace
{

constexpr int maxOrder = FactorizerSkewedChainLanes::maxSections;
using Form = FactorizerSkewedChainForm;

/** The forms this processor runs, with their names; the test's output notes each form it lacks. */
std::vector<std::pair<Form, std::string>> availableForms()
{
    std::vector<std::pair<Form, std::string>> forms;
    for (const auto& [form, name] : {std::pair{Form::avx2, "AVX2"}, std::pair{Form::avx512, "AVX-512VL"}})
        if (factorizerSkewedChainAvailable(form))
            forms.emplace_back(form, name);
        else if (form == Form::avx512)
            FormNotes::noteAvx512FormNotRun(std::string("the ") + name + " form");
        else
            FormNotes::noteAvx2FormNotRun(std::string("the ") + name + " form");
    return forms;
}

/** A section chain whose active cascade a test builds directly: a mix of first- and second-order
    sections with stable random digital coefficients and random memories, run by either loop. */
class Chain : public FactorizerSectionChain<double, maxOrder>
{
public:
    /** Makes a cascade of the given section orders the active chain, keeping the memories of sections
        that stay in it (as a chain swap does), seeded coefficients for all. */
    void build(const std::vector<int>& orders, unsigned seed)
    {
        const int count = static_cast<int>(orders.size());
        SectionPolynomial numerators[maxOrder], denominators[maxOrder];
        for (int s = 0; s < count; ++s)
        {
            numerators[s][0] = 1.0;
            denominators[s][0] = 1.0;
            denominators[s][1] = 1.0;
            denominators[s][2] = orders[static_cast<size_t>(s)] == 2 ? 1.0 : 0.0;
        }
        Section* previous[maxOrder];
        std::copy(std::begin(activeChain), std::end(activeChain), previous);
        updateInactiveFilters(numerators, denominators, count);
        std::copy(std::begin(inactiveChain), std::end(inactiveChain), activeChain);
        activeCount = count;

        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(-1.0, 1.0);
        for (int s = 0; s < count; ++s)
        {
            Section& section = *activeChain[s];
            const double radius = 0.6 + 0.39 * std::abs(unit(random));
            for (int c = 0; c <= section.order; ++c)
                section.digitalB[c] = unit(random);
            if (section.order == 2)
            {
                section.digitalA[1] = -2.0 * radius * std::cos(3.0 * unit(random));
                section.digitalA[2] = radius * radius;
            }
            else
            {
                section.digitalA[1] = radius * unit(random);
            }
            if (std::find(previous, previous + maxOrder, &section) == previous + maxOrder)
                for (int m = 1; m <= 2; ++m)
                {
                    section.inputMemory[m] = unit(random);
                    section.outputMemory[m] = unit(random);
                }
        }
    }

    /** Through the scalar loop without a form, else through the skewed loop in that form. */
    template <int Count>
    void run(std::optional<Form> form, const double* in, double* out, int n)
    {
        if constexpr (Count >= 2)
            if (form)
                return runChainOverBlockSkewed<Count>(in, out, n, *form);
        runChainOverBlockScalar<Count>(in, out, n);
    }

    void run(std::optional<Form> form, const double* in, double* out, int n)
    {
        runCount(form, in, out, n, std::make_integer_sequence<int, maxOrder + 1>{});
    }

    std::vector<double> memories() const
    {
        std::vector<double> m;
        for (int s = 0; s < activeCount; ++s)
            for (int k = 1; k <= 2; ++k)
            {
                m.push_back(activeChain[s]->inputMemory[k]);
                m.push_back(activeChain[s]->outputMemory[k]);
            }
        return m;
    }

private:
    template <int... Counts>
    void runCount(std::optional<Form> form, const double* in, double* out, int n,
                  std::integer_sequence<int, Counts...>)
    {
        const int count = activeCount;
        ((count == Counts && (run<Counts>(form, in, out, n), true)) || ...);
    }
};

bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

std::vector<double> signal(int n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = i % 11 == 5 ? -0.0 : unit(random);
    return x;
}

/** Section orders for a cascade of count sections: all first, all second, alternating, a mixed run. */
std::vector<std::vector<int>> mixesOf(int count)
{
    std::vector<std::vector<int>> mixes(4, std::vector<int>(static_cast<size_t>(count)));
    for (int s = 0; s < count; ++s)
    {
        mixes[0][static_cast<size_t>(s)] = 1;
        mixes[1][static_cast<size_t>(s)] = 2;
        mixes[2][static_cast<size_t>(s)] = s % 2 == 0 ? 2 : 1;
        mixes[3][static_cast<size_t>(s)] = (s * 7 + 3) % 5 < 2 ? 1 : 2;
    }
    return mixes;
}

/** Runs both loops over the same blocks, each block's outputs and the memories after it bit for bit. */
void expectSameBits(Form form, Chain& scalar, Chain& skewed, const std::vector<int>& blockLengths,
                    unsigned seed, const std::string& what)
{
    for (size_t b = 0; b < blockLengths.size(); ++b)
    {
        const int n = blockLengths[b];
        const std::vector<double> in = signal(n, seed + static_cast<unsigned>(b));
        std::vector<double> outScalar(in.size(), 7.0), outSkewed(in.size(), 7.0);
        scalar.run(std::nullopt, in.data(), outScalar.data(), n);
        // The skewed loop in place, as the wrappers may run it.
        outSkewed = in;
        skewed.run(form, outSkewed.data(), outSkewed.data(), n);
        ASSERT_TRUE(sameBits(outScalar, outSkewed)) << what << ", block " << b << " of " << n;
        ASSERT_TRUE(sameBits(scalar.memories(), skewed.memories())) << what << ", block " << b;
    }
}

} // namespace

TEST(FactorizerSkewedChain, MatchesTheScalarLoopBitForBitForEveryLengthAndMix)
{
    const auto forms = availableForms();
    if (forms.empty())
        GTEST_SKIP() << "no AVX2 on this processor";

    // Lengths around the ramps of the longest cascade (22 steps) and beyond, zero and one included.
    const std::vector<int> blockLengths = {0, 1, 3, 2, 21, 22, 23, 0, 64, 7, 257, 1};
    for (const auto& [form, name] : forms)
        for (int count = 2; count <= maxOrder; ++count)
        {
            const std::vector<std::vector<int>> mixes = mixesOf(count);
            for (size_t m = 0; m < mixes.size(); ++m)
            {
                Chain scalar, skewed;
                const unsigned seed = static_cast<unsigned>(100 * count + m);
                scalar.build(mixes[m], seed);
                skewed.build(mixes[m], seed);
                expectSameBits(form, scalar, skewed, blockLengths, seed,
                               name + ", " + std::to_string(count) + " sections, mix " + std::to_string(m));
            }
        }
}

TEST(FactorizerSkewedChain, ChainSwapsBetweenBlocksKeepTheLoopsEqual)
{
    const auto forms = availableForms();
    if (forms.empty())
        GTEST_SKIP() << "no AVX2 on this processor";

    // Each swap rebuilds the cascade with new coefficients, the sections that stay keeping their memories.
    const std::vector<std::vector<int>> chains = {
        {2, 1, 2, 1, 2, 2}, {2, 2, 1, 2, 1}, {1, 2, 2, 2, 2, 2, 1, 2, 2, 1}, {2, 1, 2, 1, 2, 2}, {1},
        {2, 2, 1, 1}};
    for (const auto& [form, name] : forms)
    {
        Chain scalar, skewed;
        for (size_t c = 0; c < chains.size(); ++c)
        {
            scalar.build(chains[c], static_cast<unsigned>(c));
            skewed.build(chains[c], static_cast<unsigned>(c));
            expectSameBits(form, scalar, skewed, {64, 5, 64}, static_cast<unsigned>(10 * c),
                           name + " after a swap");
        }
    }
}

TEST(FactorizerSkewedChain, SilenceOfNegativeZerosKeepsItsSigns)
{
    const auto forms = availableForms();
    if (forms.empty())
        GTEST_SKIP() << "no AVX2 on this processor";

    // Zero memories and -0 inputs: every sum is a signed zero, where adding +0 instead of nothing would
    // show. Positive and negative coefficients give either sign.
    for (const auto& [form, name] : forms)
        for (const auto& orders :
             {std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1}, std::vector<int>{1, 2, 1, 2, 2, 1, 1, 2, 2, 2, 1}})
        {
            Chain scalar, skewed;
            scalar.build(orders, 3);
            skewed.build(orders, 3);
            // Every sign pattern of b0, b1 and b2 among the sections, each of which meets -0 and +0.
            for (Chain* chain : {&scalar, &skewed})
                for (int s = 0; s < chain->activeCount; ++s)
                {
                    Chain::Section& section = *chain->activeChain[s];
                    for (int c = 0; c <= section.order; ++c)
                        section.digitalB[c] = (s >> c) % 2 == 0 ? 0.5 : -0.5;
                    for (int m = 1; m <= 2; ++m)
                        section.inputMemory[m] = section.outputMemory[m] = 0.0;
                }
            const std::vector<double> in(40, -0.0);
            std::vector<double> outScalar(in.size()), outSkewed(in.size());
            scalar.run(std::nullopt, in.data(), outScalar.data(), 40);
            skewed.run(form, in.data(), outSkewed.data(), 40);
            EXPECT_TRUE(sameBits(outScalar, outSkewed)) << name;
            EXPECT_TRUE(sameBits(scalar.memories(), skewed.memories())) << name;
        }
}

TEST(FactorizerSkewedChain, TheScalarLanesLoopMatchesTheSkewedLoopBitForBit)
{
    const auto forms = availableForms();
    if (forms.empty())
        GTEST_SKIP() << "no AVX2 on this processor";

    // Lanes filled directly (as an owner that keeps its own cascade does): stable first- and second-order
    // sections with random memories, run block after block by both loops.
    const std::vector<int> blockLengths = {1, 22, 64, 3, 300};
    for (const auto& [form, name] : forms)
        for (int count = 2; count <= maxOrder; ++count)
        {
            std::mt19937 random(static_cast<unsigned>(31 * count));
            std::uniform_real_distribution<double> unit(-1.0, 1.0);
            FactorizerSkewedChainLanes scalar;
            for (int s = 0; s < count; ++s)
            {
                const bool second = (s * 5 + count) % 3 != 0;
                const double radius = 0.6 + 0.39 * std::abs(unit(random));
                scalar.b0[s] = unit(random);
                scalar.b1[s] = unit(random);
                scalar.nb2[s] = second ? unit(random) : 0.0;
                scalar.a1[s] = second ? -2.0 * radius * std::cos(3.0 * unit(random)) : radius * unit(random);
                scalar.a2[s] = second ? radius * radius : 0.0;
                scalar.secondOrderMask[s] = second ? ~uint64_t{0} : 0;
                scalar.x1[s] = unit(random);
                scalar.y1[s] = unit(random);
                scalar.x2[s] = second ? unit(random) : 0.0;
                scalar.y2[s] = second ? unit(random) : 0.0;
            }
            FactorizerSkewedChainLanes skewed = scalar;
            for (size_t b = 0; b < blockLengths.size(); ++b)
            {
                const int n = blockLengths[b];
                const std::vector<double> in = signal(n, static_cast<unsigned>(count + 17 * b));
                std::vector<double> outScalar(in.size()), outSkewed(in.size());
                runFactorizerChainLanesScalar(scalar, count, in.data(), outScalar.data(), n);
                runFactorizerSkewedChain(skewed, count, in.data(), outSkewed.data(), n, form);
                const std::string what =
                    name + ", " + std::to_string(count) + " sections, block " + std::to_string(b);
                ASSERT_TRUE(sameBits(outScalar, outSkewed)) << what;
                for (const auto& [x, y] : {std::pair{scalar.x1, skewed.x1}, std::pair{scalar.x2, skewed.x2},
                                           std::pair{scalar.y1, skewed.y1}, std::pair{scalar.y2, skewed.y2}})
                    ASSERT_EQ(std::memcmp(x, y, sizeof(double) * static_cast<size_t>(count)), 0) << what;
            }
        }
}
