#include "pyravin_dsp/filters/DCFilter.h"
#include "pyravin_dsp/filters/IIRFilterAnalyzer.h"
#include "pyravin_dsp/filters/SpeakerResonanceFilter.h"
#include "pyravin_dsp/generators/Oscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

using namespace Pyravin;

TEST(DCFilter, RemovesDCAndResetsToItsDefaultMemory)
{
    DCFilter filter(20, 44100);
    EXPECT_NEAR(filter.getK(), 350.9 / 351.9, 1e-4);
    double y = 0;
    for (int i = 0; i < 44100; ++i)
        y = filter.process(1.0);
    EXPECT_LT(std::abs(y), 1e-3);

    filter.setMemory(0.4, 0, true);
    for (int i = 0; i < 10; ++i)
        filter.process(0.1 * i);
    filter.resetMemory();
    EXPECT_EQ(filter.getX1(), 0.4);
    EXPECT_EQ(filter.getY1(), 0.0);

    filter.setSampleRate(88200);
    EXPECT_EQ(filter.getX1(), 0.4);
    EXPECT_GT(filter.getK(), 0.998);
}

TEST(DCFilter, BlocksGiveThePerSampleOutputAndMemory)
{
    DCFilter perSample(10, 192000), block(10, 192000);
    perSample.setMemory(-3.5, 0.25, true);
    block.setMemory(-3.5, 0.25, true);
    std::vector<double> signal(100), expected;
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = std::sin(0.3 * static_cast<double>(i)) - 2.0;
    for (const double x : signal)
        expected.push_back(perSample.process(x));

    std::vector<double> out(signal.size());
    block.process(signal.data(), out.data(), 0);
    block.process(signal.data(), out.data(), 37);
    std::copy(signal.begin() + 37, signal.end(), out.begin() + 37);
    block.process(out.data() + 37, out.data() + 37, 63); // in place
    EXPECT_EQ(out, expected);
    EXPECT_EQ(block.getX1(), perSample.getX1());
    EXPECT_EQ(block.getY1(), perSample.getY1());
}

TEST(Oscillator, WaveformsAndStartPhase)
{
    LFO<double> lfo;
    lfo.frequency = 1000;
    lfo.setSampleRate(8000.0f);
    EXPECT_EQ(lfo.period, 8);
    EXPECT_EQ(lfo.increment, 0.125);

    struct Case
    {
        int waveform;
        double expected[8];
    };
    const Case cases[] = {
        {LFO<double>::square, {1, 1, 1, 1, -1, -1, -1, -1}},
        {LFO<double>::triangle, {-1, -0.5, 0, 0.5, 1, 0.5, 0, -0.5}},
        {LFO<double>::risingSaw, {-1, -0.75, -0.5, -0.25, 0, 0.25, 0.5, 0.75}},
        {LFO<double>::fallingSaw, {1, 0.75, 0.5, 0.25, 0, -0.25, -0.5, -0.75}},
    };
    for (const auto& c : cases)
    {
        lfo.waveform = c.waveform;
        lfo.resetMemory();
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(lfo.generateNextValue(), c.expected[i], 1e-12) << c.waveform << " " << i;
    }

    // The ping-pong delay's sine: amplitude 0.5, offset 0.5, starting at its minimum.
    lfo.waveform = LFO<double>::sine;
    lfo.amplitude = 0.5;
    lfo.offset = 0.5;
    lfo.waveformPhaseOffsets[LFO<double>::sine] = 0.75;
    lfo.resetMemory();
    EXPECT_NEAR(lfo.generateNextValue(), 0.0, 1e-12);
    for (int i = 0; i < 3; ++i)
        lfo.generateNextValue();
    EXPECT_NEAR(lfo.generateNextValue(), 1.0, 1e-12);
}

TEST(Oscillator, RandomWaveformUsesItsOwnGenerator)
{
    Oscillator<double> osc;
    osc.waveform = Oscillator<double>::random;
    osc.randomSeed = 1;
    osc.resetMemory();
    const double v = osc.generateNextValue();
    EXPECT_EQ(osc.getRandomState(), 663608941u);
    EXPECT_GE(v, -1.0);
    EXPECT_LT(v, 1.0);
    EXPECT_EQ(v, osc.getLastRandomValue());
}

// Skipping values (as an effect does while its modulation is off) leaves every waveform where generating them
// would: the values after the skips are the same, bit for bit, and the random waveform keeps its sequence.
TEST(Oscillator, SkippedValuesLeaveTheSequenceAsGeneratedOnes)
{
    for (int waveform = LFO<double>::sine; waveform <= LFO<double>::random; ++waveform)
    {
        LFO<double> generated, skipped;
        for (LFO<double>* lfo : {&generated, &skipped})
        {
            lfo->waveform = waveform;
            lfo->frequency = 0.37;
            lfo->setSampleRate(48000.0f);
            lfo->increment = 0.0123; // many wraps in a short run
            lfo->resetMemory();
        }
        for (int i = 0; i < 300; ++i)
        {
            generated.generateNextValue();
            skipped.skipValue();
        }
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(skipped.generateNextValue(), generated.generateNextValue()) << waveform << " " << i;
        EXPECT_EQ(skipped.getRandomState(), generated.getRandomState()) << waveform;
    }
}

// Without amplitude every waveform reads as its offset (the plate reverb's modulation when its depth is 0),
// and the phase runs on: once the amplitude is back, the values are those of an oscillator that had it all
// along, bit for bit, and the random waveform has kept drawing its numbers.
TEST(Oscillator, NoAmplitudeGivesTheOffsetAndKeepsThePhaseRunning)
{
    for (int waveform = LFO<double>::sine; waveform <= LFO<double>::random; ++waveform)
    {
        LFO<double> silent, sounding;
        for (LFO<double>* lfo : {&silent, &sounding})
        {
            lfo->waveform = waveform;
            lfo->frequency = 2.5;
            lfo->setSampleRate(48000.0f);
            lfo->increment = 0.0123; // many wraps in a short run
            lfo->offset = 0.5;
            lfo->amplitude = 0.8;
            lfo->waveformPhaseOffsets[LFO<double>::sine] = 0.75;
            lfo->resetMemory();
        }
        silent.amplitude = 0.0;
        for (int i = 0; i < 300; ++i)
        {
            ASSERT_EQ(silent.generateNextValue(), 0.5) << waveform << " " << i;
            sounding.generateNextValue();
        }
        silent.amplitude = 0.8;
        for (int i = 0; i < 50; ++i)
            ASSERT_EQ(silent.generateNextValue(), sounding.generateNextValue()) << waveform << " " << i;
        EXPECT_EQ(silent.getRandomState(), sounding.getRandomState()) << waveform;
    }
}

TEST(SpeakerResonanceFilter, DesignedAtOnceAndFollowsTheRate)
{
    SpeakerResonanceFilter<float> filter(48000.0f);
    float a[5], b[5];
    ZTransform<>::bilinearTransform<float, 4>(48000.0f, filter.analogA, filter.analogB, a, b, 4);
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_EQ(filter.digitalA[k], a[k]);
        EXPECT_EQ(filter.digitalB[k], b[k]);
    }
    filter.setSampleRate(96000.0f);
    EXPECT_NE(filter.digitalA[1], a[1]);
    filter.setSampleRate(48000.0f);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(filter.digitalA[k], a[k]);
}

// The response is checked on the double instance: an order-4 direct form in single precision
// cannot hold a resonance this far below the sample rate (the float filter runs factorised).
TEST(SpeakerResonanceFilter, DCGainAndResonancePeak)
{
    for (const float rate : {44100.0f, 48000.0f, 96000.0f})
    {
        SpeakerResonanceFilter<double> filter(rate);
        double a[5], b[5];
        for (int k = 0; k < 5; ++k)
        {
            a[k] = filter.digitalA[k];
            b[k] = filter.digitalB[k];
        }
        const auto dc = IIRFilterAnalyzer::getDiscreteTimeFrequencyResponse(a, b, 4, 0.0, double(rate));
        EXPECT_NEAR(dc.re, 380933.875 / 450228.5, 1e-6) << rate;

        double peakDb = -100, peakHz = 0;
        for (double hz = 20; hz < 300; hz += 0.5)
        {
            const double db =
                20 *
                std::log10(
                    IIRFilterAnalyzer::getDiscreteTimeFrequencyResponse(a, b, 4, hz, double(rate)).abs());
            if (db > peakDb)
            {
                peakDb = db;
                peakHz = hz;
            }
        }
        EXPECT_NEAR(peakDb, 6.7, 0.1) << rate;
        EXPECT_NEAR(peakHz, 70, 5) << rate;
    }
    EXPECT_NEAR(20 * std::log10(380933.875 / 450228.5), -1.45, 0.01);
    EXPECT_NEAR(20 * std::log10(6.54632629e-07 / 3.29655506e-07), 5.96, 0.01);
}
