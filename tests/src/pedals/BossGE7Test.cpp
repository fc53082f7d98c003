/*
 * Tests a seven-band equaliser pedal as a whole: an input network, a level stage, seven slider
 * bands and an output network in series. Most tests set sliders, feed an impulse or a test signal
 * through the pedal, and compare the result with fixed decibel figures, with a second pedal or
 * with the same stages run separately. The pedal keeps filter state between calls, so tests that
 * compare two pedals give both the same history or reset the one already used.
 */
#include "models/bossge7/BossGE7.h"
#include "models/bossge7/BossGE7Data.h"

#include "PedalTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Pyravin
{
namespace
{
using namespace PedalTest;

// 32768 samples, about 0.74 s at 44.1 kHz, which gives the low-frequency tail of the networks time
// to die away.
constexpr int impulseLength = 1 << 15;

/** The input network then the output network, run on their own. */
std::vector<double> networksImpulse(float rate)
{
    // Both are built at 44.1 kHz and then moved, the same route the pedal takes in the test below,
    // so the two responses are comparable at either rate.
    BossGE7InputFilter in(44100.0f);
    BossGE7OutputFilter out(44100.0f);
    in.setSampleRate(rate);
    out.setSampleRate(rate);
    std::vector<double> h(impulseLength, 0.0);
    h[0] = 1.0;
    in.process(h.data(), h.data(), impulseLength);
    out.process(h.data(), h.data(), impulseLength);
    return h;
}

TEST(BossGE7, DefaultsPassOnlyTheFixedNetworks)
{
    for (const float rate : {44100.0f, 48000.0f})
    {
        BossGE7 eq("GE-7", 44100.0f);
        eq.setSampleRate(rate);
        const auto h = impulseResponse(eq, impulseLength);
        const auto expected = networksImpulse(rate);
        for (int n = 0; n < impulseLength; ++n)
            ASSERT_NEAR(h[n], expected[n], 1e-6) << rate << " Hz, sample " << n; // level at 0.5: 0.5 ppm
        // The fixed networks cost 0.18 dB at 1 kHz. The slider test below takes this offset out of
        // its readings.
        EXPECT_NEAR(responseDb(h, 1000.0, rate), -0.18, 0.01);
    }
}

TEST(BossGE7, BuiltForAnotherRateRunsEveryStageThere)
{
    BossGE7 direct("GE-7", 48000.0f);
    BossGE7 moved("GE-7", 44100.0f);
    moved.setSampleRate(48000.0f);
    EXPECT_EQ(direct.getInputFilter().getSampleRate(), 48000.0f);
    // Exact equality holds only if setSampleRate reaches each stage that shapes the output. One
    // stage left at 44.1 kHz would change the impulse response.
    EXPECT_EQ(impulseResponse(direct, 4096), impulseResponse(moved, 4096));
}

TEST(BossGE7, SlidersAndLevelShapeTheResponse)
{
    // Each figure is the model's response less the fixed networks' -0.18 dB.
    struct Case
    {
        int parameter;
        float value;
        double hz, db;
    };
    // Sliders and level mirror around 0.5: the first band reads +17.86 dB at 1.0 and -17.86 dB at
    // 0.0, the level +14.13 and -14.13 dB.
    const Case cases[] = {
        {BossGE7::firstBandParameter, 1.0f, 95.6, 17.86},
        {BossGE7::firstBandParameter, 0.0f, 95.6, -17.86},
        {BossGE7::firstBandParameter, 0.5f, 95.6, 0.0},
        {BossGE7::firstBandParameter + 6, 1.0f, 6400.0, 11.9},
        {BossGE7::levelParameter, 1.0f, 1000.0, 14.13},
        {BossGE7::levelParameter, 0.0f, 1000.0, -14.13},
        {BossGE7::firstBandParameter + 3, 0.75f, 790.0, 3.76},
    };
    for (const Case& c : cases)
    {
        // A new pedal for each case keeps the other sliders at their defaults and leaves no filter
        // state from the case before.
        BossGE7 eq("GE-7", 44100.0f);
        eq.setParameterValue(c.parameter, c.value);
        const auto h = impulseResponse(eq, impulseLength);
        // Adding 0.18 cancels the loss of the networks. A raw reading of 17.68 dB at 95.6 Hz
        // becomes the 17.86 dB listed for the full boost.
        EXPECT_NEAR(responseDb(h, c.hz, 44100.0) + 0.18, c.db, 0.05)
            << eq.getParameterName(c.parameter).toStdString() << " at " << c.value;
    }
}

TEST(BossGE7, StatusBypassesFromBelowOneHalf)
{
    BossGE7 eq("GE-7", 44100.0f);
    // A full boost makes the active output clearly unlike the input, so the inequality below does
    // not hang on the small loss of the networks.
    eq.setParameterValue(BossGE7::firstBandParameter, 1.0f);
    std::vector<double> in(256), out(256);
    for (size_t n = 0; n < in.size(); ++n)
        in[n] = std::sin(0.1 * static_cast<double>(n));

    eq.setParameterValue(BossGE7::statusParameter, 0.49f);
    eq.processMono(in.data(), out.data(), 256);
    EXPECT_EQ(out, in);

    eq.setParameterValue(BossGE7::statusParameter, 0.5f);
    eq.processMono(in.data(), out.data(), 256);
    EXPECT_NE(out, in);
}

TEST(BossGE7, InPlaceEmptyBlocksResetAndRateChanges)
{
    BossGE7 a("GE-7", 44100.0f), b("GE-7", 44100.0f);
    for (BossGE7* eq : {&a, &b})
    {
        // Both pedals need identical settings for the comparison, and fresh further down must be
        // given the same two values.
        eq->setParameterValue(3, 0.9f);
        eq->setParameterValue(8, 0.2f);
    }
    std::vector<double> in(300), out(300), inPlace(300);
    // The offset of 0.2 adds a constant part to the sine, so the handling of DC is compared too.
    for (size_t n = 0; n < in.size(); ++n)
        in[n] = inPlace[n] = std::sin(0.03 * static_cast<double>(n)) + 0.2;
    a.processMono(in.data(), out.data(), 300);
    // Input and output share one buffer here. Equality with the two-buffer run shows that no input
    // sample is overwritten before it has been used.
    b.processMono(inPlace.data(), inPlace.data(), 300);
    EXPECT_EQ(out, inPlace);

    // A block of no samples changes nothing.
    double untouched = 7.0;
    a.processMono(&untouched, &untouched, 0);
    EXPECT_EQ(untouched, 7.0);
    // Only a received the empty block. Both have the same 300 samples behind them, so equal
    // continuations show that its filter state did not move.
    std::vector<double> nextA(50), nextB(50);
    a.processMono(in.data(), nextA.data(), 50);
    b.processMono(in.data(), nextB.data(), 50);
    EXPECT_EQ(nextA, nextB);

    // After a reset, and after going to 48 kHz and back, the model answers like a fresh one.
    BossGE7 fresh("GE-7", 44100.0f);
    fresh.setParameterValue(3, 0.9f);
    fresh.setParameterValue(8, 0.2f);
    a.setSampleRate(48000.0f);
    a.setSampleRate(44100.0f);
    // a has processed 350 samples by now and fresh none, so their impulse responses can agree
    // exactly only once that history is cleared.
    a.resetMemory();
    EXPECT_EQ(impulseResponse(a, 4096), impulseResponse(fresh, 4096));
}

TEST(BossGE7, RunsLikeItsTenStagesOneAfterAnother)
{
    // The model against its stages built on their own and run in order over the same blocks, through a
    // move of the sliders and the level between blocks: equal values, sample for sample.
    BossGE7 eq("GE-7", 48000.0f);
    BossGE7InputFilter input(BossGE7Data::constructionRate);
    BossGE7LevelFilter level(BossGE7Data::constructionRate);
    BossGE7OutputFilter output(BossGE7Data::constructionRate);
    std::vector<BossGE7SingleBandFilter> bands;
    // One filter per table row, in table order, so bands[b] stands for the slider at
    // firstBandParameter + b.
    for (const BossGE7Data::Band& band : BossGE7Data::bands)
        bands.emplace_back(band.resistor, band.capacitor1, band.capacitor2, band.shorted, 48000.0f);
    input.setSampleRate(48000.0f);
    level.setSampleRate(48000.0f);
    output.setSampleRate(48000.0f);

    struct Setting
    {
        float sliders[7];
        float level;
    };
    const Setting settings[] = {{{0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, 0.5f},
                                {{0.9f, 0.1f, 0.7f, 0.3f, 1.0f, 0.0f, 0.8f}, 0.8f},
                                {{0.0f, 1.0f, 0.2f, 0.6f, 0.4f, 0.95f, 0.05f}, 0.15f}};
    // The lengths 9, 10 and 11 straddle the ten stages, so blocks shorter than, equal to and
    // longer than the cascade are all covered.
    const int lengths[] = {1, 2, 5, 9, 10, 11, 64, 300};
    std::vector<double> in(300), out(300), expected(300);
    int phase = 0;
    for (const Setting& setting : settings)
    {
        // Settings change while the filters keep their state, so the pedal and the separate stages
        // must take up new coefficients at the same sample.
        for (int b = 0; b < BossGE7::numBands; ++b)
        {
            eq.setParameterValue(BossGE7::firstBandParameter + b, setting.sliders[b]);
            bands[static_cast<size_t>(b)].setParameter(0, setting.sliders[b], true);
        }
        eq.setParameterValue(BossGE7::levelParameter, setting.level);
        level.setParameter(0, setting.level, true);
        for (const int n : lengths)
        {
            for (int i = 0; i < n; ++i, ++phase)
                in[static_cast<size_t>(i)] =
                    0.4 * std::sin(0.013 * phase) * std::exp(-0.001 * (phase % 2000)) +
                    0.1 * std::sin(0.9 * phase);
            eq.processMono(in.data(), out.data(), n);
            // Input, level, bands, output. The sequence has to match the pedal's, because
            // reordering linear stages changes the rounding and the test demands equal values.
            input.process(in.data(), expected.data(), n);
            level.process(expected.data(), expected.data(), n);
            for (auto& band : bands)
                band.process(expected.data(), expected.data(), n);
            output.process(expected.data(), expected.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(out[static_cast<size_t>(i)], expected[static_cast<size_t>(i)])
                    << "block of " << n << ", sample " << i;
        }
    }
}

} // namespace
} // namespace Pyravin
