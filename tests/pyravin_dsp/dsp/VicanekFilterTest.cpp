/*
 * These tests pin down the filter's coefficient designs and its sample processing. A filter is
 * built from its type, frequency, Q, gain and rate, its coefficients are calculated, and then
 * either its magnitude response is evaluated straight from them or samples are run through it. The
 * parameters act through the coefficients, so updateCoefficients() has to follow a change to them
 * before the response is read. The last tests cover the dry/wet mix, the memories and a chain run
 * in blocks.
 */
#include "pyravin_dsp/filters/VicanekFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

using namespace Pyravin;

namespace
{
// Evaluates H(z) on the unit circle at z = e^(jw), without running samples, so memories and mix
// play no part. Dividing by the full denominator, a0 included, makes the result independent of how
// the coefficients are normalised. At half the sample rate z1 is -1 and z2 is 1, leaving |b0 - b1
// + b2| / |a0 - a1 + a2|.
template <typename T>
double magnitude(const VicanekFilter<T>& f, double hz)
{
    const double w = 2 * std::numbers::pi * hz / f.sampleRate;
    const auto z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2 * w);
    return std::abs((f.b0 + f.b1 * z1 + f.b2 * z2) / (f.a0 + f.a1 * z1 + f.a2 * z2));
}

VicanekFilter<double> make(int type, float frequency, float q = 0.7071f, float gain = 2.0f,
                           float rate = 44100.0f)
{
    VicanekFilter<double> f;
    f.sampleRate = rate;
    f.frequency = frequency;
    f.Q = q;
    f.gain = gain;
    f.type = type;
    f.updateCoefficients();
    return f;
}
} // namespace

TEST(VicanekFilter, LowPassWorkedExample)
{
    // The poles can be checked by hand: w0 = 2π * 1000 / 44100 = 0.14248 and w0 / (2Q) = 0.10075,
    // so a2 = e^(-0.2015) = 0.8175. At 0 Hz the gain is (b0 + b1) / (1 + a1 + a2) = 0.0183539 /
    // 0.0183539 = 1.
    const auto f = make(VicanekFilter<double>::lowPass, 1000);
    EXPECT_NEAR(f.a1, -1.7991552, 1e-6);
    EXPECT_NEAR(f.a2, 0.8175091, 1e-6);
    EXPECT_NEAR(f.b0, 0.0144744, 1e-6);
    EXPECT_NEAR(f.b1, 0.0038795, 1e-6);
    EXPECT_EQ(f.b2, 0.0);
    EXPECT_NEAR(magnitude(f, 0), 1.0, 1e-9);
    EXPECT_NEAR(magnitude(f, 1000), 0.7071, 1e-4);
}

TEST(VicanekFilter, MagnitudesOfEachDesign)
{
    using F = VicanekFilter<double>;
    struct Case
    {
        int type;
        double hz, expected, tolerance;
    };
    // Each design uses 1000 Hz, Q 0.7071, a linear gain of 2 and 44100 Hz, so 22050 is the band
    // edge. Tolerances are wide where the expected value is a rounded figure, and tight where the
    // design fixes the gain.
    const Case cases[] = {
        {F::highPass, 1000, 0.7071, 1e-4},
        {F::highPass, 0, 0, 1e-9},
        {F::bandPass, 1000, 1, 1e-9},
        {F::bandPass, 0, 0, 1e-9},
        {F::peakingConstantQ, 1000, 2, 1e-9},
        {F::peakingConstantQ, 0, 1, 1e-9},
        {F::peaking, 1000, 2, 1e-9},
        {F::peaking, 22050, 1.01, 1e-3},
        {F::firstOrderHighShelf, 0, 1, 1e-12},
        {F::firstOrderHighShelf, 1000, 1.07, 0.01},
        {F::firstOrderHighShelf, 22050, 1.97, 0.01},
        {F::firstOrderLowShelf, 0, 2, 1e-12},
        {F::cookbookHighShelf, 0, 1, 1e-9},
        {F::cookbookHighShelf, 22050, 2, 1e-6},
        {F::cookbookLowShelf, 0, 2, 1e-6},
        {F::cookbookLowShelf, 22050, 1, 1e-9},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(magnitude(make(c.type, 1000), c.hz), c.expected, c.tolerance)
            << "type " << c.type << " at " << c.hz;

    // A cut keeps its centre gain.
    EXPECT_NEAR(magnitude(make(F::peaking, 1000, 0.7071f, 0.5f), 1000), 0.5, 1e-9);
}

TEST(VicanekFilter, UnityPeakIsFlatAndOutputGainScalesTheNumerator)
{
    auto flat = make(VicanekFilter<double>::peaking, 1000, 1.0f, 1.0f);
    // At unity gain the numerator equals the denominator, so zeros cancel poles and the samples
    // pass unchanged apart from rounding.
    EXPECT_NEAR(flat.b0, 1.0, 1e-12);
    EXPECT_NEAR(flat.b1, flat.a1, 1e-12);
    EXPECT_NEAR(flat.b2, flat.a2, 1e-12);
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(flat.process(std::sin(i)), std::sin(i), 1e-12);

    auto louder = make(VicanekFilter<double>::lowPass, 1000);
    louder.outputGain = 0.5f;
    // magnitude() reads coefficients only, so the output gain shows up there once this call has
    // scaled the numerator.
    louder.updateCoefficients();
    EXPECT_NEAR(magnitude(louder, 0), 0.5, 1e-9);
}

TEST(VicanekFilter, CornersAboveTheBandEdgeDoNotFoldBack)
{
    // The cabinet's 22 kHz low-pass at 32 kHz stays a wide low-pass instead of folding to 10 kHz.
    const auto lowPass = make(VicanekFilter<double>::lowPass, 22000, 0.7071068f, 1, 32000);
    EXPECT_GT(magnitude(lowPass, 10000), 0.85);
    EXPECT_GT(magnitude(lowPass, 15000), 0.7);
    EXPECT_NEAR(magnitude(lowPass, 0), 1.0, 1e-9);
    // The corner limit is 0.499 of the rate, here 15968 Hz. Both requests must therefore yield
    // identical coefficients, hence the exact comparisons.
    const auto limited = make(VicanekFilter<double>::lowPass, 0.499f * 32000, 0.7071068f, 1, 32000);
    EXPECT_EQ(lowPass.a1, limited.a1);
    EXPECT_EQ(lowPass.b0, limited.b0);

    // Cookbook shelves are limited to 22 kHz.
    const auto shelf = make(VicanekFilter<double>::cookbookHighShelf, 30000, 0.7071f, 2, 96000);
    const auto shelfAt22k = make(VicanekFilter<double>::cookbookHighShelf, 22000, 0.7071f, 2, 96000);
    EXPECT_EQ(shelf.b0, shelfAt22k.b0);
    EXPECT_EQ(shelf.a1, shelfAt22k.a1);
}

TEST(VicanekFilter, MixAndCriticalDamping)
{
    auto dry = make(VicanekFilter<double>::lowPass, 1000);
    dry.mix = 0;
    // With mix at 0 the output is the input, yet the filter still runs: x1 takes the sample and y1
    // the filtered value, so the memories stay current while the effect is unheard.
    EXPECT_EQ(dry.process(0.7), 0.7);
    EXPECT_EQ(dry.x1, 0.7);
    EXPECT_NE(dry.y1, 0.0);

    // ζ = 1 exactly takes the cosine form: a double real pole, a1 = -2 e^(-w0).
    const auto critical = make(VicanekFilter<double>::lowPass, 1000, 0.5f);
    // The quotient is taken in float to repeat the filter's own rounding; a double quotient could
    // shift w0 by around 1e-9, far more than the 1e-15 tolerance.
    const double w0 = 2 * std::numbers::pi * static_cast<double>(1000.0f / 44100.0f);
    EXPECT_NEAR(critical.a1, -2 * std::exp(-w0), 1e-15);

    VicanekFilter<float> cabinet;
    cabinet.sampleRate = 48000;
    cabinet.frequency = 10;
    cabinet.type = VicanekFilter<float>::highPass;
    cabinet.updateCoefficients();
    float y = 0;
    for (int i = 0; i < 48000; ++i)
        y = cabinet.process(1.0f);
    EXPECT_NEAR(y, 0.0f, 1e-4f);
}

TEST(VicanekFilterChain, RunsFiltersInSeriesAndKeepsTheirMemories)
{
    VicanekFilter<double>::Chain chain;
    chain.insertLast(make(VicanekFilter<double>::peaking, 100));
    chain.insertLast(make(VicanekFilter<double>::firstOrderLowShelf, 500));
    auto first = make(VicanekFilter<double>::peaking, 100);
    auto second = make(VicanekFilter<double>::firstOrderLowShelf, 500);

    double in[64], out[64];
    for (int i = 0; i < 64; ++i)
        in[i] = std::sin(0.05 * i) + (i == 3 ? 1.0 : 0.0);
    // Splitting the run at 40 makes sample 40 depend on memories left by the first block; a chain
    // that cleared them would depart from the per-sample reference there.
    chain.process(in, out, 40);
    chain.process(in + 40, out + 40, 24);
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(out[i], second.process(first.process(in[i])), 1e-15) << i;
}
