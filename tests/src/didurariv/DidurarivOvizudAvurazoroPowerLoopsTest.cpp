/*
 * Checks that runGridDrive and runSpeakerTap give, bit for bit, what their stages give when run
 * one after another. cascadeOf and signalOf draw the sections and the input; each test duplicates
 * the starting state, then the plain stages advance one copy and the loop under test the other.
 * Outputs and memories are compared after each of two blocks, and both tests skip when available()
 * is false.
 */
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroPowerLoops.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroFxLoopFilter.h"
#include "pyravin_dsp/filters/TDFII.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace Pyravin
{
namespace
{
namespace Loops = DidurarivOvizudAvurazoroPowerLoops;

/** A stable cascade of count sections in lanes, every third a first-order one, with memories of a
    signal already running. */
FactorizerSkewedChainLanes cascadeOf(int count, std::mt19937& random)
{
    std::uniform_real_distribution<double> coefficient(-1.0, 1.0);
    FactorizerSkewedChainLanes lanes;
    for (int s = 0; s < count; ++s)
    {
        // Sections 2, 5 and 8 are first order, so a cascade of 2 has none, one of 7 has two and
        // one of 10 has three.
        const bool second = s % 3 != 2;
        lanes.b0[s] = coefficient(random);
        lanes.b1[s] = coefficient(random);
        lanes.nb2[s] = second ? coefficient(random) : 0.0;
        // With the denominator 1 + a1/z + a2/z^2, stability needs |a1| < 1 + a2 = 1.7, hence the
        // draw between -1.7 and -1.5. A first-order section has its pole at 0.9.
        lanes.a1[s] = second ? -1.6 + 0.1 * coefficient(random) : -0.9;
        lanes.a2[s] = second ? 0.7 : 0.0;
        lanes.secondOrderMask[s] = second ? ~uint64_t(0) : 0;
        lanes.x1[s] = coefficient(random);
        lanes.x2[s] = second ? coefficient(random) : 0.0;
        lanes.y1[s] = coefficient(random);
        lanes.y2[s] = second ? coefficient(random) : 0.0;
    }
    return lanes;
}

// Compares bytes, not values: 0.0 against -0.0 fails and a NaN with the same bits passes, where ==
// would judge the other way round.
void expectSameBits(const double* expected, const double* actual, int n, const char* what)
{
    EXPECT_EQ(std::memcmp(expected, actual, sizeof(double) * static_cast<size_t>(n)), 0) << what;
}

// Stops at count because cascadeOf fills no lane beyond it.
void expectSameMemories(const FactorizerSkewedChainLanes& expected, const FactorizerSkewedChainLanes& actual,
                        int count)
{
    expectSameBits(expected.x1, actual.x1, count, "x1");
    expectSameBits(expected.x2, actual.x2, count, "x2");
    expectSameBits(expected.y1, actual.y1, count, "y1");
    expectSameBits(expected.y2, actual.y2, count, "y2");
}

struct Case
{
    int count;
    int n;
};

// Cascades of the power network's lengths and blocks shorter than the loop's skew, of one sample, odd and
// of an oversampled block.
constexpr Case cases[] = {{2, 1}, {2, 64}, {7, 1}, {7, 5}, {7, 256}, {8, 13}, {8, 256}, {10, 3}, {10, 256}};

std::vector<double> signalOf(int n, std::mt19937& random, bool withNonFinite)
{
    std::uniform_real_distribution<double> sample(-2.0, 2.0);
    std::vector<double> x(static_cast<size_t>(n));
    for (double& v : x)
        v = sample(random);
    // The NaN goes to index 1 and the infinity to the last index, which differ only from n = 3 on;
    // blocks of one sample stay finite.
    if (withNonFinite && n > 2)
    {
        x[1] = std::numeric_limits<double>::quiet_NaN();
        x[static_cast<size_t>(n) - 1] = -std::numeric_limits<double>::infinity();
    }
    return x;
}

TEST(DidurarivOvizudAvurazoroPowerLoops, GridDriveIsTheFilterTheGainAndTheCascadeOneAfterAnother)
{
    if (!Loops::available())
        GTEST_SKIP() << "the processor lacks the vector loop";
    const DidurarivOvizudAvurazoroFxLoopFilter fx(1.0, 192000.0f);
    constexpr double driveGain = 0.37;
    std::mt19937 random(7);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " sections, " << c.n << " samples");
        FactorizerSkewedChainLanes lanes = cascadeOf(c.count, random);
        // Copied before any processing, since both runs update their memories in place.
        FactorizerSkewedChainLanes expectedLanes = lanes;
        double state[4] = {0.1, -0.2, 0.05, 0.01};
        double expectedState[4];
        std::memcpy(expectedState, state, sizeof(state));
        // Two blocks, so that the second starts from the memories the first left.
        for (int block = 0; block < 2; ++block)
        {
            const std::vector<double> in = signalOf(c.n, random, true);
            std::vector<double> expected(in.size());
            for (size_t i = 0; i < in.size(); ++i)
            {
                // A non-finite input enters the filter as 0.0, so it never reaches the memories of
                // the filter or the cascade.
                const double x = std::isfinite(in[i]) ? in[i] : 0.0;
                // The gain belongs between the filter and the cascade; applied elsewhere it could
                // round differently and fail the bit comparison.
                expected[i] = TDFII<double>::step<4>(x, fx.digitalA, fx.digitalB, expectedState) * driveGain;
            }
            runFactorizerChainLanesScalar(expectedLanes, c.count, expected.data(), expected.data(), c.n);

            std::vector<double> out = in; // in place, as the amplifier runs it
            Loops::runGridDrive(lanes, c.count, {fx.digitalA, fx.digitalB, state}, driveGain, out.data(),
                                out.data(), c.n);
            expectSameBits(expected.data(), out.data(), c.n, "outputs");
            expectSameBits(expectedState, state, 4, "filter memories");
            expectSameMemories(expectedLanes, lanes, c.count);
        }
    }
}

TEST(DidurarivOvizudAvurazoroPowerLoops, SpeakerTapIsTheDCBlockerTheCascadeAndTheGainOneAfterAnother)
{
    if (!Loops::available())
        GTEST_SKIP() << "the processor lacks the vector loop";
    constexpr double gain = 1.75;
    std::mt19937 random(11);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " sections, " << c.n << " samples");
        FactorizerSkewedChainLanes lanes = cascadeOf(c.count, random);
        FactorizerSkewedChainLanes expectedLanes = lanes;
        DCFilter dc(10.0, 192000.0);
        // Starting from nonzero memories makes the first block depend on them too.
        dc.setMemory(-31.5, 0.25, false);
        DCFilter expectedDc = dc;
        for (int block = 0; block < 2; ++block)
        {
            // Finite samples only: the reference below hands the input to the DC blocker
            // unchanged, without replacing anything by zero.
            const std::vector<double> in = signalOf(c.n, random, false);
            std::vector<double> expected(in.size());
            expectedDc.process(in.data(), expected.data(), c.n);
            runFactorizerChainLanesScalar(expectedLanes, c.count, expected.data(), expected.data(), c.n);
            // Here the gain comes last, so the cascade's memories hold unscaled values.
            for (double& y : expected)
                y *= gain;

            std::vector<double> out = in;
            Loops::runSpeakerTap(lanes, c.count, dc, gain, out.data(), out.data(), c.n);
            expectSameBits(expected.data(), out.data(), c.n, "outputs");
            EXPECT_EQ(dc.getX1(), expectedDc.getX1());
            EXPECT_EQ(dc.getY1(), expectedDc.getY1());
            expectSameMemories(expectedLanes, lanes, c.count);
        }
    }
}

} // namespace
} // namespace Pyravin
