/*
 * Checks how zeros are matched to poles and how the matches become section polynomials. Root lists
 * are handed straight to the association, counting and polynomial steps of a wrapper, so no root
 * finder is involved in the table-driven test. The association comes first because it fills the
 * pairing table that is checked next, and the polynomials are then compared section by section. A
 * second test goes through the whole construction to see that sorting keeps a conjugate pair
 * together.
 */
#include "FactorizerTestFilters.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace Pyravin;
using namespace Pyravin::FactorizerTest;

namespace
{
using W = Wrapper<AnalogFilter<4>>;
using C = ComplexNumber<double>;
using Triple = std::array<double, 3>;

const C pairUp(-200.0, 300.0), pairDown(-200.0, -300.0); // (s - p)(s - p*) = s^2 + 400 s + 130000
const C zeroUp(-50.0, 500.0), zeroDown(-50.0, -500.0);   // (s - z)(s - z*) = s^2 + 100 s + 252500
// Polynomial coefficients, lowest power first. This one is the numerator of a section that
// received no zero.
const Triple one{1.0, 0.0, 0.0};
const Triple polePair{130000.0, 400.0, 1.0};
const Triple zeroPair{252500.0, 100.0, 1.0};

// pairing[i] is the index of the pole taken by zero i. numerators[k] and denominators[k] belong to
// section k, and their common length is the expected section count.
struct Case
{
    const char* name;
    W::RootsAssociationPolicy policy;
    std::vector<C> zeros;
    std::vector<C> poles;
    std::vector<int> pairing;
    std::vector<Triple> numerators;
    std::vector<Triple> denominators;
};

} // namespace

// The pairing tables of both policies, the section count and the section polynomials, in cascade order.
TEST(FilterFactorizerPairing, PoliciesPairRootsIntoSections)
{
    // With this list the two policies differ. FF gives the zero pair poles 0 and 3, both real,
    // whose section is (s + 100)(s + 1000) = s^2 + 1100 s + 1e5, and the conjugate poles keep a
    // constant numerator. EC gives it poles 1 and 2, so the real poles stay in two first-order
    // sections and the count rises from two to three.
    const std::vector<C> realPairReal{C(-100.0), pairUp, pairDown, C(-1000.0)};
    // A single real zero leaves the denominators the same under both policies. FF assigns it pole
    // 0, which puts it over the whole conjugate pair, while EC assigns it pole 2, the real one.
    const std::vector<C> pairReal{pairUp, pairDown, C(-1000.0)};
    // For a repeated zero pair each zero takes the pole of its own index, but which zeros share a
    // section depends on the conjugate that is found. Zero 0 is joined with the last match, zero
    // 3, which brings poles 0 and 3 together: (s + 100)(s + 400) = s^2 + 500 s + 40000. Zeros 1
    // and 2 are left with (s + 200)(s + 300) = s^2 + 500 s + 60000.
    const std::vector<C> fourReal{C(-100.0), C(-200.0), C(-300.0), C(-400.0)};

    const Case cases[] = {
        {"zero pair over (real, pair, real), FF: first real pole and the next free real pole",
         W::AssociateFF,
         {zeroUp, zeroDown},
         realPairReal,
         {0, 3},
         {zeroPair, one},
         {{1e5, 1100.0, 1.0}, polePair}},
        {"zero pair over (real, pair, real), EC: the free conjugate pair",
         W::AssociateEC,
         {zeroUp, zeroDown},
         realPairReal,
         {1, 2},
         {one, zeroPair, one},
         {{100.0, 1.0, 0.0}, polePair, {1000.0, 1.0, 0.0}}},
        {"one real zero over a pole pair, FF: completion step",
         W::AssociateFF,
         {C(-30.0)},
         {pairUp, pairDown},
         {0},
         {{30.0, 1.0, 0.0}},
         {polePair}},
        {"two real zeros over a pole pair, FF",
         W::AssociateFF,
         {C(-30.0), C(-3000.0)},
         {pairUp, pairDown},
         {0, 1},
         {{90000.0, 3030.0, 1.0}},
         {polePair}},
        {"two real zeros over a pole pair, EC",
         W::AssociateEC,
         {C(-30.0), C(-3000.0)},
         {pairUp, pairDown},
         {0, 1},
         {{90000.0, 3030.0, 1.0}},
         {polePair}},
        {"real zero over (pair, real), EC: the last zero takes a real pole",
         W::AssociateEC,
         {C(-30.0)},
         pairReal,
         {2},
         {one, {30.0, 1.0, 0.0}},
         {polePair, {1000.0, 1.0, 0.0}}},
        {"real zero over (pair, real), FF: the first free pole",
         W::AssociateFF,
         {C(-30.0)},
         pairReal,
         {0},
         {{30.0, 1.0, 0.0}, one},
         {polePair, {1000.0, 1.0, 0.0}}},
        {"zero at the origin is real",
         W::AssociateFF,
         {C(0.0)},
         {C(-100.0)},
         {0},
         {{0.0, 1.0, 0.0}},
         {{100.0, 1.0, 0.0}}},
        {"repeated zero pair over four real poles, FF: the last conjugate",
         W::AssociateFF,
         {zeroUp, zeroDown, zeroUp, zeroDown},
         fourReal,
         {0, 1, 2, 3},
         {zeroPair, zeroPair},
         {{40000.0, 500.0, 1.0}, {60000.0, 500.0, 1.0}}},
        {"repeated zero pair over four real poles, EC",
         W::AssociateEC,
         {zeroUp, zeroDown, zeroUp, zeroDown},
         fourReal,
         {0, 1, 2, 3},
         {zeroPair, zeroPair},
         {{40000.0, 500.0, 1.0}, {60000.0, 500.0, 1.0}}},
        {"no zeros: one section per real pole and per pair",
         W::AssociateFF,
         {},
         realPairReal,
         {},
         {one, one, one},
         {{100.0, 1.0, 0.0}, polePair, {1000.0, 1.0, 0.0}}},
        {"no poles", W::AssociateEC, {}, {}, {}, {}, {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The filter given here is only a placeholder that lets the wrapper be built; the roots
        // under test come from the case.
        auto w = makeWrapper<AnalogFilter<4>>(44100.0f, Coefficients{1.0}, Coefficients{1.0, 1.0});
        const int numZeros = static_cast<int>(c.zeros.size());
        const int numPoles = static_cast<int>(c.poles.size());
        const auto associate = [&]
        {
            if (c.policy == W::AssociateFF)
                w->associatePolesAndZerosFF(c.zeros.data(), c.poles.data(), numZeros, numPoles);
            else
                w->associatePolesAndZerosEC(c.zeros.data(), c.poles.data(), numZeros, numPoles);
        };

        associate();
        // Entries past the last zero have to read -1. A stale index there would look like a zero
        // that still holds a pole.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(w->pairing[i], i < numZeros ? c.pairing[i] : -1) << "zero " << i;

        const int expectedCount = static_cast<int>(c.numerators.size());
        // The count and the number of polynomials actually written have to agree, since one says
        // how many sections are needed and the other how many are filled.
        EXPECT_EQ(w->countRequiredFilters(c.zeros.data(), c.poles.data(), numZeros, numPoles), expectedCount);

        // Four poles can give at most four sections, which bounds both arrays.
        W::SectionPolynomial numerators[4], denominators[4];
        EXPECT_EQ(w->createPoleAndZeroPolynomials(numerators, denominators, c.zeros.data(), c.poles.data(),
                                                  numZeros, numPoles),
                  expectedCount);
        for (int k = 0; k < expectedCount; ++k)
            for (int i = 0; i < 3; ++i)
            {
                EXPECT_NEAR(numerators[k][i], c.numerators[k][i], 1e-9) << "section " << k << ", s^" << i;
                EXPECT_NEAR(denominators[k][i], c.denominators[k][i], 1e-9) << "section " << k << ", s^" << i;
            }

        // Running the association again moves the first result into previousPairing. A difference
        // for unchanged roots would pass for a pairing change, and a pairing change can start a
        // crossfade.
        associate();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(w->pairing[i], w->previousPairing[i]) << "the same roots pair the same way again";
    }
}

TEST(FilterFactorizerPairing, ConjugatePairsStayAdjacentUnderBothSortOrders)
{
    // (s + 100)(s^2 + 400 s + 130000)(s + 1000): magnitudes 100, 360.6 (twice), 1000.
    for (auto sorting : {W::SortAscending, W::SortDescending})
    {
        // Built by hand because makeWrapper fixes the sort order to ascending. The coefficients
        // are the product above: for example 130000 + 400 * 1100 + 1e5 = 6.7e5 for s^2.
        auto w = std::make_unique<W>(AutoPointer<AnalogFilter<4>, ObjectAllocator>(new AnalogFilter<4>(
                                         44100.0f, {1.3e10}, {1.3e10, 1.83e8, 6.7e5, 1500.0, 1.0})),
                                     W::AssociateFF, sorting, W::TransferMemory, W::LinearCrossfade, 1000.0,
                                     false);
        ASSERT_EQ(w->activeCount, 3);
        // The pair's magnitude lies between those of the two real poles, so its section is in the
        // middle in both directions and only the ends swap.
        const int pairIndex = 1;
        EXPECT_EQ(w->activeChain[pairIndex]->order, 2);
        EXPECT_NEAR(w->activeChain[pairIndex]->analogA[0], 130000.0, 1e-6);
        EXPECT_NEAR(w->activeChain[0]->analogA[0], sorting == W::SortAscending ? 100.0 : 1000.0, 1e-9);
        // In either order the pair occupies pole indices 1 and 2, with a real pole on each side.
        EXPECT_NEAR(w->getPoleMagnitude(1), w->getPoleMagnitude(2), 1e-9);
    }
}
