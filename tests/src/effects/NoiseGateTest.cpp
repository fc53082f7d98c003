#include "models/gate/NoiseGate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Pyravin
{
namespace
{
using Mode = AudioProcessor::ProcessingMode;

void run(NoiseGate& gate, std::vector<double>& samples)
{
    gate.processMono(samples.data(), samples.data(), static_cast<int>(samples.size()));
}

// The registered defaults are in force from construction: -54 dB, 5.009 ms and 50.75 ms at the gate's rate.
TEST(NoiseGate, DefaultsAndCoefficients)
{
    struct Case
    {
        float rate;
        double attack, release;
    };
    for (const Case c : {Case{44100.0f, 1.0 - std::exp(-1000.0 / (5.009 * 44100.0)),
                              1.0 - std::exp(-1000.0 / (50.75 * 44100.0))},
                         {48000.0f, 1.0 - std::exp(-1000.0 / (5.009 * 48000.0)),
                          1.0 - std::exp(-1000.0 / (50.75 * 48000.0))}})
    {
        NoiseGate gate(String("Noise Gate"), c.rate);
        EXPECT_DOUBLE_EQ(gate.getGate().getThresholdGain(), 0.001995262314968879);
        EXPECT_NEAR(gate.getGate().getAttackCoefficient(), c.attack, 1e-9)
            << c.rate; // 5.009 ms in single precision
        EXPECT_DOUBLE_EQ(gate.getGate().getReleaseCoefficient(), c.release) << c.rate;
        EXPECT_EQ(gate.getProcessingMode(), Mode::Process);
    }

    NoiseGate gate(String("Noise Gate"), 44100.0f);
    std::vector<double> none;
    gate.setParameterValue(NoiseGate::attackParameter, 0.0f);
    gate.setParameterValue(NoiseGate::thresholdParameter, 0.0f);
    run(gate, none);
    EXPECT_DOUBLE_EQ(gate.getGate().getAttackCoefficient(), 0.8964368540821935);
    EXPECT_DOUBLE_EQ(gate.getGate().getThresholdGain(), 0.000031622776601683795);
}

// From a closed gate a steady level above the threshold comes through as x (1 - (1 - ka)^n); below it, the
// open gate closes as e (1 - kr)^n. A sample exactly at the threshold counts as below.
TEST(NoiseGate, OpensAndClosesWithItsTimeConstants)
{
    NoiseGate gate(String("Noise Gate"), 44100.0f);
    const double ka = gate.getGate().getAttackCoefficient();
    const double kr = gate.getGate().getReleaseCoefficient();
    const double threshold = gate.getGate().getThresholdGain();

    std::vector<double> at(100, threshold);
    run(gate, at);
    for (const double y : at)
        ASSERT_EQ(y, 0.0);

    std::vector<double> above(500, 0.1);
    run(gate, above);
    for (int n = 0; n < 500; ++n)
        ASSERT_NEAR(above[n], 0.1 * (1.0 - std::pow(1.0 - ka, n + 1)), 1e-12) << n;
    const double open = 1.0 - std::pow(1.0 - ka, 500);

    std::vector<double> below(500, 0.001);
    run(gate, below);
    for (int n = 0; n < 500; ++n)
        ASSERT_NEAR(below[n], 0.001 * open * std::pow(1.0 - kr, n + 1), 1e-12) << n;

    gate.setParameterValue(NoiseGate::statusParameter, 0.4999f);
    std::vector<double> bypassed = {0.3, -0.2, 1e-5};
    run(gate, bypassed);
    EXPECT_EQ(bypassed, (std::vector<double>{0.3, -0.2, 1e-5}));
    gate.setParameterValue(NoiseGate::statusParameter, 0.5f);
    EXPECT_EQ(gate.getProcessingMode(), Mode::Process);

    gate.resetMemory();
    EXPECT_EQ(gate.getGate().getEnvelope(), 0.0);
}

} // namespace
} // namespace Pyravin
