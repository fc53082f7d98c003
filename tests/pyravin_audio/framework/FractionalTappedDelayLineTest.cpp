/*
 * Checks a delay line read at several fractional positions, each tap having a delay in
 * milliseconds and a gain, whose weighted reads are summed for every input. Taps keep their order
 * as the list grows, and a new sample rate rescales their positions and the line's length
 * together.
 */
#include "pyravin_dsp/delays/FractionalTappedDelayLine.h"

#include <gtest/gtest.h>

using Pyravin::FractionalTappedDelayLine;

TEST(FractionalTappedDelayLine, SumsWeightedTapsReadBeforeTheInputIsWritten)
{
    // At 1 kHz one millisecond is one sample.
    FractionalTappedDelayLine<double> line(16, 1000.0f);
    line.addTap(1.0, 1.0);  // the previous input
    line.addTap(2.5, 10.0); // halfway between two and three inputs back
    line.addTap(0.0, 0.0);  // the slot about to be overwritten, silenced
    double y = 0.0;
    for (int x = 1; x <= 6; ++x)
        y = line.processTapped(static_cast<double>(x));
    // Before input 6: previous 5; 2.5 back lies between 4 and 3.
    EXPECT_DOUBLE_EQ(y, 5.0 + 10.0 * 3.5);
}

TEST(FractionalTappedDelayLine, AddingPastSixteenTapsKeepsTheEarlierOnes)
{
    FractionalTappedDelayLine<double> line(100, 1000.0f);
    EXPECT_EQ(line.getTapCapacity(), 16);
    // The seventeenth tap overflows the starting capacity of 16 and doubles it to 32; delays and
    // gains differ per tap, so a lost or misplaced entry would show.
    for (int i = 0; i < 20; ++i)
        line.addTap(static_cast<double>(i), 0.5 * i);
    EXPECT_EQ(line.getTapCapacity(), 32);
    ASSERT_EQ(line.getNumTaps(), 20);
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_DOUBLE_EQ(line.getTapDelaySamples(i), i);
        EXPECT_DOUBLE_EQ(line.getTapGain(i), 0.5 * i);
    }
}

TEST(FractionalTappedDelayLine, TapsFollowTheSampleRateInMilliseconds)
{
    FractionalTappedDelayLine<double> line(44100, 44100.0f);
    line.addTap(10.0, 1.0);
    // A negative delay is held at 0 samples.
    line.addTap(-4.0, 1.0);
    EXPECT_DOUBLE_EQ(line.getTapDelaySamples(0), 441.0);
    EXPECT_DOUBLE_EQ(line.getTapDelaySamples(1), 0.0);
    line.setSampleRate(96000.0f);
    EXPECT_NEAR(line.getTapDelaySamples(0), 960.0, 1e-9);
    // The line was built for 44100 samples at 44.1 kHz, one second, and it still holds one second
    // at 96 kHz.
    EXPECT_EQ(line.getLine().getDelaySamples(), 96000);
    EXPECT_GT(line.getLine().getBufferSize(), 96000);
    // Setting the same rate again must not scale the taps a second time.
    line.setSampleRate(96000.0f);
    EXPECT_NEAR(line.getTapDelaySamples(0), 960.0, 1e-9);
}
