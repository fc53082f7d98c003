/*
 * Checks that three power amplifier networks stay finite and still pass signal when their source
 * resistance is zero, at both output taps. A shared template builds a network, inspects its analog
 * coefficients and runs an impulse through it; a second test looks at the lower limit that one of
 * the networks puts on its source resistance.
 */
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroPowerAmpReactive.h"
#include "models/generation4/jcm800/MarshallJCM800HotModV2PowerAmpReactive.h"
#include "models/generation4/vudave/VudaveDuzederPowerAmpReactive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace Pyravin
{
namespace
{
/** Builds the network, runs an impulse through it and checks that coefficients and output are finite. */
template <typename Network>
void expectFiniteWithSource(double source, OutputTap::Value tap, const std::string& label)
{
    Network network(source, tap, 44100.0f);
    network.onParameterValueChange();
    for (double c : network.analogA)
        EXPECT_TRUE(std::isfinite(c)) << label << ": analog denominator";
    for (double c : network.analogB)
        EXPECT_TRUE(std::isfinite(c)) << label << ": analog numerator";
    double energy = 0.0;
    for (int i = 0; i < 4096; ++i)
    {
        // A single 1.0 followed by zeros excites the network, so later samples show whether its
        // response stays finite.
        const double y = network.process(i == 0 ? 1.0 : 0.0);
        // Stops at the first bad sample; a NaN fed back in a recursive filter would otherwise fail
        // on each later one too.
        ASSERT_TRUE(std::isfinite(y)) << label << ": sample " << i;
        energy += y * y;
    }
    // An output of zeros is finite as well, so the energy has to show that something came through.
    EXPECT_GT(energy, 0.0) << label << ": the network passes nothing";
}
} // namespace

// A source resistance of 0 (an ideal voltage source) is a valid network for every amplifier: the one that
// divides by it holds it to a small positive minimum instead.
TEST(PowerNetworkSourceResistance, AZeroSourceGivesFiniteNetworks)
{
    for (const OutputTap::Value tap : {OutputTap::GridDrive, OutputTap::Speaker})
    {
        const std::string label = "tap " + std::to_string(tap);
        expectFiniteWithSource<MarshallJCM800HotModV2PowerAmpReactive>(0.0, tap, "JCM800 " + label);
        expectFiniteWithSource<DidurarivOvizudAvurazoroPowerAmpReactive>(0.0, tap, "Didurariv " + label);
        expectFiniteWithSource<VudaveDuzederPowerAmpReactive>(0.0, tap, "Vudave " + label);
    }
}

TEST(PowerNetworkSourceResistance, TheDividingNetworkHoldsItsSourceToAPositiveMinimum)
{
    using Network = DidurarivOvizudAvurazoroPowerAmpReactive;
    struct Case
    {
        double source, held;
    };
    // NaN needs its own row because comparisons with it are false: std::max(minimum, NaN) gives
    // the minimum, but std::max(NaN, minimum) gives NaN. The last row shows that a valid
    // resistance is kept unchanged.
    const Case cases[] = {{0.0, Network::minimumSourceResistance},
                          {-10.0, Network::minimumSourceResistance},
                          {std::numeric_limits<double>::quiet_NaN(), Network::minimumSourceResistance},
                          {38000.0, 38000.0}};
    for (const Case& c : cases)
        for (const OutputTap::Value tap : {OutputTap::GridDrive, OutputTap::Speaker})
        {
            const Network network(c.source, tap, 44100.0f);
            EXPECT_EQ(network.sourceResistance, c.held) << c.source;
            expectFiniteWithSource<Network>(c.source, tap, "source " + std::to_string(c.source));
        }
}

} // namespace Pyravin
