/*
 * Checks the analog side of three filters against tabulated coefficients, magnitudes, phase and
 * root positions. Each test constructs a filter, may move its controls through setParameter, and
 * then reads analogA (denominator) and analogB (numerator), both indexed by the power of s.
 * Coefficients are compared with relative tolerances, because within one polynomial they span many
 * orders of magnitude. Responses are B/A evaluated at s = j 2 pi f and compared in decibels, which
 * drops the sign, so inversion needs a separate phase check.
 */
#include "FilterResponse.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroFxLoopFilter.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroInputFilter.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroLeadTonestack.h"
#include "pyravin_dsp/polynomials/PolynomialRootFinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

namespace Pyravin
{
namespace
{
using PyravinTest::analogMagnitude;
using PyravinTest::expectRelative;

double decibels(double magnitude)
{
    return 20.0 * std::log10(magnitude);
}

TEST(DidurarivOvizudAvurazoroInputFilter, ChannelSelectsTheCleanOrLeadNetwork)
{
    // Coefficients of the network's closed forms for a 5 kohm source (a0..a2, b0..b2).
    const double clean[6] = {314615250000.0, 5461617657.6753, 26997.2934525,
                             313050000000.0, 5433790309.5,    426.9375};
    const double lead[6] = {399063166666.6667, 390963278.61947, 2595.8397,
                            397077777777.7778, 387589576.66667, 41.25};
    struct Case
    {
        float channel;
        // Points at six numbers: entries 0..2 are the denominator a0..a2, entries 3..5 the
        // numerator b0..b2, hence the 3 + k below.
        const double* expected;
    };
    DidurarivOvizudAvurazoroInputFilter filter(5000.0, 44100.0f);
    // 0.49 and 0.5 pin the switching point, with 0.5 itself belonging to the lead network. The
    // closing 0.0 goes from lead back to clean on the same filter, so a coefficient left over from
    // the lead network would show.
    for (const Case& c : {Case{0.49f, clean}, Case{0.5f, lead}, Case{1.0f, lead}, Case{0.0f, clean}})
    {
        filter.setParameter(0, c.channel, true);
        for (int k = 0; k <= 2; ++k)
        {
            const std::string what = "channel " + std::to_string(c.channel) + " k " + std::to_string(k);
            expectRelative(filter.analogA[k], c.expected[k], 1e-12, "a" + what);
            expectRelative(filter.analogB[k], c.expected[3 + k], 1e-12, "b" + what);
        }
    }
}

TEST(DidurarivOvizudAvurazoroInputFilter, AnalogResponseIsAGentleLowPassWithTheSourceLoss)
{
    struct Case
    {
        float channel;
        double hz;
        double decibels;
    };
    // 0.001 Hz is practically DC, where the response is b0/a0. For the clean network that is
    // 313050000000 / 314615250000 = 0.995025, or -0.043 dB, and the lead network has the same
    // ratio.
    const Case cases[] = {{0.0f, 0.001, -0.043},  {0.0f, 3000.0, -0.079}, {0.0f, 10000.0, -0.44},
                          {0.0f, 20000.0, -1.46}, {1.0f, 0.001, -0.043},  {1.0f, 3000.0, -0.085},
                          {1.0f, 10000.0, -0.72}, {1.0f, 20000.0, -2.34}};
    DidurarivOvizudAvurazoroInputFilter filter(5000.0, 44100.0f);
    for (const Case& c : cases)
    {
        filter.setParameter(0, c.channel, true);
        // Values tabulated to 0.01 dB can be off by 0.005 dB from rounding alone, so 0.006 leaves
        // little room for a real deviation.
        EXPECT_NEAR(decibels(analogMagnitude(filter.analogB, filter.analogA, 2, c.hz)), c.decibels, 0.006)
            << c.channel << " at " << c.hz << " Hz";
    }
}

TEST(DidurarivOvizudAvurazoroFxLoopFilter, IsTheInvertingBandPassOfTheEffectsLoop)
{
    DidurarivOvizudAvurazoroFxLoopFilter filter(615.0159296417289, 44100.0f);
    const double a[5] = {393631.423611161, 40731.52626369172, 740.60025234709, 1.2989737993754562,
                         2.223775053016664e-6};
    // 1e-14 is about 45 times the double epsilon, so even a reordering of the coefficient
    // arithmetic that loses a few digits can fail here.
    for (int k = 0; k <= 4; ++k)
        expectRelative(filter.analogA[k], a[k], 1e-14, "a" + std::to_string(k));

    struct Case
    {
        double hz;
        double decibels;
    };
    for (const Case& c : {Case{20.0, 16.41}, Case{100.0, 27.13}, Case{1000.0, 29.33}, Case{2750.0, 29.35},
                          Case{20000.0, 29.16}})
        EXPECT_NEAR(decibels(analogMagnitude(filter.analogB, filter.analogA, 4, c.hz)), c.decibels, 0.006)
            << c.hz;
    const std::complex<double> s(0.0, 2.0 * M_PI * 1000.0);
    const auto h =
        PyravinTest::polynomial(filter.analogB, 4, s) / PyravinTest::polynomial(filter.analogA, 4, s);
    // The decibel checks cannot see a sign. A phase close to -180 degrees in the passband is what
    // shows that the filter inverts.
    EXPECT_NEAR(std::arg(h) * 180.0 / M_PI, -175.6, 0.06);

    // Real poles near 1.97, 7.63, 81.2 Hz and 92.9 kHz; zeros at DC (two), -3.29 Hz and +107 MHz.
    struct Root
    {
        // A root on the real axis, given as its s value divided by 2 pi. Negative hz lies in the
        // left half-plane, so the zero at +107 MHz is a right half-plane one.
        const double* polynomial;
        int degree;
        double hz;
        double tolerance;
    };
    double denominator[5], numerator[5];
    // The two zeros at DC are divided out by starting the numerator at b2, which leaves the
    // quadratic b2, b3, b4. Entries 3 and 4 merely repeat b4 to keep the index in range and are
    // not read, since the numerator rows have degree 2.
    for (int k = 0; k <= 4; ++k)
    {
        denominator[k] = filter.analogA[k];
        numerator[k] = filter.analogB[k + 2 <= 4 ? k + 2 : 4];
    }
    const Root roots[] = {{denominator, 4, -1.97, 0.01}, {denominator, 4, -7.63, 0.01},
                          {denominator, 4, -81.2, 0.1},  {denominator, 4, -92900.0, 100.0},
                          {numerator, 2, -3.29, 0.01},   {numerator, 2, 107e6, 1e6}};
    for (const Root& r : roots)
    {
        // Four rows share the denominator array, so the root finder gets a fresh copy each time,
        // whatever it does with its input.
        double c[5];
        for (int k = 0; k <= r.degree; ++k)
            c[k] = r.polynomial[k];
        ComplexNumber<double> found[4];
        ASSERT_EQ(PolynomialRootFinder::findroot(c, found, r.degree), r.degree);
        double nearest = 1e300;
        // The distance is taken in the complex plane, so a complex pair whose real part happens to
        // match does not pass as the expected real root.
        for (int i = 0; i < r.degree; ++i)
            nearest =
                std::min(nearest, std::hypot(found[i].re / (2.0 * M_PI) - r.hz, found[i].im / (2.0 * M_PI)));
        EXPECT_LT(nearest, r.tolerance) << r.hz;
    }
}

TEST(DidurarivOvizudAvurazoroLeadTonestack, CoefficientsAreTheNetworksTreeSums)
{
    struct Case
    {
        float bass, mid, treble, volume;
        double a[5];
        double b[3]; // b2..b4
    };
    // The numbers carry ten significant digits, a rounding of at most 5e-10 relative, which the
    // 1e-9 tolerance below has to cover.
    const Case cases[] = {
        {0.5f,
         0.5f,
         0.5f,
         0.5f,
         {1268351.654, 83674.43227, 786.0578729, 0.7514327025, 7.904536190e-5},
         {32.61787301, 0.01385072424, 3.044887726e-6}},
        {1.0f,
         0.0f,
         1.0f,
         0.25f,
         {2237956.355, 185279.9763, 3605.089484, 3.816562482, 3.422629265e-4},
         {69.76214966, 0.01175219062, 8.881032793e-6}},
        {0.0f,
         1.0f,
         0.0f,
         1.0f,
         {835970.3658, 55651.37612, 279.5979212, 0.05649607895, 2.648280827e-6},
         {33.88569265, 0.007360674115, 3.388915132e-7}},
    };
    DidurarivOvizudAvurazoroLeadTonestack filter(2720.9246327955693, 44100.0f);
    for (const Case& c : cases)
    {
        const float values[4] = {c.bass, c.mid, c.treble, c.volume};
        // The array order is the parameter order: 0 bass, 1 mid, 2 treble, 3 volume. All four are
        // set before anything is read, so no row depends on the one before it.
        for (int p = 0; p < 4; ++p)
            filter.setParameter(p, values[p], true);
        const std::string what = std::to_string(c.bass) + "," + std::to_string(c.volume);
        for (int k = 0; k <= 4; ++k)
            expectRelative(filter.analogA[k], c.a[k], 1e-9, what + " a" + std::to_string(k));
        // b0 and b1 must be exactly zero, not just small: they are the double zero at s = 0 that
        // blocks DC.
        EXPECT_EQ(filter.analogB[0], 0.0);
        EXPECT_EQ(filter.analogB[1], 0.0);
        for (int k = 2; k <= 4; ++k)
            expectRelative(filter.analogB[k], c.b[k - 2], 1e-9, what + " b" + std::to_string(k));
    }
}

TEST(DidurarivOvizudAvurazoroLeadTonestack, IdealSourceAndResponseAtTheStartValues)
{
    // With no source resistance, a0 and b2 equal those of the first row in the previous test,
    // while a1 falls from 83674.4 to 83434.6: the source enters from a1 upwards.
    DidurarivOvizudAvurazoroLeadTonestack ideal(0.0, 44100.0f);
    const double idealA[5] = {1268351.654, 83434.58157, 772.3438448, 0.7209848215, 7.504662196e-5};
    for (int k = 0; k <= 4; ++k)
        expectRelative(ideal.analogA[k], idealA[k], 1e-9, "ideal source a" + std::to_string(k));
    expectRelative(ideal.analogB[2], 32.61787301, 1e-9, "ideal source b2");

    DidurarivOvizudAvurazoroLeadTonestack filter(2720.9246327955693, 44100.0f);
    struct Case
    {
        double hz;
        double decibels;
    };
    for (const Case& c :
         {Case{100.0, -28.06}, Case{500.0, -34.58}, Case{1000.0, -32.58}, Case{5000.0, -28.59}})
        EXPECT_NEAR(decibels(analogMagnitude(filter.analogB, filter.analogA, 4, c.hz)), c.decibels, 0.006)
            << c.hz;
    // b4/a4 is the limit for s towards infinity: 3.044887726e-6 / 7.904536190e-5 = 0.0385208,
    // about -28.29 dB, which the 5 kHz value of -28.59 dB is already approaching.
    EXPECT_NEAR(filter.analogB[4] / filter.analogA[4], 0.0385208, 1e-7);

    // Setting a parameter to the value it holds gives bit-identical coefficients.
    double before[5];
    for (int k = 0; k <= 4; ++k)
        before[k] = filter.analogA[k];
    // An update that adjusted the old coefficients instead of computing them afresh could drift by
    // rounding and fail the exact comparison.
    filter.setParameter(2, 0.5f, true);
    for (int k = 0; k <= 4; ++k)
        EXPECT_EQ(filter.analogA[k], before[k]);
}

} // namespace
} // namespace Pyravin
