/*
 * Checks the level followers behind meters and gates: a smoothing detector, a peak detector that
 * rises at once, a peak holder, and a gate whose envelope moves by an attack or a release
 * coefficient. Expected values come from the closed form 1 - exp(-1000 / (t * fs)), with t in
 * milliseconds, or from running a second instance. The detectors and gates carry state from call
 * to call, so the order of calls within a test matters, and comparisons between two forms start
 * from equal settings and feed both the same samples.
 */
#include "pyravin_audio/dynamics/EnvelopeDetector.h"
#include "pyravin_audio/dynamics/Gate.h"
#include "pyravin_audio/dynamics/PeakDetector.h"
#include "pyravin_audio/dynamics/PeakHolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace Pyravin;

TEST(EnvelopeDetector, CoefficientsFollowTimeAndRate)
{
    struct Case
    {
        double timeMillis;
        float sampleRate;
        double coefficient; // 1 - exp(-1000 / (t * fs))
    };
    // For 10 ms at 44.1 kHz the exponent is -1000 / 441000 = -0.0022676, which gives 0.0022650.
    const Case cases[] = {{10.0, 44100.0f, 0.002265004693079553}, {100.0, 44100.0f, 0.00022673166210529505}};
    for (const Case& c : cases)
    {
        EnvelopeDetector<double> detector(c.timeMillis, c.sampleRate);
        EXPECT_NEAR(detector.getCoefficient(), c.coefficient, 1e-15) << c.timeMillis;
    }
    // The meters' detector computes in single precision.
    EnvelopeDetector<float> meter(1.0f, 44100.0f);
    EXPECT_EQ(meter.getCoefficient(), 0.02242058515548706f);
    // A new rate recomputes the coefficient while the time of 1 ms stays as constructed.
    meter.setSampleRate(48000.0f);
    EXPECT_FLOAT_EQ(meter.getCoefficient(), 1.0f - std::exp(-1000.0f / 48000.0f));
}

TEST(EnvelopeDetector, ReachesOneTimeConstantAfterItsDuration)
{
    EnvelopeDetector<double> detector(10.0, 44100.0f);
    const double k = detector.getCoefficient();
    double y = 0.0;
    // 441 samples are 10 ms at 44.1 kHz. From 0 towards 1 the detector reaches 1 - (1 - k)^n after
    // n steps, about 0.632 after one time constant.
    for (int i = 0; i < 441; ++i)
        y = detector.process(1.0);
    EXPECT_NEAR(y, 1.0 - std::pow(1.0 - k, 441), 1e-12);
    EXPECT_NEAR(y, 1.0 - std::exp(-1.0), 1e-3);
}

TEST(EnvelopeDetector, RectifyingFormsFollowTheMagnitude)
{
    EnvelopeDetector<float> a(1.0f, 44100.0f);
    EnvelopeDetector<float> b(1.0f, 44100.0f);
    std::vector<float> input{-0.5f, 0.25f, -1.0f, 0.0f};
    std::vector<float> output(input.size());
    // One form writes the envelope of each sample, the other only updates the memory; both must
    // end in the same state, which is also the last value written.
    a.rectifyAndProcess(input.data(), output.data(), 4);
    b.rectifyAndProcess(input.data(), 4);
    EXPECT_EQ(a.getMemory(), b.getMemory());
    EXPECT_EQ(output.back(), a.getMemory());
    float state = 0.0f;
    EXPECT_GT(a.process(0.5f, state), 0.0f);
    EXPECT_EQ(a.getMemory(), output.back()) << "the caller's state form leaves memory alone";
    a.resetMemory();
    EXPECT_EQ(a.getMemory(), 0.0f);
}

TEST(PeakDetector, JumpsUpAndDecaysWithTheTimeConstant)
{
    PeakDetector<float> meter(1.0f, 44100.0f);
    meter.setMemory(0.5f);
    EXPECT_EQ(meter.process(0.8f), 0.8f);
    const float k = meter.getCoefficient();
    float expected = 0.8f;
    for (int i = 0; i < 5; ++i)
    {
        // With silence at the input, each step takes the fraction k off the value, so it shrinks
        // by the factor 1 - k.
        expected *= (1.0f - k);
        EXPECT_NEAR(meter.process(0.0f), expected, 1e-7f);
    }
    // The block form goes through the peak step too.
    std::vector<float> block{0.1f, -0.9f, 0.2f};
    meter.rectifyAndProcess(block.data(), 3);
    // The magnitude 0.9 is above the memory and is taken over whole; 0.2 is below it and pulls it
    // down by k of the difference, from 0.9 to about 0.884.
    EXPECT_NEAR(meter.getMemory(), 0.9f + (0.2f - 0.9f) * k, 1e-7f);
    float state = 0.3f;
    EXPECT_EQ(meter.process(0.6f, state), 0.6f);
    EXPECT_EQ(state, 0.6f);
}

TEST(PeakHolder, KeepsTheLargestMagnitudeUntilCleared)
{
    PeakHolder<float> holder;
    const float first[] = {-0.7f};
    const float second[] = {0.3f, -0.2f};
    holder.process(first, 1);
    // The second block's largest magnitude, 0.3, is below the 0.7 already held, so the peak has to
    // survive between calls; only clear() lets 0.3 show.
    holder.process(second, 2);
    EXPECT_EQ(holder.getPeak(), 0.7f);
    holder.clear();
    holder.process(second, 2);
    EXPECT_EQ(holder.getPeak(), 0.3f);
}

TEST(Gate, DefaultsCloseOnAQuietSineAndOpenAfterALowerThreshold)
{
    Gate<double> gate;
    EXPECT_EQ(gate.getThresholdGain(), 1.0);
    // The coefficients match 10 ms attack and 100 ms release at 44.1 kHz, the same two values as
    // in the detector's table.
    EXPECT_NEAR(gate.getAttackCoefficient(), 0.002265004693079553, 1e-15);
    EXPECT_NEAR(gate.getReleaseCoefficient(), 0.00022673166210529505, 1e-15);
    // The last gain reads 1 before any sample has run, although the envelope itself starts at 0.
    EXPECT_EQ(gate.getLastGain(), 1.0);

    const double twoPi = 6.283185307179586;
    auto sine = [&](int n) { return 0.5 * std::sin(twoPi * 440.0 * n / 44100.0); };

    // Below 0 dB the gate stays shut: the envelope starts at 0 and only the release applies.
    for (int n = 0; n < 4410; ++n)
        EXPECT_EQ(gate.process(sine(n)), 0.0);

    // -20 dB is 10^(-20 / 20) = 0.1, well under the sine's peak of 0.5.
    gate.setThreshold(-20.0);
    EXPECT_NEAR(gate.getThresholdGain(), 0.1, 1e-15);
    for (int n = 0; n < 44100; ++n)
    {
        const double x = sine(n);
        const double y = gate.process(x);
        ASSERT_NEAR(y, gate.getLastGain() * x, 1e-15);
    }
    EXPECT_GT(gate.getLastGain(), 0.9) << "a second of a loud sine opens the gate";
    // The envelope approaches 1 by a fraction of the remaining distance, so it stays short of it.
    EXPECT_LT(gate.getLastGain(), 1.0);

    // Resetting clears only the running envelope; the threshold and the times are settings and
    // remain.
    gate.resetMemory();
    EXPECT_EQ(gate.getEnvelope(), 0.0);
    EXPECT_EQ(gate.getThreshold(), -20.0);
    EXPECT_EQ(gate.getAttack(), 10.0);
}

TEST(Gate, KeyAtThresholdOrNaNClosesAndSignalIsGatedByTheKey)
{
    Gate<double> gate;
    // 0.001 ms is about 0.044 samples, so the coefficient is 1 - exp(-22.7) and one sample moves
    // the envelope almost all the way.
    gate.setAttackAndRelease(0.001, 0.001); // near-instant
    EXPECT_NEAR(gate.process(2.0, 0.5), 0.5, 1e-9);
    // The first argument is the key and the second the signal. A key of 1.0 equals the 0 dB
    // threshold and closes the gate: opening takes a key strictly above it.
    EXPECT_NEAR(gate.process(1.0, 0.5), 0.0, 1e-9);
    // Opens the gate again, so that the NaN key on the next line has something to close.
    gate.process(2.0, 0.5);
    EXPECT_NEAR(gate.process(std::nan(""), 0.5), 0.0, 1e-9);
}

TEST(Gate, AttackAndReleaseUseTheCurrentRate)
{
    Gate<double> gate;
    // The rate is set before the times, and the coefficients below must come from 48 kHz, not the
    // default rate.
    gate.setSampleRate(48000.0f);
    gate.setAttackAndRelease(5.0, 50.0);
    EXPECT_NEAR(gate.getAttackCoefficient(), 1.0 - std::exp(-1000.0 / (5.0 * 48000.0)), 1e-15);
    EXPECT_NEAR(gate.getReleaseCoefficient(), 1.0 - std::exp(-1000.0 / (50.0 * 48000.0)), 1e-15);
    EXPECT_EQ(gate.getRelease(), 50.0);
}

TEST(Gate, BlockFormGatesEachSampleByItself)
{
    Gate<double> perSample;
    Gate<double> block;
    perSample.setThreshold(-20.0);
    block.setThreshold(-20.0);
    double samples[64];
    for (int n = 0; n < 64; ++n)
        samples[n] = (n % 16 < 8 ? 0.5 : 0.01) * (n % 2 == 0 ? 1.0 : -1.0);
    double expected[64];
    for (int n = 0; n < 64; ++n)
        expected[n] = perSample.process(samples[n]);
    block.process(samples, samples, 64);
    for (int n = 0; n < 64; ++n)
        EXPECT_EQ(samples[n], expected[n]) << n;
    EXPECT_EQ(block.getLastGain(), perSample.getLastGain());
}

TEST(Gate, ProcessBlockRunsLikeProcessSampleBySample)
{
    // Over blocks of several lengths, with a signal that crosses the threshold, sits exactly on it and
    // holds a NaN, the block form gives the per-sample form's outputs, gain and envelope.
    struct Case
    {
        double thresholdDb, attackMs, releaseMs;
    };
    // -30 dB as a gain, about 0.0316, which is the threshold of the first case only.
    const double onThreshold = std::pow(10.0, -30.0 * 0.05);
    // The third case has its threshold at gain 1, above the signal's 0.2, so it covers a gate that
    // stays shut.
    for (const Case& c : {Case{-30.0, 5.0, 50.0}, Case{-54.0, 0.01, 1.0}, Case{0.0, 50.0, 200.0}})
    {
        Gate<double> perSample, block;
        for (Gate<double>* gate : {&perSample, &block})
        {
            gate->setSampleRate(48000.0f);
            gate->setThreshold(c.thresholdDb);
            gate->setAttackAndRelease(c.attackMs, c.releaseMs);
        }
        // The phase runs on across the blocks, so the NaN at 40 and the threshold value at 41 fall
        // inside the 64-sample block, which covers phases 8 to 71. The sine is switched on only in
        // every second stretch of 50.
        int phase = 0;
        for (const int n : {1, 7, 64, 300})
        {
            std::vector<double> samples(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i, ++phase)
                samples[static_cast<size_t>(i)] = phase == 40 ? std::numeric_limits<double>::quiet_NaN()
                                                  : phase == 41
                                                      ? onThreshold
                                                      : 0.2 * std::sin(0.05 * phase) * ((phase / 50) % 2);
            std::vector<double> expected(samples.size());
            for (size_t i = 0; i < samples.size(); ++i)
                expected[i] = perSample.process(samples[i]);
            block.processBlock(samples.data(), samples.data(), n);
            for (size_t i = 0; i < samples.size(); ++i)
            {
                // NaN compares unequal to itself, so a NaN output needs its own test.
                if (std::isnan(expected[i]))
                    ASSERT_TRUE(std::isnan(samples[i])) << i;
                else
                    ASSERT_EQ(samples[i], expected[i])
                        << c.thresholdDb << " dB, block " << n << ", sample " << i;
            }
            ASSERT_EQ(block.getLastGain(), perSample.getLastGain());
            ASSERT_EQ(block.getEnvelope(), perSample.getEnvelope());
        }
    }
}
