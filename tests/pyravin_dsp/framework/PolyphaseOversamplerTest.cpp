#include "pyravin_dsp/oversampling/PolyphaseOversampler.h"
#include "AllocationCounter.h"
#include "dsp/PythonReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace Pyravin;

namespace
{

using Oversampler = PolyphaseOversampler<double, InstructionSet::SSE2>;
using ScalarOversampler = PolyphaseOversampler<double, InstructionSet::Scalar>;

// The application's stage table: stage 0 is the steepest.
Array<PolyphaseIIRPrototype<double>> applicationPrototypes()
{
    Array<PolyphaseIIRPrototype<double>> prototypes;
    prototypes.insertLast({0.01, 0.0, 8});
    prototypes.insertLast({0.025, 0.0, 4});
    prototypes.insertLast({0.05, 0.0, 2});
    return prototypes;
}

double relativeError(double actual, double expected)
{
    return std::abs(actual - expected) / std::max(std::abs(expected), 1e-300);
}

struct Identity
{
    void operator()(const double* in, double* out, int n) const
    {
        for (int i = 0; i < n; ++i)
            out[i] = in[i];
    }
    void operator()(const double* inL, const double* inR, double* outL, double* outR, int n) const
    {
        (*this)(inL, outL, n);
        (*this)(inR, outR, n);
    }
};

} // namespace

// Coefficients and latencies against an independent design from Jacobi's elliptic function sn
// (scipy.special.ellipj), and the up- and downsampling passes against scipy.signal.lfilter of the
// expanded half-band filter on the zero-stuffed and on the full-rate input.
TEST(PolyphaseOversamplerTest, StagesMatchTheScipyHalfBandDesign)
{
    const auto arrays = PyravinTest::runPythonReference("halfband");
    ASSERT_EQ(arrays.size(), 3u * 8u);
    Oversampler oversampler(applicationPrototypes());
    for (int stage = 0; stage < 3; ++stage)
    {
        SCOPED_TRACE(stage);
        const auto* a = &arrays[static_cast<size_t>(stage) * 8];
        const int n = static_cast<int>(a[0][1]);
        std::vector<double> coefsA(static_cast<size_t>(n)), coefsB(static_cast<size_t>(n));
        PolyphaseIIRDesigner::computeCoefficients(n, coefsA.data(), coefsB.data(), a[0][0]);
        for (int i = 0; i < n; ++i)
        {
            EXPECT_LT(relativeError(coefsA[static_cast<size_t>(i)], a[1][static_cast<size_t>(i)]), 1e-10)
                << i;
            EXPECT_LT(relativeError(coefsB[static_cast<size_t>(i)], a[2][static_cast<size_t>(i)]), 1e-10)
                << i;
        }

        auto& up = oversampler.getUpsampler(stage);
        auto& down = oversampler.getDownsampler(stage);
        ASSERT_EQ(up.getCount(), n);
        EXPECT_NEAR(up.getLatency(), a[3][0], 1e-4);
        EXPECT_NEAR(down.getLatency(), a[3][0], 1e-4);

        Vector<double> upsampled;
        upsampled.resize(128);
        up.upsample(a[4].data(), upsampled.getData(), 64);
        for (int i = 0; i < 128; ++i)
            EXPECT_NEAR(upsampled[i], a[5][static_cast<size_t>(i)], 1e-9) << i;

        Vector<double> high;
        high.resize(128);
        std::copy(a[6].begin(), a[6].end(), high.begin());
        std::vector<double> downsampled(64);
        down.downsample(high.getData(), downsampled.data(), 128);
        for (int i = 0; i < 64; ++i)
            EXPECT_NEAR(downsampled[static_cast<size_t>(i)], a[7][static_cast<size_t>(i)], 1e-9) << i;
    }
}

TEST(PolyphaseOversamplerTest, PublishedFirstCoefficientsAndShape)
{
    std::vector<double> a(8), b(8);
    PolyphaseIIRDesigner::computeCoefficients(8, a.data(), b.data(), 0.01);
    EXPECT_NEAR(a[0], 0.0212748019, 1e-10);
    EXPECT_NEAR(b[0], 0.0815977809, 1e-10);
    double previous = 0.0;
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_GT(a[static_cast<size_t>(i)], previous);
        EXPECT_GT(b[static_cast<size_t>(i)], a[static_cast<size_t>(i)]);
        previous = b[static_cast<size_t>(i)];
    }
    EXPECT_LT(previous, 1.0);
}

TEST(PolyphaseOversamplerTest, ExpandedFilterHasGainTwoAtDc)
{
    Oversampler oversampler(applicationPrototypes());
    for (int stage = 0; stage < 3; ++stage)
    {
        auto& up = oversampler.getUpsampler(stage);
        const int n = up.getCount();
        std::vector<double> coefsA, coefsB;
        for (int s = 0; s < n; ++s)
        {
            coefsA.push_back(up.getCoefficientPairs()[2 * s]);
            coefsB.push_back(up.getCoefficientPairs()[2 * s + 1]);
        }
        std::vector<double> num(static_cast<size_t>(4 * n + 2)), den(num.size());
        up.getExpandedFilterCoefficients(n, coefsA.data(), coefsB.data(), num.data(), den.data());
        EXPECT_DOUBLE_EQ(den[0], 1.0);
        double sumNum = 0.0, sumDen = 0.0;
        for (size_t k = 0; k < num.size(); ++k)
        {
            sumNum += num[k];
            sumDen += den[k];
        }
        EXPECT_NEAR(sumNum / sumDen, 2.0, 1e-9) << stage;
    }
}

TEST(PolyphaseOversamplerTest, LatencyPerFactor)
{
    struct Case
    {
        int factor;
        double latency;
    };
    const Case cases[] = {{1, 0.0}, {2, 5.24236}, {4, 6.85940}, {8, 7.35522}};
    Oversampler oversampler(applicationPrototypes());
    EXPECT_EQ(oversampler.getMaximumFactor(), 8);
    EXPECT_EQ(oversampler.getOversamplingFactor(), 8);
    for (const auto& c : cases)
    {
        oversampler.setOversamplingFactor(c.factor);
        EXPECT_NEAR(oversampler.getLatency(), c.latency, 1e-5) << c.factor;
    }
}

TEST(PolyphaseOversamplerTest, FactorRuleOverTheSampleRates)
{
    struct Case
    {
        double rate;
        int factor;
    };
    const Case cases[] = {{22050, 8}, {24000, 8}, {32000, 8},  {44100, 4},  {48000, 4}, {64000, 4},
                          {88200, 2}, {96000, 2}, {128000, 2}, {176400, 1}, {192000, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(Oversampler::getFactorForSampleRate(c.rate, 8), c.factor) << c.rate;
    // The maximum caps the choice; a rate that is not a positive number gets the maximum.
    EXPECT_EQ(Oversampler::getFactorForSampleRate(22050, 4), 4);
    EXPECT_EQ(Oversampler::getFactorForSampleRate(0.0, 8), 8);
    EXPECT_EQ(Oversampler::getFactorForSampleRate(std::nan(""), 8), 8);
}

// A 1 kHz sine at 48 kHz through an identity processor comes out as a clean sine of the same amplitude,
// delayed by the reported latency. The latency is the phase delay near 0 Hz; the elliptic half-bands' phase
// is not exactly linear, and at 1 kHz the delay is longer by about 0.004 samples (6.86335 at 4x, from the
// section-by-section response of the scipy design), so the delay is measured by a least-squares fit of
// the sine and the residual is what the fit leaves.
TEST(PolyphaseOversamplerTest, SineThroughIdentityIsDelayedByTheLatency)
{
    for (const int factor : {2, 4, 8})
    {
        SCOPED_TRACE(factor);
        Oversampler oversampler(applicationPrototypes());
        oversampler.setOversamplingFactor(factor);
        const int blockSize = 256;
        oversampler.prepare(blockSize);
        const double latency = oversampler.getLatency();
        const double w = 2.0 * std::numbers::pi * 1000.0 / 48000.0;

        const int total = 48000;
        std::vector<double> in(total), out(total);
        for (int i = 0; i < total; ++i)
            in[static_cast<size_t>(i)] = std::sin(w * i);
        for (int start = 0; start < total; start += blockSize)
            oversampler.processMono(in.data() + start, out.data() + start, std::min(blockSize, total - start),
                                    Identity{});

        // out ~ s sin(wi) + c cos(wi) over whole periods after the start-up transient.
        const int first = 4800;
        double s = 0.0, c = 0.0;
        for (int i = first; i < total; ++i)
        {
            s += out[static_cast<size_t>(i)] * std::sin(w * i);
            c += out[static_cast<size_t>(i)] * std::cos(w * i);
        }
        s *= 2.0 / (total - first);
        c *= 2.0 / (total - first);
        const double amplitude = std::hypot(s, c);
        const double delay = std::atan2(-c, s) / w;

        double residual = 0.0, power = 0.0;
        for (int i = first; i < total; ++i)
        {
            const double fit = s * std::sin(w * i) + c * std::cos(w * i);
            residual += (out[static_cast<size_t>(i)] - fit) * (out[static_cast<size_t>(i)] - fit);
            power += fit * fit;
        }
        EXPECT_LT(10.0 * std::log10(residual / power), -80.0);
        EXPECT_NEAR(amplitude, 1.0, 1e-6);
        EXPECT_NEAR(delay, latency, 0.005);
        if (factor == 4)
        {
            EXPECT_NEAR(delay, 6.86335, 1e-4);
        }
    }
}

TEST(PolyphaseOversamplerTest, BlockSplitMonoStereoAndVectorLanesAgree)
{
    const int total = 1000;
    std::vector<double> in(total), inR(total);
    for (int i = 0; i < total; ++i)
    {
        in[static_cast<size_t>(i)] = std::sin(0.05 * i) + 0.3 * std::sin(1.3 * i);
        inR[static_cast<size_t>(i)] = std::cos(0.11 * i);
    }

    Oversampler whole(applicationPrototypes());
    whole.prepare(total);
    std::vector<double> expected(total), expectedR(total);
    whole.processMono(in.data(), expected.data(), total, Identity{});
    Oversampler wholeR(applicationPrototypes());
    wholeR.prepare(total);
    wholeR.processMono(inR.data(), expectedR.data(), total, Identity{});

    // Uneven blocks, including an empty one, on the stereo path and on the scalar lanes.
    Oversampler stereo(applicationPrototypes());
    ScalarOversampler scalar(applicationPrototypes());
    stereo.prepare(300);
    scalar.prepare(300);
    std::vector<double> outL(total), outR(total), scalarOut(total);
    const int sizes[] = {1, 0, 300, 17, 255, 127, 300};
    int start = 0;
    for (int size : sizes)
    {
        stereo.processStereo(in.data() + start, inR.data() + start, outL.data() + start, outR.data() + start,
                             size, Identity{});
        scalar.processMono(in.data() + start, scalarOut.data() + start, size, Identity{});
        start += size;
    }
    ASSERT_EQ(start, total);
    for (int i = 0; i < total; ++i)
    {
        EXPECT_EQ(outL[static_cast<size_t>(i)], expected[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(outR[static_cast<size_t>(i)], expectedR[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(scalarOut[static_cast<size_t>(i)], expected[static_cast<size_t>(i)]) << i;
    }
}

TEST(PolyphaseOversamplerTest, ConstantSettlesAtItsLevel)
{
    Oversampler oversampler(applicationPrototypes());
    oversampler.prepare(512);
    std::vector<double> in(512, 0.75), out(512);
    // The steep first stage rings near its transition band, decaying by about 0.9914 per sample.
    for (int block = 0; block < 16; ++block)
        oversampler.processMono(in.data(), out.data(), 512, Identity{});
    for (double value : out)
        EXPECT_NEAR(value, 0.75, 1e-12);
}

TEST(PolyphaseOversamplerTest, FactorChangesAndBufferGrowth)
{
    Oversampler oversampler(applicationPrototypes());
    oversampler.prepare(64);
    std::vector<double> in(64, 1.0), out(64);
    oversampler.processMono(in.data(), out.data(), 64, Identity{});

    // Setting the factor in force keeps the stage memories: the next block continues the step response.
    EXPECT_FALSE(oversampler.setOversamplingFactor(8));
    std::vector<double> next(64);
    oversampler.processMono(in.data(), next.data(), 64, Identity{});
    EXPECT_GT(next[0], 0.5);

    // A new factor clears them: the output starts again from silence (the first sample is the step
    // response's first, nearly 0).
    EXPECT_TRUE(oversampler.setOversamplingFactor(4));
    oversampler.processMono(in.data(), next.data(), 64, Identity{});
    EXPECT_LT(std::abs(next[0]), 1e-9);

    // Factor 1 goes straight through the inner processing.
    oversampler.setOversamplingFactor(1);
    int innerSamples = 0;
    oversampler.processMono(in.data(), next.data(), 64,
                            [&](const double* i, double* o, int n)
                            {
                                innerSamples += n;
                                Identity{}(i, o, n);
                            });
    EXPECT_EQ(innerSamples, 64);
    EXPECT_EQ(next, in);

    // The inner processing sees factor times the block; a smaller size keeps the buffers.
    oversampler.setOversamplingFactor(8);
    innerSamples = 0;
    oversampler.processMono(in.data(), next.data(), 64,
                            [&](const double* i, double* o, int n)
                            {
                                innerSamples = n;
                                Identity{}(i, o, n);
                            });
    EXPECT_EQ(innerSamples, 512);
    oversampler.prepare(32);
    EXPECT_EQ(oversampler.getAllocatedBlockSize(), 64);
    oversampler.prepare(128);
    EXPECT_EQ(oversampler.getAllocatedBlockSize(), 128);
}

TEST(PolyphaseOversamplerTest, CoefficientCountFromAttenuation)
{
    // Larger attenuation needs more sections; none, or no finite count, gives 0.
    const int low = PolyphaseIIRDesigner::computeCoefficientCount(60.0, 0.05);
    const int high = PolyphaseIIRDesigner::computeCoefficientCount(140.0, 0.01);
    EXPECT_GE(low, 2);
    EXPECT_GT(high, low);
    EXPECT_EQ(low % 2, 0);
    EXPECT_EQ(PolyphaseIIRDesigner::computeCoefficientCount(0.0, 0.05), 0);
    EXPECT_EQ(PolyphaseIIRDesigner::computeCoefficientCount(std::nan(""), 0.05), 0);

    // A prototype with an unusable attenuation still builds a working stage.
    Array<PolyphaseIIRPrototype<double>> prototypes;
    prototypes.insertLast({0.05, 0.0, 0});
    Oversampler oversampler(prototypes);
    EXPECT_GE(oversampler.getUpsampler(0).getCount(), 1);
}

TEST(PolyphaseOversamplerTest, ProcessingAllocatesNothing)
{
    Oversampler oversampler(applicationPrototypes());
    oversampler.prepare(256);
    std::vector<double> inL(600, 0.5), inR(600, -0.5), outL(600), outR(600);
    const PyravinTest::AllocationCounter counter;
    for (const int factor : {8, 4, 2, 1})
    {
        oversampler.setOversamplingFactor(factor);
        oversampler.processMono(inL.data(), outL.data(), 256, Identity{});
        oversampler.processStereo(inL.data(), inR.data(), outL.data(), outR.data(), 600, Identity{});
    }
    EXPECT_EQ(counter.count(), 0);
}
