/*
 * Compares forward and inverse real transforms with numpy results and with spectra known by hand,
 * then compares the specialised variants with the plain ones. A spectrum of n samples has n / 2 +
 * 1 bins, stored either as separate real and imaginary arrays or interleaved in n + 2 values,
 * where the imaginary part has the opposite sign. One processor is often reused across sizes, and
 * initialize must run for a size before its transforms do.
 */
#include "PythonReference.h"

#include "pyravin_dsp/fft/OouraFFTProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using namespace Pyravin;

TEST(OouraFFTProcessor, MatchesNumpyRfftInBothPackingsFromSize2To65536)
{
    const auto data = PyravinTest::runPythonReference("fft");
    // Sixteen sizes, the powers of two from 2 to 65536, with three arrays each: samples, real
    // parts and imaginary parts.
    ASSERT_EQ(data.size(), 3u * 16);
    OouraFFTProcessor fft;
    for (size_t c = 0; c < data.size(); c += 3)
    {
        const auto& x = data[c];
        const auto& re = data[c + 1];
        const auto& im = data[c + 2];
        const size_t n = x.size();
        fft.initialize(n);
        // Rounding error grows with the size, so the bound does too: for n = 8 it is 1e-12 · 2.83
        // · 3.17, about 9e-12.
        const double tolerance =
            1e-12 * std::sqrt(static_cast<double>(n)) * std::log2(static_cast<double>(n) + 1);

        std::vector<double> splitRe(n / 2 + 1), splitIm(n / 2 + 1), interleaved(n + 2);
        fft.fft(x.data(), splitRe.data(), splitIm.data());
        fft.fft(x.data(), interleaved.data());
        for (size_t k = 0; k <= n / 2; ++k)
        {
            ASSERT_NEAR(splitRe[k], re[k], tolerance) << "n " << n << " k " << k;
            ASSERT_NEAR(splitIm[k], im[k], tolerance) << "n " << n << " k " << k;
            ASSERT_NEAR(interleaved[2 * k], re[k], tolerance) << "n " << n << " k " << k;
            // The minus sign is the difference between the packings: the interleaved form holds
            // the negated imaginary part of numpy's spectrum.
            ASSERT_NEAR(interleaved[2 * k + 1], -im[k], tolerance) << "n " << n << " k " << k;
        }
        // The first and last bins of a real signal's spectrum are purely real, so their imaginary
        // slots must be exactly zero, not merely small.
        EXPECT_EQ(interleaved[1], 0.0);
        EXPECT_EQ(interleaved[n + 1], 0.0);

        // The float forms: the same transform on the input rounded to float, results rounded to float.
        const std::vector<float> xf(x.begin(), x.end());
        std::vector<float> floatRe(n / 2 + 1), floatIm(n / 2 + 1), floatInterleaved(n + 2), floatBack(n);
        fft.fft(xf.data(), floatRe.data(), floatIm.data());
        fft.fft(xf.data(), floatInterleaved.data());
        const double floatTolerance = 2e-7 * static_cast<double>(n);
        for (size_t k = 0; k <= n / 2; ++k)
        {
            ASSERT_NEAR(floatRe[k], re[k], floatTolerance) << "float, n " << n << " k " << k;
            ASSERT_NEAR(floatIm[k], im[k], floatTolerance) << "float, n " << n << " k " << k;
            // The two float packings must agree to the bit, apart from the sign, although each is
            // only near the double reference.
            ASSERT_EQ(floatInterleaved[2 * k], floatRe[k]) << "float, n " << n << " k " << k;
            ASSERT_EQ(floatInterleaved[2 * k + 1], -floatIm[k]) << "float, n " << n << " k " << k;
        }
        fft.ifft(floatBack.data(), floatRe.data(), floatIm.data());
        for (size_t j = 0; j < n; ++j)
            ASSERT_NEAR(floatBack[j], x[j], 1e-6 * std::log2(static_cast<double>(n) + 1)) << "float, n " << n;

        std::vector<double> back(n);
        fft.ifft(back.data(), splitRe.data(), splitIm.data());
        // Overwrites the spectrum with samples, so the checks on the interleaved bins have to come
        // earlier. Both inverses return the input at its original level, with no scaling left to
        // the caller.
        fft.ifft(interleaved.data());
        for (size_t j = 0; j < n; ++j)
        {
            ASSERT_NEAR(back[j], x[j], 1e-13 * std::log2(static_cast<double>(n) + 1)) << "n " << n;
            ASSERT_NEAR(interleaved[j], x[j], 1e-13 * std::log2(static_cast<double>(n) + 1)) << "n " << n;
        }
    }
}

TEST(OouraFFTProcessor, WorkedExamplesOfSize8)
{
    OouraFFTProcessor fft(8);
    // Eight samples plus two spare slots, since the in-place spectrum of five bins needs ten
    // values. A unit impulse at index 0 has the value 1 + 0i in each bin.
    float impulse[10] = {1, 0, 0, 0, 0, 0, 0, 0};
    fft.fft(impulse);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(impulse[i], i % 2 == 0 ? 1.0f : 0.0f) << i;

    float sine[8], re[5], im[5], interleaved[10];
    for (int j = 0; j < 8; ++j)
        sine[j] = static_cast<float>(std::sin(2 * std::numbers::pi * j / 8));
    fft.fft(sine, re, im);
    fft.fft(sine, interleaved);
    // One sine period over 8 samples puts -i · 8 / 2 = -4i in bin 1. The interleaved form keeps
    // that bin's imaginary part at index 2 · 1 + 1 = 3, with the sign flipped.
    EXPECT_NEAR(im[1], -4.0f, 1e-6f);
    EXPECT_NEAR(interleaved[3], 4.0f, 1e-6f);
    for (float v : re)
        EXPECT_NEAR(v, 0.0f, 1e-6f);

    float back[8];
    fft.ifft(back, re, im);
    for (int j = 0; j < 8; ++j)
        EXPECT_NEAR(back[j], sine[j], 1e-6f);
}

TEST(OouraFFTProcessor, InitializeKeepsOrRebuildsTheTables)
{
    OouraFFTProcessor fft(16);
    double x[16] = {}, first[18], second[18];
    x[3] = 1;
    fft.fft(x, first);
    // Initialising again with the size already in use must leave the transform bit for bit the
    // same.
    fft.initialize(16);
    fft.fft(x, second);
    EXPECT_TRUE(std::equal(first, first + 18, second));

    fft.initialize(32);
    EXPECT_EQ(fft.getSize(), 32u);
    double y[32] = {}, spectrum[34];
    // An impulse of height 2 at index 0 gives the real part 2 in all 17 bins, which would fail if
    // tables for size 16 were still in use.
    y[0] = 2;
    fft.fft(y, spectrum);
    for (int k = 0; k <= 16; ++k)
        EXPECT_EQ(spectrum[2 * k], 2.0);
}

// The transform of values followed by zeros (the tuner's zero-padded frames) is the in-place transform of the
// padded buffer, bit for bit, at every size and however many values lead.
TEST(OouraFFTProcessor, ZeroPaddedTransformIsThePaddedBuffersTransform)
{
    struct Case
    {
        int n;
        int count;
    };
    // The counts include a full buffer, no values at all, and fractions of the size both small and
    // large, such as 2 of 4096 and 510 of 512.
    const Case cases[] = {{2, 2},  {4, 2},     {8, 4},     {8, 0},    {16, 16},    {64, 32},
                          {64, 6}, {512, 256}, {512, 510}, {4096, 2}, {8192, 4096}};
    OouraFFTProcessor fft;
    for (const Case& c : cases)
    {
        fft.initialize(static_cast<unsigned long>(c.n));
        std::vector<double> values(static_cast<size_t>(c.count));
        for (int i = 0; i < c.count; ++i)
            values[i] = std::sin(0.37 * i) - 0.25 * std::cos(1.3 * i * i);
        std::vector<double> padded(static_cast<size_t>(c.n) + 2, 0.0);
        std::copy(values.begin(), values.end(), padded.begin());
        fft.fft(padded.data());
        // Filled with -1 rather than 0, so that an output slot the transform fails to write is not
        // mistaken for a zero.
        std::vector<double> direct(static_cast<size_t>(c.n) + 2, -1.0);
        fft.fftZeroPadded(values.data(), c.count, direct.data());
        for (int k = 0; k < c.n + 2; ++k)
            ASSERT_EQ(direct[k], padded[k]) << "n " << c.n << " count " << c.count << " k " << k;
    }
}

// The inverse that scales only its leading samples gives those samples as the whole inverse does, bit for
// bit.
TEST(OouraFFTProcessor, LeadingInverseSamplesAreTheWholeInversesSamples)
{
    struct Case
    {
        int n;
        int count;
    };
    OouraFFTProcessor fft;
    // The counts range from the whole size down to 0, where the comparison loop has nothing to
    // check and only the call itself is exercised.
    for (const Case& c : {Case{8, 5}, Case{64, 33}, Case{8192, 2049}, Case{16, 16}, Case{16, 0}})
    {
        fft.initialize(static_cast<unsigned long>(c.n));
        std::vector<double> spectrum(static_cast<size_t>(c.n) + 2);
        for (int i = 0; i < c.n; ++i)
            spectrum[i] = std::cos(0.21 * i * i) + 0.1 * i;
        fft.fft(spectrum.data());
        // Both inverses work in place, so each needs its own copy of the spectrum.
        std::vector<double> whole(spectrum), leading(spectrum);
        fft.ifft(whole.data());
        fft.ifftLeading(leading.data(), c.count);
        for (int j = 0; j < c.count; ++j)
            ASSERT_EQ(leading[j], whole[j]) << "n " << c.n << " j " << j;
    }
}
