/*
 * Checks that the chain of first- and second-order sections behaves as the analog filter it was
 * factorised from. Higher orders run against stored reference outputs, once sample by sample and
 * once in blocks, each time from a new wrapper. Smaller hand-made filters then pin down how the
 * chain is built: how the gain is divided, which section kind a pole pair gets, how the
 * numerator's degree is found and what runs when there are no sections. The last test requires
 * both processing forms to agree exactly while coefficients change.
 */
#include "FactorizerReferenceData.h"
#include "FactorizerTestFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

using namespace Pyravin;
using namespace Pyravin::FactorizerTest;

namespace
{

/** Order-N filter with the coefficients of one reference case. */
template <int N>
class ReferenceFilter : public IIRFilter<double, N>
{
public:
    explicit ReferenceFilter(const FactorizerReferenceData::Case& c)
        : IIRFilter<double, N>(FactorizerReferenceData::sampleRate)
    {
        // Copies N + 1 values, one for each power of s from 0 to N. N therefore has to equal the
        // order of the case, which the dispatch in expectAllCascadesMatch ensures.
        std::copy(c.analogB, c.analogB + N + 1, this->analogB);
        std::copy(c.analogA, c.analogA + N + 1, this->analogA);
    }
};

template <int N>
void expectCascadeMatchesDirectForm(const FactorizerReferenceData::Case& c)
{
    using W = FilterFactorizerWrapper<double, ReferenceFilter<N>, N>;
    // A factory rather than one shared wrapper, because sections carry memory: the block run has
    // to start from the same fresh state as the per-sample run, or its first outputs would contain
    // the tail of the previous one.
    const auto make = [&]
    {
        return std::make_unique<W>(
            AutoPointer<ReferenceFilter<N>, ObjectAllocator>(new ReferenceFilter<N>(c)), W::AssociateFF,
            W::SortAscending, W::TransferMemory, W::LinearCrossfade, 1000.0, false);
    };
    constexpr int n = FactorizerReferenceData::numSamples;

    double peak = 0.0;
    for (double y : c.output)
        peak = std::max(peak, std::abs(y));
    // The tolerance scales with the largest reference output, so a quiet filter is held to the
    // same relative accuracy as a loud one. A peak of 0.5 allows an error of 5e-10 on each sample.
    const double tolerance = 1e-9 * peak;

    auto perSample = make();
    // With no sections the wrapper runs a plain gain, so the cascade has to exist before its
    // output means anything.
    ASSERT_GT(perSample->activeCount, 0);
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(perSample->process(FactorizerReferenceData::input[i]), c.output[i], tolerance)
            << "order " << N << ", sample " << i;

    auto block = make();
    std::vector<double> out(n);
    // Cutting the signal at sample 100 makes the second call depend on the section memory left by
    // the first. Lost state would show from sample 100 onwards.
    block->process(FactorizerReferenceData::input, out.data(), 100);
    block->process(FactorizerReferenceData::input + 100, out.data() + 100, n - 100);
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR(out[i], c.output[i], tolerance) << "order " << N << ", block sample " << i;
}

template <int... Orders>
void expectAllCascadesMatch(std::integer_sequence<int, Orders...>)
{
    // The fold turns the order known at run time into a template argument: for each case, the one
    // Orders value equal to c.order runs the check and the others evaluate to void(). A case whose
    // order is not in the list matches nothing and is passed over without a failure, so a new
    // order in the data also needs an entry in the sequence.
    for (const auto& c : FactorizerReferenceData::cases)
        ((c.order == Orders ? expectCascadeMatchesDirectForm<Orders>(c) : void()), ...);
}

} // namespace

// Random stable filters (real poles and conjugate pairs, zeros in both half-planes) against an exact
// direct-form recursion of their bilinear transform (make_reference_data.py).
TEST(FilterFactorizerCascade, RandomFiltersOfOrders4To10MatchTheDirectForm)
{
    expectAllCascadesMatch(std::integer_sequence<int, 4, 5, 6, 7, 8, 9, 10>{});
}

// The gain being shared is the one at s = 0. For b0 = 2 it is 2 / 4 = 0.5, and two first-order
// sections take sqrt(0.5) = 0.7071 each. Each numerator is that share times the section's own a0:
// 0.7071 * 1 for the pole at -1 and 0.7071 * 4 = 2.8284 for the pole at -4. With b0 = -2 the
// magnitudes stay and only the first section turns negative.
TEST(FilterFactorizerCascade, SectionsShareTheGainByOrderWithItsSignOnTheFirst)
{
    struct Case
    {
        double b0;
        double firstNumerator;
        double secondNumerator;
    };
    const double root2 = 0.7071067811865476;
    const Case cases[] = {
        {2.0, root2, 2.8284271247461903},
        {-2.0, -root2, 2.8284271247461903},
    };

    for (const auto& c : cases)
    {
        // H(s) = b0 / (s^2 + 5s + 4): poles -1 and -4.
        auto w = makeWrapper<AnalogFilter<4>>(44100.0f, Coefficients{c.b0}, Coefficients{4.0, 5.0, 1.0});
        ASSERT_EQ(w->activeCount, 2);
        const auto& first = *w->activeChain[0];
        const auto& second = *w->activeChain[1];
        ASSERT_EQ(first.order, 1);
        ASSERT_EQ(second.order, 1);
        EXPECT_NEAR(first.analogB[0], c.firstNumerator, 1e-15);
        EXPECT_EQ(first.analogB[1], 0.0);
        EXPECT_NEAR(first.analogA[0], 1.0, 1e-15);
        // Section denominators are scaled to a leading coefficient of 1, so analogA[0] of a
        // first-order section is the pole's magnitude.
        EXPECT_EQ(first.analogA[1], 1.0);
        EXPECT_NEAR(second.analogB[0], c.secondNumerator, 1e-15);
        EXPECT_NEAR(second.analogA[0], 4.0, 1e-15);
        EXPECT_NEAR(second.analogB[0] / second.analogA[0], root2, 1e-15);
    }
}

// The discriminant 200^2 - 4e6 is negative, so the poles are complex and can't be divided between
// two real first-order sections. The numerators bring no zero, one real zero at -1e5 and a
// conjugate pair, and each has to fit in that single section.
TEST(FilterFactorizerCascade, QuadraticDenominatorAlwaysTakesASecondOrderSection)
{
    struct Case
    {
        Coefficients b;
        int numeratorSize;
    };
    // Denominator s^2 + 200 s + 1e6: one conjugate pair.
    const Case cases[] = {{{1e6}, 1}, {{1e6, 10.0}, 2}, {{1e6, 10.0, 1.0}, 3}};
    for (const auto& c : cases)
    {
        auto w = makeWrapper<AnalogFilter<4>>(44100.0f, c.b, Coefficients{1e6, 200.0, 1.0});
        ASSERT_EQ(w->activeCount, 1);
        const auto& section = *w->activeChain[0];
        EXPECT_EQ(section.order, 2);
        // Coefficients above the numerator's degree have to be exactly zero. Left-over values from
        // an earlier use of the section would add zeros that the filter doesn't have.
        for (int k = c.numeratorSize; k <= 2; ++k)
            EXPECT_EQ(section.analogB[k], 0.0) << "numerator size " << c.numeratorSize;
        EXPECT_NE(section.analogB[c.numeratorSize - 1], 0.0);
    }
}

// Without poles or zeros there is nothing to factorise: activeCount is 0, yet slot 0 of the chain
// still points at gainSection. The gain is 3 / 2 = 1.5, so an input of 2 gives 3. The block call
// runs in place.
TEST(FilterFactorizerCascade, ConstantFilterRunsAsItsGainInBothForms)
{
    auto w = makeWrapper<AnalogFilter<4>>(44100.0f, Coefficients{3.0}, Coefficients{2.0});
    EXPECT_EQ(w->activeCount, 0);
    EXPECT_EQ(w->activeChain[0], &w->gainSection);
    EXPECT_EQ(w->process(2.0), 3.0);

    double block[3] = {1.0, -2.0, 4.0};
    w->process(block, block, 3);
    EXPECT_EQ(block[0], 1.5);
    EXPECT_EQ(block[1], -3.0);
    EXPECT_EQ(block[2], 6.0);
}

TEST(FilterFactorizerCascade, NumeratorDegreeIsItsHighestNonZeroCoefficient)
{
    struct Case
    {
        Coefficients b;
        int expectedSections;
        int firstSectionNumeratorSize;
    };
    // The vectors may be longer than the true degree. {5, 1, 0} has one zero at -5 despite its
    // third entry, and {0, 1} has one zero at the origin, which still counts although its lowest
    // coefficient is 0.
    const double nan = std::nan("");
    // Denominator (s + 100)(s + 1000): two real poles, two first-order sections whatever the zeros.
    const Case cases[] = {
        {{1.0, 0.0, 0.0, 0.0}, 2, 1},
        {{5.0, 1.0, 0.0}, 2, 2},
        {{0.0, 1.0}, 2, 2},
        {{1.0, 1.0, nan}, 0, 0}, // a NaN on top counts as a zero the root finder cannot find
    };
    for (const auto& c : cases)
    {
        auto w = makeWrapper<AnalogFilter<4>>(44100.0f, c.b, Coefficients{1e5, 1100.0, 1.0});
        ASSERT_EQ(w->activeCount, c.expectedSections);
        if (c.expectedSections == 0)
        {
            // No cascade was ever built here, so the output is the gain at s = 0: 1.0 / 1e5 =
            // 1e-5.
            EXPECT_EQ(w->process(1.0), 1e-5);
            continue;
        }
        const auto& first = *w->activeChain[0];
        // Ascending order puts the pole at -100 first and the single zero goes with it, so a
        // non-zero s coefficient in this section shows that the zero was counted.
        EXPECT_EQ(first.analogB[1] != 0.0, c.firstSectionNumeratorSize == 2);
    }
}

// The block form runs the sections of a sample in one loop; it must give exactly what the sections' own
// per-sample recurrences give, for cascades of mixed section kinds, across refactorizations that split and
// merge sections, and for blocks of any length.
TEST(FilterFactorizerCascade, BlockFormEqualsThePerSampleForm)
{
    std::vector<double> x(FactorizerReferenceData::input, FactorizerReferenceData::input + 384);
    const int blockSizes[] = {1, 7, 64, 100, 212};

    const auto compare = [&](auto& perSample, auto& block, auto&& change)
    {
        // Crossfading is switched off so that a change replaces the cascade at once and the
        // comparison covers the section loops alone. The enum belongs to the wrapper's type, which
        // differs between the calls of this lambda, so it is reached through the type of w.
        for (auto* w : {perSample.get(), block.get()})
            w->crossfadePolicy = std::remove_reference_t<decltype(*w)>::NoCrossfade;
        std::vector<double> expected(x.size()), actual(x.size());
        size_t offset = 0;
        for (int round = 0; offset < x.size(); ++round)
        {
            const int n = std::min<int>(blockSizes[round % 5], static_cast<int>(x.size() - offset));
            if (round == 3 || round == 6)
            {
                change(*perSample, round);
                change(*block, round);
            }
            for (int i = 0; i < n; ++i)
                expected[offset + static_cast<size_t>(i)] =
                    perSample->process(x[offset + static_cast<size_t>(i)]);
            block->process(x.data() + offset, actual.data() + offset, n);
            offset += static_cast<size_t>(n);
        }
        // Exact equality, with no tolerance: both forms have to produce the same rounding, so
        // reordering the arithmetic in one of them can fail here even if the result is just as
        // accurate.
        EXPECT_EQ(actual, expected);
    };

    // A resonance that splits into real poles and merges again, next to two first-order sections.
    auto resonance = makeWrapper<ResonanceFilter>(44100.0f);
    auto resonanceBlock = makeWrapper<ResonanceFilter>(44100.0f);
    compare(resonance, resonanceBlock,
            [](auto& w, int round) { w.setFilterParameter(0, round == 3 ? 0.05f : 0.6f); });

    // Six sections of both kinds, refactorised with a scaled numerator.
    const auto& reference = FactorizerReferenceData::cases[6];
    // Eleven coefficients are read from each array below, which is only right for an order-10
    // case.
    ASSERT_EQ(reference.order, 10);
    const Coefficients b(reference.analogB, reference.analogB + 11),
        a(reference.analogA, reference.analogA + 11);
    auto order10 = makeWrapper<AnalogFilter<10>>(44100.0f, b, a);
    auto order10Block = makeWrapper<AnalogFilter<10>>(44100.0f, b, a);
    EXPECT_GT(order10->activeCount, 3);
    compare(order10, order10Block,
            [](auto& w, int round) { w.setFilterParameter(0, round == 3 ? 0.5f : 2.0f); });
}
