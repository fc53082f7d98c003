/*
 * Checks the ten-band equaliser from outside, by its impulse response, and from inside, against
 * its own filters. The dB figures come from modelDb, which clears the memories, runs one impulse
 * and transforms it at a single frequency, so settings carry over between readings but signal
 * history does not. matchedResponse works out one filter's answer from its coefficients alone. The
 * last test runs the model beside StageByStageGEQ10, which copies the model's filters when it is
 * built, so the parameters have to be set before that.
 */
#include "models/marrowindgeq10/MarrowindGEQ10.h"
#include "models/marrowindgeq10/MarrowindGEQ10Data.h"

#include "PedalTestHelpers.h"

#include "pyravin_audio/graph/SpecializedAudioProcessorStereoWrapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace Pyravin
{
namespace
{
using namespace PedalTest;

// 65536 samples are about 1.49 s at 44.1 kHz; a response still ringing at the end would be cut off
// and distort the low readings, such as the one at 22 Hz.
constexpr int impulseLength = 1 << 16;

double modelDb(MarrowindGEQ10& eq, double hz)
{
    eq.resetMemory();
    return responseDb(impulseResponse(eq, impulseLength), hz, eq.getSampleRate());
}

std::complex<double> matchedResponse(const VicanekFilter<double>& f, double hz, double rate)
{
    // One sample of delay, e^(-jw). The denominator starts from 1.0, so the coefficients must be
    // normalised to a0 = 1; the filter's gain field takes no part here.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / rate);
    return (f.b0 + f.b1 * z1 + f.b2 * z1 * z1) / (1.0 + f.a1 * z1 + f.a2 * z1 * z1);
}

TEST(MarrowindGEQ10, DefaultsPassOnlyTheFixedNetworks)
{
    MarrowindGEQ10 eq("Graphic Eq", 44100.0f);
    struct Point
    {
        double hz, db, tolerance;
    };
    for (const Point& p : {Point{1000.0, 0.07, 0.01}, Point{6300.0, 0.5, 0.05}, Point{15000.0, -1.14, 0.01},
                           Point{20000.0, -8.69, 0.01}})
        EXPECT_NEAR(modelDb(eq, p.hz), p.db, p.tolerance) << p.hz;
}

TEST(MarrowindGEQ10, ExtrasAndLevel)
{
    MarrowindGEQ10 eq("Graphic Eq", 44100.0f);
    // Read before any parameter moves: later readings are differences from these, which cancels
    // the gain of the fixed networks.
    const double flat22 = modelDb(eq, 22.0);
    const double flat6303 = modelDb(eq, 6303.0);
    const double flat1k = modelDb(eq, 1000.0);

    // "Sub Lows" 1 lifts 22 Hz by 16.42 dB; at 0 the peak stage is transparent.
    EXPECT_EQ(eq.getSubLows().gain, 1.0f);
    eq.setParameterValue(MarrowindGEQ10::subLowsParameter, 1.0f);
    EXPECT_NEAR(modelDb(eq, 22.0) - flat22, 16.42, 0.01);
    eq.setParameterValue(MarrowindGEQ10::subLowsParameter, 0.0f);

    // "High Notch" 1 makes its first stage cut 6303 Hz by 7.85 dB; the blend is per stage.
    EXPECT_NEAR(decibels(std::abs(matchedResponse(eq.getHighNotchStage(0), 6303.0, 44100.0))), -7.85, 1e-3);
    // The sum is complex because phase decides how dry and filtered signal add. Blending per stage
    // is not blending once around the chain: with four stages of gain 0.5 and v = 0.4, per stage
    // gives 0.8^4 = 0.41, once around gives 0.6 + 0.4 * 0.0625 = 0.625.
    for (const float v : {1.0f, 0.4f})
    {
        eq.setParameterValue(MarrowindGEQ10::highNotchParameter, v);
        std::complex<double> chain = 1.0;
        for (int stage = 0; stage < MarrowindGEQ10::numHighNotchStages; ++stage)
            chain *= (1.0 - v) +
                     static_cast<double>(v) * matchedResponse(eq.getHighNotchStage(stage), 6303.0, 44100.0);
        EXPECT_NEAR(modelDb(eq, 6303.0) - flat6303, decibels(std::abs(chain)), 1e-3) << v;
    }
    // Back to 0, since flat1k was read with both extras at rest and the level figures are measured
    // against it.
    eq.setParameterValue(MarrowindGEQ10::highNotchParameter, 0.0f);

    struct Level
    {
        float value;
        double db;
    };
    for (const Level& level : {Level{0.0f, -12.0}, Level{0.5f, 0.0}, Level{1.0f, 12.0}})
    {
        eq.setParameterValue(MarrowindGEQ10::levelParameter, level.value);
        EXPECT_NEAR(modelDb(eq, 1000.0) - flat1k, level.db, 1e-5) << level.value;
    }
    EXPECT_EQ(eq.getParameterName(11).toStdString(), "Sub Lows");
    EXPECT_EQ(eq.getParameterName(12).toStdString(), "High Notch");
    EXPECT_EQ(eq.getParameterName(13).toStdString(), "Level");
}

TEST(MarrowindGEQ10, BandsStatusResetAndStereoWrapper)
{
    MarrowindGEQ10 eq("Graphic Eq", 44100.0f);
    const double flat = modelDb(eq, 1015.0);
    eq.setParameterValue(6, 1.0f); // "Gain 1000"
    const double boosted = modelDb(eq, 1015.0) - flat;
    EXPECT_GT(boosted, 10.3);
    EXPECT_LT(boosted, 10.5);

    std::vector<double> in(256), out(256);
    for (size_t n = 0; n < in.size(); ++n)
        in[n] = std::sin(0.2 * static_cast<double>(n));
    // Below 0.5 the output must equal the input bit for bit. 0.5 itself counts as on: if it still
    // bypassed, the comparison with the fresh model below would fail.
    eq.setParameterValue(MarrowindGEQ10::statusParameter, 0.49f);
    eq.processMono(in.data(), out.data(), 256);
    EXPECT_EQ(out, in);
    eq.setParameterValue(MarrowindGEQ10::statusParameter, 0.5f);

    // A rate change keeps memories; a reset clears them and the model answers like a fresh one.
    MarrowindGEQ10 fresh("Graphic Eq", 44100.0f);
    fresh.setParameterValue(6, 1.0f);
    // Fills the memories so that the reset has something to clear. The comparison is exact, so the
    // trip to 96 kHz and back must also end on identical coefficients.
    eq.processMono(in.data(), out.data(), 256);
    eq.setSampleRate(96000.0f);
    eq.setSampleRate(44100.0f);
    eq.resetMemory();
    EXPECT_EQ(impulseResponse(eq, 2048), impulseResponse(fresh, 2048));

    // The stereo paths: two instances behind the wrapper, both set alike, each channel its own.
    SpecializedAudioProcessorStereoWrapper<double> stereo(new MarrowindGEQ10("Graphic Eq", 44100.0f),
                                                          new MarrowindGEQ10("Graphic Eq", 44100.0f), false);
    stereo.setParameterValue(6, 1.0f);
    std::vector<double> left(2048, 0.0), right(2048, 0.0), outLeft(2048), outRight(2048);
    // The right impulse comes one sample later, so swapped or mixed channels cannot pass: the
    // right output has to be h delayed by one.
    left[0] = 1.0;
    right[1] = 1.0;
    stereo.setRoutingMode(AudioProcessor::RoutingMode::Stereo);
    stereo.processStereo(left.data(), right.data(), outLeft.data(), outRight.data(), 2048);
    MarrowindGEQ10 reference("Graphic Eq", 44100.0f);
    reference.setParameterValue(6, 1.0f);
    const auto h = impulseResponse(reference, 2048);
    EXPECT_EQ(outLeft, h);
    for (int n = 1; n < 2048; ++n)
        ASSERT_EQ(outRight[n], h[n - 1]);
}

/** The equaliser built from its stages and run one stage after another over each block, as the circuit
    reads: input network, ten bands, "Sub Lows", the four "High Notch" stages, output network, level. */
class StageByStageGEQ10
{
public:
    StageByStageGEQ10(const MarrowindGEQ10& model, float rate, const float (&bandValues)[10])
        : input(rate), output(rate), subLows(model.getSubLows())
    {
        for (int k = 0; k < 10; ++k)
        {
            const MarrowindGEQ10Data::Band& b = MarrowindGEQ10Data::bands[k];
            bands.emplace_back(b.resistor, b.capacitor1, b.capacitor2, b.shorted, rate);
            bands.back().setParameter(0, bandValues[k], true);
        }
        for (int k = 0; k < MarrowindGEQ10::numHighNotchStages; ++k)
            notch.push_back(model.getHighNotchStage(k));
        // 12 dB gives 10^0.6 = 3.98. The power is taken in float and then widened; in double it
        // could differ by some parts in 1e8, which on a signal near 2 exceeds the 1e-9 the
        // comparison allows.
        const float db = model.getParameterValueInRange(MarrowindGEQ10::levelParameter);
        level = static_cast<double>(std::pow(10.0f, db * 0.05f));
    }

    // Works in place, and each stage finishes the block before the next starts. The filters keep
    // their memories between calls, so blocks must arrive in order.
    void process(double* x, int n)
    {
        input.process(x, x, n);
        for (auto& band : bands)
            band.process(x, x, n);
        subLows.process(x, x, n);
        for (auto& stage : notch)
            stage.process(x, x, n);
        output.process(x, x, n);
        for (int i = 0; i < n; ++i)
            x[i] *= level;
    }

private:
    MarrowindGEQ10InputFilter input;
    MarrowindGEQ10OutputFilter output;
    std::vector<MarrowindGEQ10SingleBandFilter> bands;
    VicanekFilter<double> subLows;
    std::vector<VicanekFilter<double>> notch;
    double level = 1.0;
};

TEST(MarrowindGEQ10, RunsTheCascadeOfItsStages)
{
    // The model runs its stages in other forms (a skewed vector cascade, sample-interleaved stages); on a
    // loud, busy signal it stays within 1e-9 of its stages run one after another, over any block lengths.
    struct Case
    {
        float rate;
        float bands[10];
        float subLows, highNotch, level;
    };
    const Case cases[] = {
        {44100.0f, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, 0.0f, 0.0f, 0.5f},
        {48000.0f, {1.0f, 0.0f, 0.8f, 0.2f, 1.0f, 0.7f, 0.3f, 0.0f, 0.9f, 1.0f}, 1.0f, 1.0f, 0.75f},
        {96000.0f, {0.0f, 1.0f, 0.4f, 0.6f, 0.1f, 0.9f, 1.0f, 0.5f, 0.2f, 0.0f}, 0.6f, 0.4f, 0.2f},
    };
    // Blocks of 1 and 7 samples are shorter than the row of ten bands, which is where a skewed
    // cascade is mostly start and finish.
    const int blockLengths[] = {64, 1, 7, 300, 23, 64, 2048};
    for (const Case& c : cases)
    {
        MarrowindGEQ10 model("Graphic Eq", c.rate);
        for (int k = 0; k < 10; ++k)
            model.setParameterValue(MarrowindGEQ10::firstBandParameter + k, c.bands[k]);
        model.setParameterValue(MarrowindGEQ10::subLowsParameter, c.subLows);
        model.setParameterValue(MarrowindGEQ10::highNotchParameter, c.highNotch);
        model.setParameterValue(MarrowindGEQ10::levelParameter, c.level);
        StageByStageGEQ10 reference(model, c.rate, c.bands);

        std::mt19937 random(7);
        std::uniform_real_distribution<double> noise(-1.0, 1.0);
        int start = 0;
        for (const int n : blockLengths)
        {
            std::vector<double> in(static_cast<size_t>(n)), out(in.size()), expected(in.size());
            for (int i = 0; i < n; ++i)
            {
                // Time counts on from the previous block through start, so the sines have no jump
                // at block edges.
                const double t = static_cast<double>(start + i) / c.rate;
                in[static_cast<size_t>(i)] = 2.0 * std::sin(2.0 * M_PI * 82.4 * t) +
                                             0.5 * std::sin(2.0 * M_PI * 3100.0 * t) + 0.3 * noise(random);
            }
            expected = in;
            reference.process(expected.data(), n);
            model.processMono(in.data(), out.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR(out[static_cast<size_t>(i)], expected[static_cast<size_t>(i)], 1e-9)
                    << c.rate << " Hz, sample " << start + i;
            start += n;
        }
    }
}

} // namespace
} // namespace Pyravin
