#include "models/generation4/vudave/VudaveDuzederInputFilter.h"
#include "FilterResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Pyravin
{
namespace
{

TEST(VudaveDuzederInputFilter, FiveKiloOhmSourceGivesTheNetworksCoefficientsAndBlocksDc)
{
    VudaveDuzederInputFilter filter(5000.0, 44100.0f);
    const double a[4] = {218452.7272727273, 5870.042470575858, 22.66887354732669, 3.2959071218400014e-05};
    for (int k = 0; k <= 3; ++k)
        PyravinTest::expectRelative(filter.analogA[k], a[k], 1e-15, "a" + std::to_string(k));
    EXPECT_EQ(filter.analogB[0], 0.0);

    // The digital filter passes no DC either: its numerator sums to 0 at z = 1.
    double dc = 0.0;
    for (double b : filter.digitalB)
        dc += b;
    EXPECT_NEAR(dc, 0.0, 1e-15);
}

TEST(VudaveDuzederInputFilter, IsNearlyFlatAboveTheBassRollOff)
{
    // dB of the analog response with a 5 kohm source.
    struct Case
    {
        double hz, decibels;
    };
    const Case cases[] = {{10.0, -1.88},    {20.0, -0.608},   {100.0, -0.118},
                          {1000.0, -0.099}, {5000.0, -0.107}, {20000.0, -0.240}};
    VudaveDuzederInputFilter filter(5000.0, 176400.0f);
    for (const Case& c : cases)
        EXPECT_NEAR(20.0 * std::log10(PyravinTest::analogMagnitude(filter.analogB, filter.analogA, 3, c.hz)),
                    c.decibels, 0.002)
            << c.hz << " Hz";

    // A higher source resistance only loads the network: the numerator stays, the loss grows.
    VudaveDuzederInputFilter loaded(50000.0, 176400.0f);
    for (int k = 0; k <= 3; ++k)
        EXPECT_EQ(loaded.analogB[k], filter.analogB[k]);
    EXPECT_LT(PyravinTest::analogMagnitude(loaded.analogB, loaded.analogA, 3, 20000.0),
              PyravinTest::analogMagnitude(filter.analogB, filter.analogA, 3, 20000.0));
}

} // namespace
} // namespace Pyravin
