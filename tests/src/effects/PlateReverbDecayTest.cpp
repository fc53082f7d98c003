// The plate's tank decays at every setting, and its reverberation time follows from the tank's own numbers:
// each half of the figure-eight multiplies what circulates by the decay twice and by the damping low-pass
// once, while it spends on average the sum of its delays (an all-pass's mean group delay is its length) on
// the way. The octave-band reverberation time is therefore
//     T60(f) = ln(1000) T_half / (-2 ln decay - ln |H_damping(f)|),
// with T_half the mean length of the two halves and H_damping the one-pole y = a x + (1 - a) y[-1].

#include "models/reverb/PlateReverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

namespace Pyravin
{
namespace
{
using Engine = GriesingerPlateReverb<double>;

constexpr double timeStart = 0.45f, timeEnd = 0.75f; // the model's "Time" range: the tank decay

/** Left and right impulse responses of a model at its rate, wet only, after the builder's settings. */
struct Response
{
    std::vector<double> left, right;
    double rate;
};

struct Setting
{
    double density, time, damping; // normalised model values
};

std::unique_ptr<PlateReverb> makeModel(const Setting& s, float rate)
{
    auto model = std::make_unique<PlateReverb>(String("Digital Reverb"), 44100.0f);
    model->setParameterValue(PlateReverb::dryLevelParameter, 0.0f);
    model->setParameterValue(PlateReverb::wetLevelParameter, 1.0f);
    model->setParameterValue(6, 0.0f); // "Early Reflections": the tank alone
    model->setParameterValue(7, static_cast<float>(s.damping));
    model->setParameterValue(8, static_cast<float>(s.density));
    model->setParameterValue(9, static_cast<float>(s.time));
    model->setSampleRate(rate);
    model->setBlockSize(1024);
    return model;
}

Response impulseResponse(PlateReverb& model, double seconds)
{
    const double rate = model.getSampleRate();
    const int n = static_cast<int>(rate * seconds);
    Response r{std::vector<double>(static_cast<size_t>(n)), std::vector<double>(static_cast<size_t>(n)),
               rate};
    std::vector<double> in(1024, 0.0);
    in[0] = 1.0;
    for (int start = 0; start < n; start += 1024)
    {
        const int m = std::min(1024, n - start);
        model.processMonoToStereo(in.data(), r.left.data() + start, r.right.data() + start, m);
        in[0] = 0.0;
    }
    return r;
}

/** Energy of both channels in the window [k, k + 1) seconds. */
double windowEnergy(const Response& r, int k)
{
    const size_t from = static_cast<size_t>(k * r.rate),
                 to = std::min(r.left.size(), size_t((k + 1) * r.rate));
    double e = 0.0;
    for (size_t i = from; i < to; ++i)
        e += r.left[i] * r.left[i] + r.right[i] * r.right[i];
    return e;
}

/** Octave band-pass (bilinear, constant 0 dB peak, Q = sqrt 2) run over a signal. */
std::vector<double> octaveBand(const std::vector<double>& x, double centre, double rate)
{
    const double w = 2.0 * std::numbers::pi * centre / rate,
                 alpha = std::sin(w) / (2.0 * std::numbers::sqrt2);
    const double a0 = 1.0 + alpha, b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos(w) / a0,
                 a2 = (1.0 - alpha) / a0;
    std::vector<double> y(x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        y[i] = b0 * x[i] + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x[i];
        y2 = y1;
        y1 = y[i];
    }
    return y;
}

/** T60 from Schroeder's backward integral, a straight line fitted between -5 and -25 dB; NaN without it. */
double reverberationTime(const Response& r, double centre)
{
    const std::vector<double> left = octaveBand(r.left, centre, r.rate),
                              right = octaveBand(r.right, centre, r.rate);
    std::vector<double> edc(left.size());
    double sum = 0.0;
    for (size_t i = left.size(); i-- > 0;)
    {
        sum += left[i] * left[i] + right[i] * right[i];
        edc[i] = sum;
    }
    if (!(edc[0] > 0.0))
        return std::nan("");
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int count = 0;
    for (size_t i = 0; i < edc.size(); i += 16)
    {
        const double db = 10.0 * std::log10(edc[i] / edc[0]);
        if (db > -5.0 || db < -25.0)
            continue;
        const double t = static_cast<double>(i) / r.rate;
        sx += t;
        sy += db;
        sxx += t * t;
        sxy += t * db;
        ++count;
    }
    if (count < 10)
        return std::nan("");
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    return -60.0 / slope;
}

/** The mean time one half of the tank holds what circulates, from the construction lengths at 44100 Hz. */
double halfTankSeconds()
{
    const Engine::Properties p;
    const double left = p.tankDiffuserDelays[0] + p.tankDelays[0] + p.tankDiffuserDelays[1] + p.tankDelays[1];
    const double right =
        p.tankDiffuserDelays[2] + p.tankDelays[2] + p.tankDiffuserDelays[3] + p.tankDelays[3];
    return 0.5 * (left + right) / 1000.0;
}

/** T60 at f from the tank's numbers (see the top of the file); a is the damping input coefficient. */
double expectedReverberationTime(double decay, double a, double hz, double rate)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / rate);
    const double damping = std::abs(a / (1.0 - (1.0 - a) * z1));
    return std::log(1000.0) * halfTankSeconds() / (-2.0 * std::log(decay) - std::log(damping));
}

double decayOf(double time)
{
    return static_cast<float>(timeStart + time * (timeEnd - timeStart));
}
} // namespace

// Over a grid of "Density", "Time" and "Damping" (the registered defaults 0.7 and 0.6 among them, and the
// extremes), the energy of the impulse response falls from each 1 s window to the next. The tank's modulated
// diffusers used to lack their feed-forward term: as feedback combs they made it grow by up to 65 dB.
TEST(PlateReverbDecay, EveryDensityTimeAndDampingDecays)
{
    for (double density : {0.0, 0.25, 0.5, 0.7, 1.0})
        for (double time : {0.0, 0.5, 1.0})
            for (double damping : {0.0, 0.5, 0.65, 1.0})
            {
                auto model = makeModel({density, time, damping}, 44100.0f);
                const Response r = impulseResponse(*model, 6.0);
                double previous = windowEnergy(r, 0);
                ASSERT_GT(previous, 0.0);
                for (int k = 1; k < 6; ++k)
                {
                    const double e = windowEnergy(r, k);
                    ASSERT_TRUE(std::isfinite(e));
                    EXPECT_TRUE(previous == 0.0 ? e == 0.0 : e < previous)
                        << "density " << density << " time " << time << " damping " << damping << ": window "
                        << k << " holds " << e << " after " << previous;
                    previous = e;
                }
            }
}

// With the modulation at full depth (the tap moving over the whole excursion) the tank still decays.
TEST(PlateReverbDecay, ModulatedTankDecays)
{
    auto model = makeModel({1.0, 1.0, 0.0}, 44100.0f);
    model->setParameterValue(10, 1.0f); // "Modulation Depth"
    model->setParameterValue(11, 1.0f); // "Modulation Rate"
    const Response r = impulseResponse(*model, 6.0);
    for (int k = 1; k < 6; ++k)
        EXPECT_LT(windowEnergy(r, k), windowEnergy(r, k - 1)) << k;
}

// Octave-band reverberation times are finite, grow with "Time", and agree with the tank's numbers.
TEST(PlateReverbDecay, ReverberationTimeFollowsTimeAndDamping)
{
    const double bands[] = {125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0};
    for (double density : {0.25, 0.7, 1.0})
        for (double damping : {0.0, 0.65})
        {
            double shorter[std::size(bands)] = {};
            for (double time : {0.0, 0.5, 1.0})
            {
                auto model = makeModel({density, time, damping}, 44100.0f);
                const Response r = impulseResponse(*model, 6.0);
                for (size_t b = 0; b < std::size(bands); ++b)
                {
                    const double t60 = reverberationTime(r, bands[b]);
                    const double expected = expectedReverberationTime(
                        decayOf(time), 1.0 - static_cast<float>(damping), bands[b], 44100.0);
                    ASSERT_TRUE(std::isfinite(t60)) << bands[b];
                    EXPECT_GT(t60, shorter[b]) << "density " << density << " damping " << damping << " time "
                                               << time << " band " << bands[b];
                    shorter[b] = t60;
                    if (bands[b] <= 2000.0)
                    {
                        EXPECT_NEAR(t60, expected, 0.15 * expected)
                            << "density " << density << " damping " << damping << " time " << time << " band "
                            << bands[b];
                    }
                }
            }
        }
}

} // namespace Pyravin

namespace Pyravin
{
namespace
{
/** The damping coefficient carried to a new rate as a one-pole whose cutoff stays put: the cutoff a / ((1 -
    a) 2 pi / old) in single precision, then w = 2 pi f / new and a' = w / (w + 1). */
double convertedDamping(double a, double oldRate, double newRate)
{
    const double twoPi = 6.283185307179586;
    const double held = a < 1.0 ? a : 0.999999;
    const float cutoff = static_cast<float>(held / ((1.0 - held) * twoPi / oldRate));
    const double w = twoPi / static_cast<float>(newRate) * cutoff;
    return w / (w + 1.0);
}
} // namespace

// A model built at 44100 Hz with the builder's "Damping" 0.65 (input coefficient 0.35) and the shortest
// pre-delay (5 ms), then moved to each rate: the damping coefficient is carried over as a cutoff (0.331 at
// 48 kHz), the pre-delay is 5 ms in whole samples of the new rate (221, 240, 480), and the octave-band
// reverberation times agree with the tank's numbers at that rate and with those at 44100 Hz.
TEST(PlateReverbRates, DampingPreDelayAndDecayFollowTheRate)
{
    const double bands[] = {250.0, 1000.0, 2000.0, 4000.0, 8000.0};
    struct Case
    {
        float rate;
        int preDelaySamples;
    };
    double atReference[std::size(bands)] = {};
    for (const Case c : {Case{44100.0f, 221}, {48000.0f, 240}, {96000.0f, 480}})
    {
        auto model = makeModel({0.7, 0.5, 0.65}, c.rate);
        const double a = 1.0 - static_cast<double>(0.65f);
        // Built at 44100 Hz: no rate change there, the coefficient is the one "Damping" gives.
        const double expectedDamping = c.rate == 44100.0f ? a : convertedDamping(a, 44100.0, c.rate);
        std::vector<double> silence(64, 0.0), left(64), right(64);
        model->processMonoToStereo(silence.data(), left.data(), right.data(), 64);
        const Engine& engine = model->getEngine();
        EXPECT_NEAR(engine.getDampingCoefficient(), expectedDamping, 1e-12) << c.rate;
        EXPECT_EQ(engine.getPreDelayLine().getDelaySamples(), c.preDelaySamples) << c.rate;
        EXPECT_EQ(model->getStandbyEngine().getPreDelayLine().getDelaySamples(), c.preDelaySamples) << c.rate;
        if (c.rate == 48000.0f)
        {
            EXPECT_NEAR(engine.getDampingCoefficient(), 0.331, 5e-4);
        }

        model->resetMemory();
        const Response r = impulseResponse(*model, 5.0);
        for (size_t b = 0; b < std::size(bands); ++b)
        {
            const double t60 = reverberationTime(r, bands[b]);
            ASSERT_TRUE(std::isfinite(t60)) << c.rate << " " << bands[b];
            if (bands[b] <= 2000.0)
            {
                const double expected =
                    expectedReverberationTime(decayOf(0.5), expectedDamping, bands[b], c.rate);
                EXPECT_NEAR(t60, expected, 0.15 * expected) << c.rate << " band " << bands[b];
            }
            if (c.rate == 44100.0f)
                atReference[b] = t60;
            else
            {
                EXPECT_NEAR(t60, atReference[b], 0.03 * atReference[b]) << c.rate << " band " << bands[b];
            }
        }
    }
}

// The pre-delay set through id 0 keeps its milliseconds exactly until the first rate change: 5 ms from
// 44100 Hz gives ceil(r 5 / 1000) samples at any rate r. From then on the line keeps the length of its whole
// samples (n / r, single precision), so the engine built with 10 ms goes 441, 480, 441, 960, and 5 ms
// set at 44100 Hz goes 240 at 48000 Hz, back to 221 (5.0113 ms) and on to 482 at 96000 Hz.
TEST(PlateReverbRates, PreDelayKeepsItsMillisecondsAcrossRateChanges)
{
    struct Step
    {
        float rate;
        int samples;
    };
    for (const Step s : {Step{44100.0f, 221}, {48000.0f, 240}, {88200.0f, 441}, {96000.0f, 480}})
    {
        auto engine = std::make_unique<Engine>(Engine::Properties(), 44100.0f);
        engine->setParameter(Engine::preDelayId, 0.0);
        engine->setSampleRate(s.rate);
        EXPECT_EQ(engine->getPreDelayLine().getDelaySamples(), s.samples) << s.rate;
    }

    auto engine = std::make_unique<Engine>(Engine::Properties(), 44100.0f);
    for (const Step s : {Step{48000.0f, 480}, {44100.0f, 441}, {96000.0f, 960}})
    {
        engine->setSampleRate(s.rate);
        EXPECT_EQ(engine->getPreDelayLine().getDelaySamples(), s.samples) << s.rate;
    }
    engine->setSampleRate(44100.0f);
    engine->setParameter(Engine::preDelayId, 0.0);
    EXPECT_EQ(engine->getPreDelayLine().getDelaySamples(), 221);
    for (const Step s : {Step{48000.0f, 240}, {44100.0f, 221}, {96000.0f, 482}})
    {
        engine->setSampleRate(s.rate);
        EXPECT_EQ(engine->getPreDelayLine().getDelaySamples(), s.samples) << s.rate;
    }
}

} // namespace Pyravin
