#include "pyravin_dsp/resampling/R8BrainResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using namespace Pyravin;

namespace
{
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
        const int dstLength = static_cast<int>(srcLength * (double(c.to) / c.from)) + 1;
        std::vector<float> dst(static_cast<size_t>(dstLength), std::numeric_limits<float>::quiet_NaN());
        R8BrainResampler::resample(src.data(), srcLength, dst.data(), dstLength, c.from, c.to);

        const auto expected = sine(1000, c.to, dstLength);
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
    R8BrainResampler::resample(impulseResponse.data(), 1000, dst.data(), 4000, 44100.0f, 96000.0f);
    for (float v : dst)
        ASSERT_TRUE(std::isfinite(v));
    for (size_t n = 3000; n < dst.size(); ++n)
        EXPECT_LT(std::abs(dst[n]), 1e-6f);

    std::vector<double> wide(2000);
    const std::vector<double> source(impulseResponse.begin(), impulseResponse.end());
    R8BrainResampler::resample(source.data(), 1000, wide.data(), 2000, 44100.0f, 88200.0f);
    EXPECT_NEAR(wide[400], impulseResponse[200], 1e-3);
}
