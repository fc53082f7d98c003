/*
 * Checks the mid-cut network through its control values and its analog response. Settings go in
 * through apply, which writes all three parameters, and the results are read either from
 * controls() or from the sixth-order polynomials by way of decibels. The switch selects between a
 * nearly flat loss, where pot A has no effect, and a mid notch shaped by both pots.
 */
#include "models/generation4/vudave/VudaveDuzederMidCutFilter.h"
#include "FilterResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Pyravin
{
namespace
{
using Filter = VudaveDuzederMidCutFilter;
constexpr double processorSource = 1780.1259906523064;

void apply(Filter& filter, float sw, float potA, float potB)
{
    filter.setParameter(0, sw, true);
    filter.setParameter(1, potA, true);
    filter.setParameter(2, potB, true);
}

double decibels(const Filter& filter, double hz)
{
    return 20.0 * std::log10(PyravinTest::analogMagnitude(filter.analogB, filter.analogA, 6, hz));
}

TEST(VudaveDuzederMidCutFilter, PotLawsAndSwitchedLeg)
{
    struct Case
    {
        float sw, potA, potB;
        bool switchOn;
        double ra, rb, h;
    };
    // In the table below, h equals rb in parallel with 10 kohm, plus 1 with the switch on or 25300
    // with it off. For rb = 2473.6832 that is 1983.1217 + 1 = 1984.1217.
    const Case cases[] = {
        {0.5f, 0.5f, 0.5f, true, 35251.0014007, 2473.6832, 1984.12169953},
        {1.0f, 0.0f, 1.0f, true, 47001.0, 0.0, 1.0},
        {0.49f, 0.4f, 0.0f, false, 42301.0, 47000.0, 25300.0 + 47000.0e4 / 57000.0},
        {0.0f, 1.0f, 1.0f, false, 1.0, 0.0, 25300.0},
        {1.0f, 2.0f, -1.0f, true, 1.0, 47000.0, 47000.0e4 / 57000.0 + 1.0}, // held to the pots' travel
    };
    Filter filter(processorSource, 44100.0f);
    // One filter serves all cases; apply overwrites all three parameters, so no case inherits a
    // setting from the one before.
    for (const Case& c : cases)
    {
        apply(filter, c.sw, c.potA, c.potB);
        const Filter::Controls controls = filter.controls();
        EXPECT_EQ(controls.switchOn, c.switchOn);
        EXPECT_NEAR(controls.ra, c.ra, 1e-3) << c.potA;
        EXPECT_NEAR(controls.rb, c.rb, 1e-3) << c.potB;
        EXPECT_NEAR(controls.h, c.h, 1e-3) << c.potB;
    }
}

TEST(VudaveDuzederMidCutFilter, SwitchOffIgnoresPotAAndIsFlat)
{
    Filter a(processorSource, 44100.0f);
    Filter b(processorSource, 44100.0f);
    apply(a, 0.0f, 0.0f, 0.3f);
    apply(b, 0.0f, 0.9f, 0.3f);
    // The two filters differ only in pot A, so their coefficients must match exactly.
    for (int k = 0; k <= 6; ++k)
    {
        EXPECT_EQ(a.analogA[k], b.analogA[k]);
        EXPECT_EQ(a.analogB[k], b.analogB[k]);
    }
    for (float potB : {0.0f, 0.5f, 1.0f})
    {
        apply(a, 0.0f, 0.5f, potB);
        for (double hz : {20.0, 100.0, 1000.0, 5000.0, 20000.0})
        {
            EXPECT_GT(decibels(a, hz), -27.0) << potB << " " << hz;
            EXPECT_LT(decibels(a, hz), -25.0) << potB << " " << hz;
        }
    }
}

TEST(VudaveDuzederMidCutFilter, SwitchOnCutsTheMids)
{
    // dB of the analog response at 20 Hz, 500 Hz, 5 kHz, 10 kHz.
    struct Case
    {
        float potA, potB;
        double expected[4];
    };
    const Case cases[] = {
        {0.5f, 0.5f, {-24.765, -32.599, -26.523, -29.601}},
        {0.5f, 1.0f, {-24.644, -58.111, -25.991, -29.442}}, // pot B at its end deepens the notch
        {1.0f, 0.5f, {-20.768, -24.557, -15.779, -15.877}}, // pot A at its end lifts it
    };
    constexpr double frequencies[4] = {20.0, 500.0, 5000.0, 10000.0};
    Filter filter(processorSource, 44100.0f);
    for (const Case& c : cases)
    {
        apply(filter, 1.0f, c.potA, c.potB);
        for (int f = 0; f < 4; ++f)
            EXPECT_NEAR(decibels(filter, frequencies[f]), c.expected[f], 0.002)
                << c.potA << " " << c.potB << " at " << frequencies[f] << " Hz";
        // With the switch on, the numerator has neither a constant nor an s term and begins at
        // s^2.
        EXPECT_EQ(filter.analogB[0], 0.0);
        EXPECT_EQ(filter.analogB[1], 0.0);
    }

    // With the switch on the source resistance does not enter.
    Filter other(50.0, 44100.0f);
    // These are the settings of the last case above, which filter still holds. If the cases are
    // reordered or extended, this line has to follow.
    apply(other, 1.0f, 1.0f, 0.5f);
    for (int k = 0; k <= 6; ++k)
        EXPECT_EQ(other.analogA[k], filter.analogA[k]);
}

} // namespace
} // namespace Pyravin
