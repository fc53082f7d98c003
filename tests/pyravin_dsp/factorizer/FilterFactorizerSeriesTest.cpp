#include "FactorizerReferenceData.h"
#include "FactorizerTestFilters.h"

#include "pyravin_dsp/factorizer/FilterFactorizerSeries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

using namespace Pyravin;
using namespace Pyravin::FactorizerTest;

namespace
{

template <int N>
std::unique_ptr<Wrapper<AnalogFilter<N>>> makeReferenceCase(int index)
{
    const auto& c = FactorizerReferenceData::cases[index];
    EXPECT_EQ(c.order, N);
    return makeWrapper<AnalogFilter<N>>(44100.0f, Coefficients(c.analogB, c.analogB + N + 1),
                                        Coefficients(c.analogA, c.analogA + N + 1));
}

/** Two pairs of the same filters: one runs in series through processFactorizedInSeries, the other one
    filter after the other; blocks of several lengths, in place and not, and parameter changes between
    them. Returns the number of sections of the pair at the start. */
template <typename MakeFirst, typename MakeSecond>
int expectSeriesEqualsOneAfterTheOther(MakeFirst makeFirst, MakeSecond makeSecond, const char* name)
{
    auto first = makeFirst(), second = makeSecond();
    auto referenceFirst = makeFirst(), referenceSecond = makeSecond();
    const int sections = first->activeCount + second->activeCount;

    std::vector<double> x;
    for (int i = 0; i < 3000; ++i)
        x.push_back(FactorizerReferenceData::input[i % FactorizerReferenceData::numSamples] *
                    (1.0 + 0.5 * std::sin(0.001 * i)));
    std::vector<double> expected(x.size()), actual(x.size());
    const int blockSizes[] = {256, 1, 64, 7, 300, 0, 33};
    size_t offset = 0;
    for (int round = 0; offset < x.size(); ++round)
    {
        const int n = std::min<int>(blockSizes[round % 7], static_cast<int>(x.size() - offset));
        if (round == 4 || round == 9)
        {
            // Refactorisations: a resonance's moved poles crossfade, a scaled numerator takes over at once;
            // the second change comes after the first's crossfade.
            const float value = round == 4 ? 0.5f : 0.8f;
            first->setFilterParameter(0, value);
            referenceFirst->setFilterParameter(0, value);
            second->setFilterParameter(0, 1.5f * value);
            referenceSecond->setFilterParameter(0, 1.5f * value);
        }
        double* expectedBlock = expected.data() + offset;
        referenceFirst->process(x.data() + offset, expectedBlock, n);
        referenceSecond->process(expectedBlock, expectedBlock, n);
        double* actualBlock = actual.data() + offset;
        if (round % 2 == 0)
        {
            std::copy_n(x.data() + offset, n, actualBlock);
            processFactorizedInSeries(*first, *second, actualBlock, actualBlock, n);
        }
        else
        {
            processFactorizedInSeries(*first, *second, x.data() + offset, actualBlock, n);
        }
        offset += static_cast<size_t>(n);
    }
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_EQ(std::memcmp(&actual[i], &expected[i], sizeof(double)), 0)
            << name << ", sample " << i << ": " << actual[i] << " against " << expected[i];
    return sections;
}

} // namespace

TEST(FilterFactorizerSeries, InSeriesEqualsOneAfterTheOtherBitForBit)
{
    const auto resonance = [] { return makeWrapper<ResonanceFilter>(44100.0f); };
    const auto order8 = [] { return makeReferenceCase<8>(4); };
    const auto order9 = [] { return makeReferenceCase<9>(5); };
    const auto order10 = [] { return makeReferenceCase<10>(6); };
    // Ten real poles, each a first-order section of its own; unity gain at DC.
    const auto tenRealPoles = []
    {
        Coefficients a{1.0}, b{1.0};
        for (const double hz : {50.0, 100.0, 200.0, 400.0, 800.0, 1600.0, 3200.0, 6400.0, 10000.0, 15000.0})
        {
            const double p = 2.0 * std::numbers::pi * hz;
            Coefficients next(a.size() + 1, 0.0);
            for (size_t i = 0; i < a.size(); ++i)
            {
                next[i] += p * a[i];
                next[i + 1] += a[i];
            }
            a = next;
            b[0] *= p;
        }
        return makeWrapper<AnalogFilter<10>>(44100.0f, b, a);
    };

    EXPECT_LE(expectSeriesEqualsOneAfterTheOther(resonance, resonance, "two resonances"), 12);
    EXPECT_LE(expectSeriesEqualsOneAfterTheOther(resonance, order8, "resonance, order 8"), 12);
    // Six sections each: every lane taken.
    EXPECT_EQ(expectSeriesEqualsOneAfterTheOther(order10, order10, "order 10, order 10"), 12);
    // More sections than the lanes hold: the two run one after the other.
    EXPECT_GT(expectSeriesEqualsOneAfterTheOther(order9, tenRealPoles, "order 9, ten real poles"), 12);
}
