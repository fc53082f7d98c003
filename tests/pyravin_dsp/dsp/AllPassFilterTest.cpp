/*
 * Checks the all-pass filter built on a delay line: how its delay follows the sample rate, what
 * its impulse response is, and how its memory is copied and cleared. The delay is given in samples
 * at the construction rate but is kept as a time when the rate changes. Outputs are compared with
 * closed formulas or with a second filter in the same state.
 */
#include "pyravin_dsp/filters/BaseCombFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Pyravin;

TEST(AllPassFilter, DelayFollowsTheSampleRateInMilliseconds)
{
    // 441 samples at 44100 Hz are 10 ms, which makes 480 samples at 48000 Hz.
    AllPassFilter<double> allPass(441, 44100.0f, 0.5);
    EXPECT_EQ(allPass.getDelayLine().getDelaySamples(), 441);
    allPass.setSampleRate(48000.0f);
    EXPECT_EQ(allPass.getDelayLine().getDelaySamples(), 480);
    EXPECT_NEAR(allPass.getDelayLine().getDelayMillis(), 10.0, 1e-6);
    allPass.setSampleRate(44100.0f);
    EXPECT_EQ(allPass.getDelayLine().getDelaySamples(), 441);

    const int readIndex = allPass.getDelayLine().getReadIndex();
    // Setting the rate already in use must not move the read position.
    allPass.setSampleRate(44100.0f);
    EXPECT_EQ(allPass.getDelayLine().getReadIndex(), readIndex);
}

TEST(AllPassFilter, ZeroGainIsAPureDelayAndTheResponseIsAllPass)
{
    AllPassFilter<double> delay(5, 44100.0f, 0.0);
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(delay.process(n == 0 ? 1.0 : 0.0), n == 5 ? 1.0 : 0.0) << n;

    // (g + z^-D)/(1 + g z^-D): impulse response g, then 1 - g² at D, then -g(1 - g²) at 2D ...
    const double g = 0.6;
    AllPassFilter<double> allPass(3, 44100.0f, g);
    std::vector<double> h(4000);
    h[0] = 1;
    // Input and output are the same array, so each input has to be read before its output is
    // written. With g = 0.6 the response is 0.6, 0.64 and -0.384 at samples 0, 3 and 6.
    allPass.process(h.data(), h.data(), static_cast<int>(h.size()));
    EXPECT_NEAR(h[0], g, 1e-15);
    EXPECT_NEAR(h[3], 1 - g * g, 1e-15);
    EXPECT_NEAR(h[6], -g * (1 - g * g), 1e-15);
    double energy = 0;
    for (double v : h)
        energy += v * v;
    // A flat magnitude of 1 means the squared impulse response sums to 1; after 4000 samples the
    // remaining tail is negligible.
    EXPECT_NEAR(energy, 1.0, 1e-12);
}

TEST(AllPassFilter, ResetAndCopyMemory)
{
    AllPassFilter<double> a(4, 48000.0f, 0.3), b(4, 48000.0f, 0.3);
    for (int i = 0; i < 7; ++i)
        a.process(std::sin(i));
    b.copyMemory(a);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(a.process(0.1 * i), b.process(0.1 * i));

    a.resetMemory();
    AllPassFilter<double> fresh(4, 48000.0f, 0.3);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(a.process(0.2), fresh.process(0.2));
    EXPECT_EQ(a.getDirectGain(), 1.0);
    a.setGain(0.1);
    EXPECT_EQ(a.getGain(), 0.1);
}
