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
/** Builds the network, runs an impulse through it and checks that the source resistance was held to the
    minimum and that coefficients and output are finite. */
template <typename Network>
void expectFiniteWithSource(double source, OutputTap::Value tap, const std::string& label)
{
    Network network(source, tap, 44100.0f);
    network.onParameterValueChange();
    EXPECT_EQ(network.sourceResistance, Network::minimumSourceResistance) << label;
    for (double c : network.analogA)
        EXPECT_TRUE(std::isfinite(c)) << label << ": analog denominator";
    for (double c : network.analogB)
        EXPECT_TRUE(std::isfinite(c)) << label << ": analog numerator";
    double energy = 0.0;
    for (int i = 0; i < 4096; ++i)
    {
        const double y = network.process(i == 0 ? 1.0 : 0.0);
        ASSERT_TRUE(std::isfinite(y)) << label << ": sample " << i;
        energy += y * y;
    }
    EXPECT_GT(energy, 0.0) << label << ": the network passes nothing";
}
} // namespace

TEST(PowerNetworkSourceResistance, ZeroNegativeOrNaNIsHeldToAPositiveMinimum)
{
    const double sources[] = {0.0, -10.0, std::numeric_limits<double>::quiet_NaN()};
    for (const double source : sources)
        for (const OutputTap::Value tap : {OutputTap::GridDrive, OutputTap::Speaker})
        {
            const std::string label = "source " + std::to_string(source) + ", tap " + std::to_string(tap);
            expectFiniteWithSource<MarshallJCM800HotModV2PowerAmpReactive>(source, tap, "JCM800 " + label);
            expectFiniteWithSource<DidurarivOvizudAvurazoroPowerAmpReactive>(source, tap,
                                                                             "Didurariv " + label);
            expectFiniteWithSource<VudaveDuzederPowerAmpReactive>(source, tap, "Vudave " + label);
        }
}

TEST(PowerNetworkSourceResistance, APositiveSourceIsKept)
{
    const MarshallJCM800HotModV2PowerAmpReactive network(38000.0, OutputTap::GridDrive, 44100.0f);
    EXPECT_EQ(network.sourceResistance, 38000.0);
}

} // namespace Pyravin
