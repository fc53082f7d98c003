// The microphone-position cabinet processor: the kernel it hands its convolution channel, the distance delay
// and the gain, on the transparent grid and on coded grids.

#include "models/vevizu4/RadialIR4DCabinetProcessor.h"

#include "pyravin_dsp/resampling/R8BrainResampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

using namespace Pyravin;

namespace
{
/** The neutral grid: 2 x 2 x 2 x 2 cells holding the 64-sample unit impulse at 44.1 kHz. */
struct UnitGrid
{
    explicit UnitGrid(float rate = 44100.0f) : grid(2, 2, 2, 2, 64, rate)
    {
        impulse[0] = 1.0f;
        for (int r = 0; r < 2; ++r)
            for (int a = 0; a < 2; ++a)
                for (int z = 0; z < 2; ++z)
                    for (int w = 0; w < 2; ++w)
                        grid.setIR(impulse, r, a, z, w);
    }
    float impulse[64] = {};
    RadialIR4DCabinetIRHandler grid;
};

std::vector<float> impulseResponse(RadialIR4DCabinetProcessor& processor, int length)
{
    std::vector<float> x(static_cast<size_t>(length), 0.0f), y(static_cast<size_t>(length), 0.0f);
    x[0] = 1.0f;
    processor.setBlockSize(length);
    processor.processMono(x.data(), y.data(), length);
    return y;
}
} // namespace

TEST(RadialIR4DCabinetProcessor, TheTransparentGridPassesTheSignalAtItsOwnRate)
{
    UnitGrid unit;
    RadialIR4DCabinetProcessor processor(&unit.grid, 44100.0f, 400.0f, 0.0f, 0.0f);
    struct Case
    {
        float x, y, z, w;
    };
    for (const Case& c : {Case{200, 200, 0, 0}, Case{0, 0, 1, 1}, Case{310, 95, 0.3f, 0.8f}})
    {
        processor.positionX = c.x;
        processor.positionY = c.y;
        processor.z = c.z;
        processor.w = c.w;
        processor.refreshState();
        ASSERT_EQ(processor.getKernel().size(), 64u);
        EXPECT_NEAR(processor.getKernel()[0], 1.0f, 1e-6f);
        EXPECT_NEAR(std::accumulate(processor.getKernel().begin(), processor.getKernel().end(), 0.0f), 1.0f,
                    1e-6f);
        EXPECT_EQ(processor.getDelayMillis(), 0.0f);
        EXPECT_EQ(processor.getChannel().getInputLevel(), 1.0f);
    }
    // With the channel's filters out of the way, the signal passes unchanged.
    processor.getChannel().setHighPass(10.0f, 0.0f);
    processor.getChannel().setLowPass(22000.0f, 0.0f);
    const std::vector<float> y = impulseResponse(processor, 256);
    EXPECT_NEAR(y[0], 1.0f, 1e-6f);
    for (size_t i = 1; i < y.size(); ++i)
        EXPECT_NEAR(y[i], 0.0f, 1e-6f) << i;
}

TEST(RadialIR4DCabinetProcessor, AnotherRateResamplesTheMixedResponse)
{
    UnitGrid unit;
    RadialIR4DCabinetProcessor processor(&unit.grid, 48000.0f, 400.0f, 0.0f, 0.0f);
    // trunc(64 * 48000 / 44100) + 1 samples, scaled by 44100 / 48000.
    ASSERT_EQ(processor.getKernel().size(), 70u);
    std::vector<float> expected(70);
    R8BrainResampler::resample(unit.impulse, 64, expected.data(), 70, 44100.0f, 48000.0f);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_FLOAT_EQ(processor.getKernel()[i], expected[i] * (44100.0f / 48000.0f)) << i;
    const float sum = std::accumulate(processor.getKernel().begin(), processor.getKernel().end(), 0.0f);
    EXPECT_GT(sum, 0.45f); // the aligned resampler keeps the impulse at 0: about half its ringing is cut
    EXPECT_LT(sum, 1.0f);

    processor.setSampleRate(44100.0f);
    EXPECT_EQ(processor.getKernel().size(), 64u);
    EXPECT_EQ(processor.getKernel()[0], 1.0f);
}

// The neutral grid at other rates, against the model: the resampled unit impulse is band-limited
// interpolation with its cut-off at 0.99 of the lower Nyquist frequency, sampled from t = 0, scaled by
// irSampleRate / rate: kernel[m] = (1/q) (b/s) sinc(b m/d) with b = 0.99 min(s, d), s the grid's rate, d the
// running rate, q = d/s. Its level at 1 kHz follows from those samples.
TEST(RadialIR4DCabinetProcessor, TheNeutralGridAtAnotherRateIsTheBandLimitedImpulseFromItsFirstSample)
{
    for (const float rate : {48000.0f, 88200.0f, 96000.0f, 32000.0f})
    {
        UnitGrid unit;
        RadialIR4DCabinetProcessor processor(&unit.grid, rate, 400.0f, 0.0f, 0.0f);
        const std::vector<float>& kernel = processor.getKernel();
        const auto n = static_cast<size_t>(static_cast<int>(64.0f * (rate / 44100.0f))) + 1;
        ASSERT_EQ(kernel.size(), n) << rate;
        const double s = 44100.0, d = rate, b = 0.99 * std::min(s, d);
        std::vector<double> model(n);
        for (size_t m = 0; m < n; ++m)
        {
            const double x = b * static_cast<double>(m) / d;
            const double sinc = m == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
            model[m] = (s / d) * (b / s) * sinc;
        }
        for (size_t m = 0; m < 8; ++m)
            EXPECT_NEAR(kernel[m], model[m], 2e-4) << rate << " at " << m;
        const auto levelAt = [d](const auto& h, double hz)
        {
            double re = 0.0, im = 0.0;
            for (size_t m = 0; m < h.size(); ++m)
            {
                re += h[m] * std::cos(2.0 * M_PI * hz * static_cast<double>(m) / d);
                im -= h[m] * std::sin(2.0 * M_PI * hz * static_cast<double>(m) / d);
            }
            return 20.0 * std::log10(std::hypot(re, im));
        };
        EXPECT_NEAR(levelAt(kernel, 1000.0), levelAt(model, 1000.0), 0.01) << rate;
    }
}

TEST(RadialIR4DCabinetProcessor, DistanceSetsTheDelayAndPlacementTheGain)
{
    UnitGrid unit;
    unit.grid.sdd = true;
    unit.grid.zmin = 0.1f;
    unit.grid.zmax = 1.1f;
    unit.grid.rgl = 6.0f;
    RadialIR4DCabinetProcessor processor(&unit.grid, 44100.0f, 400.0f, 0.0f, 0.0f);
    processor.z = 0.5f;
    processor.refreshState();
    EXPECT_NEAR(processor.getDelayMillis(), 0.6 / 343.1 * 1000.0, 1e-5); // 1.7488 ms
    EXPECT_NEAR(processor.getDelayMillis(), 1.7488f, 1e-4f);
    EXPECT_EQ(processor.getChannel().getInputLevel(), 1.0f); // centre: radius 0

    processor.positionX = 400.0f; // the right edge: radius 1, -6 dB
    processor.refreshState();
    EXPECT_NEAR(processor.getChannel().getInputLevel(), 0.501187f, 1e-6f);
    processor.getChannel().setPhaseInverted(true);
    processor.refreshState();
    EXPECT_NEAR(processor.getChannel().getInputLevel(), -0.501187f, 1e-6f);

    UnitGrid plain;
    processor.setIRHandler(&plain.grid); // without the distance delay, the earlier delay is switched off
    EXPECT_EQ(processor.getIRHandler(), &plain.grid);
    EXPECT_EQ(processor.getDelayMillis(), 0.0f);
    EXPECT_NEAR(processor.getChannel().getInputLevel(), -1.0f, 1e-6f);
}

TEST(RadialIR4DCabinetProcessor, TheKernelIsTheWeightedMixOfTheCorners)
{
    // Cell responses: a unit impulse at the cell's own sample.
    RadialIR4DCabinetIRHandler grid(2, 2, 2, 2, 16, 44100.0f);
    std::vector<float> impulses(16 * 16, 0.0f);
    for (int cell = 0; cell < 16; ++cell)
    {
        impulses[static_cast<size_t>(cell * 16 + cell)] = 1.0f;
        const int r = cell >> 3, a = (cell >> 2) & 1, z = (cell >> 1) & 1, w = cell & 1;
        if (r == 1 || a == 0)
            grid.setIR(&impulses[static_cast<size_t>(cell * 16)], r, a, z, w);
    }
    RadialIR4DCabinetProcessor processor(&grid, 44100.0f, 400.0f, 0.0f, 0.0f);
    processor.positionX = 300.0f; // u = 0.5, v = 0: radius 0.5, direction 0
    processor.z = 0.25f;
    processor.w = 1.0f;
    processor.refreshState();
    const std::vector<float>& k = processor.getKernel();
    // Radius 0.5 between the centre (cells 0..3, direction 0) and the edge at direction 0 (cells 8..11);
    // Z 0.25; W 1.
    EXPECT_NEAR(k[1], 0.5f * 0.75f, 1e-6f); // centre, z 0, w 1
    EXPECT_NEAR(k[3], 0.5f * 0.25f, 1e-6f); // centre, z 1, w 1
    EXPECT_NEAR(k[9], 0.5f * 0.75f, 1e-6f); // edge, z 0, w 1
    EXPECT_NEAR(k[11], 0.5f * 0.25f, 1e-6f);
    EXPECT_NEAR(std::accumulate(k.begin(), k.end(), 0.0f), 1.0f, 1e-6f);
}
