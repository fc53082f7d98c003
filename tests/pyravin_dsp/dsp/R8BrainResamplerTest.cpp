/*
 * Checks sample rate conversion for level, delay, tail and behaviour at the first and last
 * samples. Each test builds a signal whose converted form is known, either from a formula or from
 * a second conversion of the same signal, and compares sample by sample. The caller chooses the
 * destination length, usually the scaled source length rounded down plus one, and the converter
 * has to fill all of it.
 */
#include "pyravin_dsp/resampling/R8BrainResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using namespace Pyravin;

namespace
{
// The phase is zero at index 0 for any rate, so sines made at two rates describe the same signal
// in time and can be compared directly.
std::vector<float> sine(double hz, double rate, int length)
{
    std::vector<float> s(static_cast<size_t>(length));
    for (int n = 0; n < length; ++n)
        s[static_cast<size_t>(n)] = static_cast<float>(std::sin(2 * std::numbers::pi * hz * n / rate));
    return s;
}
} // namespace

TEST(R8BrainResampler, ConvertsASineWithoutDelayOrLevelChange)
{
    struct Case
    {
        float from, to;
    };
    const Case cases[] = {{44100, 48000}, {48000, 44100}, {96000, 44100}, {44100, 88200}, {48000, 48000}};
    for (const auto& c : cases)
    {
        const int srcLength = 4800;
        const auto src = sine(1000, c.from, srcLength);
        // For 44100 to 48000 this is 4800 · 1.0884 = 5224.5, cut to 5224, plus 1. Equal rates give
        // 4801, one sample more than the source.
        const int dstLength = static_cast<int>(srcLength * (double(c.to) / c.from)) + 1;
        // NaN fails every tolerance check, so an unwritten sample in the compared range cannot
        // pass unnoticed.
        std::vector<float> dst(static_cast<size_t>(dstLength), std::numeric_limits<float>::quiet_NaN());
        R8BrainResampler::resample(src.data(), srcLength, dst.data(), dstLength, c.from, c.to);

        const auto expected = sine(1000, c.to, dstLength);
        // Only the middle half is compared, because the source is a sine cut off at both ends and
        // its conversion departs from a pure sine near the cuts.
        for (int n = dstLength / 4; n < 3 * dstLength / 4; ++n)
            ASSERT_NEAR(dst[static_cast<size_t>(n)], expected[static_cast<size_t>(n)], 1e-4)
                << c.from << " -> " << c.to << " at " << n;
    }
}

TEST(R8BrainResampler, FillsALongerDestinationWithTheDecayedTail)
{
    std::vector<float> impulseResponse(1000, 0.0f);
    for (size_t n = 0; n < impulseResponse.size(); ++n)
        impulseResponse[n] = static_cast<float>(std::exp(-0.01 * n) * std::cos(0.3 * n));
    std::vector<float> dst(4000, std::numeric_limits<float>::quiet_NaN());
    // 1000 source frames become about 2177 at the new rate, so the rest of the 4000 lies past the
    // end of the source and must be finite and die away.
    R8BrainResampler::resample(impulseResponse.data(), 1000, dst.data(), 4000, 44100.0f, 96000.0f);
    for (float v : dst)
        ASSERT_TRUE(std::isfinite(v));
    for (size_t n = 3000; n < dst.size(); ++n)
        EXPECT_LT(std::abs(dst[n]), 1e-6f);

    std::vector<double> wide(2000);
    const std::vector<double> source(impulseResponse.begin(), impulseResponse.end());
    R8BrainResampler::resample(source.data(), 1000, wide.data(), 2000, 44100.0f, 88200.0f);
    // At exactly twice the rate, output 400 falls at the same time as source sample 200.
    EXPECT_NEAR(wide[400], impulseResponse[200], 1e-3);
}

namespace
{
std::vector<float> testResponse(int length)
{
    std::vector<float> r(static_cast<size_t>(length));
    for (int n = 0; n < length; ++n) // its peak is its first sample, where a bent edge shows most
        r[static_cast<size_t>(n)] = static_cast<float>(std::exp(-n / 40.0) * std::cos(0.45 * n));
    return r;
}

// Euclid's algorithm; for 44100 and 48000 the remainders run 3900, 1200, 300, 0 and the result is
// 300.
long long greatestCommonDivisor(long long a, long long b)
{
    return b == 0 ? a : greatestCommonDivisor(b, a % b);
}
} // namespace

// A response converted alone and the same response with silence on both sides (whole common periods of the
// two rates, at least 147 source frames) give the same samples, shifted, at the edges too.
TEST(R8BrainResampler, IsTimeInvariantAtTheEdgesForEveryRatePair)
{
    const float rates[] = {22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
    const int length = 300;
    const auto response = testResponse(length);
    for (const float from : rates)
        for (const float to : rates)
        {
            if (from == to)
                continue;
            // A shift by whole common periods lands on whole samples at both rates. For 44100 to
            // 48000 the divisor 300 gives a period of 147 source and 160 output frames, so one
            // period is enough. For 22050 to 44100 the source period is 1 frame, so 147 periods
            // are used and the output shift is 294.
            const long long g =
                greatestCommonDivisor(static_cast<long long>(from), static_cast<long long>(to));
            const long long srcPeriod = static_cast<long long>(from) / g;
            const long long periods = (147 + srcPeriod - 1) / srcPeriod;
            const int shiftIn = static_cast<int>(periods * srcPeriod);
            const int shiftOut = static_cast<int>(periods * (static_cast<long long>(to) / g));
            const int outLength = static_cast<int>(length * (double(to) / from)) + 1;

            std::vector<float> alone(static_cast<size_t>(outLength));
            R8BrainResampler::resample(response.data(), length, alone.data(), outLength, from, to);
            std::vector<float> padded(static_cast<size_t>(shiftIn), 0.0f);
            padded.insert(padded.end(), response.begin(), response.end());
            padded.resize(padded.size() + static_cast<size_t>(shiftIn), 0.0f);
            // Room for the silence on both sides, so the lone response's output corresponds to the
            // window starting at shiftOut.
            std::vector<float> shifted(static_cast<size_t>(outLength + 2 * shiftOut));
            R8BrainResampler::resample(padded.data(), static_cast<int>(padded.size()), shifted.data(),
                                       static_cast<int>(shifted.size()), from, to);

            float peak = 0.0f;
            for (float v : alone)
                peak = std::max(peak, std::abs(v));
            // Without this, two silent outputs would agree and the comparison below would prove
            // nothing.
            ASSERT_GT(peak, 0.1f) << from << " -> " << to;
            float worst = 0.0f;
            for (int n = 0; n < outLength; ++n)
                worst = std::max(worst, std::abs(alone[static_cast<size_t>(n)] -
                                                 shifted[static_cast<size_t>(n + shiftOut)]));
            EXPECT_LE(worst, 1e-6f * peak) << from << " -> " << to << " shifted by " << shiftIn;
        }
}

// The conversion is band-limited interpolation with its cut-off in the middle of the 2 % transition band
// (0.99 of the lower Nyquist frequency): a unit impulse at 44.1 kHz becomes, at 48 kHz, the samples of
// 0.99 sinc(0.99 t) with t in source periods, first sample included.
TEST(R8BrainResampler, AUnitImpulseBecomesTheBandLimitedPulseFromItsFirstSample)
{
    struct Case
    {
        float from, to;
    };
    const Case cases[] = {{44100, 48000}, {48000, 44100}, {44100, 96000}, {96000, 48000}};
    for (const Case& c : cases)
    {
        // The impulse sits on the very first sample, with nothing before it, so the expected pulse
        // starts at its peak.
        std::vector<float> impulse(64, 0.0f);
        impulse[0] = 1.0f;
        const int outLength = static_cast<int>(64 * (double(c.to) / c.from)) + 1;
        std::vector<float> out(static_cast<size_t>(outLength));
        R8BrainResampler::resample(impulse.data(), 64, out.data(), outLength, c.from, c.to);
        const double band = 0.99 * std::min(c.from, c.to); // twice the cut-off frequency
        for (int m = 0; m < 8; ++m)
        {
            // For 44100 to 48000 the band is 43659, so output 0 is 43659 / 44100 = 0.99 and output
            // 1 has x = 0.9096. Dividing by the source rate gives the right height when converting
            // down too: 96000 to 48000 starts at 0.495. The case m = 0 is separate because the
            // sine quotient would be 0 / 0.
            const double x = band * m / c.to;
            const double expected =
                band / c.from * (m == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x));
            EXPECT_NEAR(out[static_cast<size_t>(m)], expected, 2e-4)
                << c.from << " -> " << c.to << " at " << m;
        }
    }
}
