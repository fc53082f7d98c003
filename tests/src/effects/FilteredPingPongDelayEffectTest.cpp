/*
 * Checks the delay effect from its normalised parameters to its output: echo positions and gains,
 * tail length, tempo sync, switching off, filters, modulation and changes of sample rate. Each
 * test starts from a new delay made by makeDelay. getDelay answers from the settings at once,
 * whereas lines, filters and modulators are read after a block has been processed or the sample
 * rate has been set. The expected echoes are computed as an ideal pulse train and sent through
 * copies of the effect's own filters, so the filter response needs no separate reference.
 */
#include "pyravin_audio/effects/FilteredPingPongDelayEffect.h"
#include "pyravin_dsp/delays/DelayLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace Pyravin
{
namespace
{
using Delay = FilteredPingPongDelayEffect<double, DelayLine>;
using Mode = AudioProcessor::ProcessingMode;

// The free delay time spans 1 to 2000 ms. The block size of 256 is the upper limit for the blocks
// the tests pass in.
std::unique_ptr<Delay> makeDelay(float rate = 44100.0f)
{
    auto delay = std::make_unique<Delay>(String("Digital Delay"), 1.0, 2000.0, rate);
    delay->setBlockSize(256);
    return delay;
}

/** An ideal echo: the impulse's copy at a sample with a gain, before the output filters. */
struct Echo
{
    int channel;
    int position;
    double gain;
};

/** Echoes first, first + step, ... up to the fourth of a train: echo k at k n - 1 with the gain f^(k - 1). */
void train(std::vector<Echo>& echoes, int channel, int first, int step, int n, double f)
{
    // With first = 2, step = 2, n = 485 and f = 0.6 this adds echo 2 at sample 969 with gain 0.6
    // and echo 4 at sample 1939 with gain 0.216.
    for (int k = first; k <= 4; k += step)
        echoes.push_back({channel, k * n - 1, std::pow(f, k - 1)});
}

// The ping-pong and normal variants share the same processing call and differ in the ping-pong
// parameter alone.
enum class Routine
{
    mono,
    monoToStereoPingPong,
    monoToStereoNormal,
    stereoPingPong,
    stereoNormal
};

// A unit impulse (on the left input, or on the right one for the stereo routines) gives echoes at multiples
// of the delay, less one sample, with powers of the feedback as gains; the output filters shape each one
// alike.
TEST(FilteredPingPongDelayEffect, ImpulseEchoesOfEveryRoutine)
{
    const double f = static_cast<double>(0.6f); // the feedback is mapped in single precision
    struct Case
    {
        Routine routine;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        std::vector<Echo> (*echoes)(int n, double f);
    };
    const Case cases[] = {
        {Routine::mono,
         [](int n, double f)
         {
             std::vector<Echo> e;
             train(e, 0, 1, 1, n, f);
             return e;
         }},
        {Routine::monoToStereoPingPong,
         [](int n, double f)
         {
             // The echoes alternate, starting on the left: 1 and 3 there, 2 and 4 on the right.
             std::vector<Echo> e;
             train(e, 0, 1, 2, n, f);
             train(e, 1, 2, 2, n, f);
             return e;
         }},
        {Routine::monoToStereoNormal,
         [](int n, double f)
         {
             // Without ping-pong the mono input feeds both sides, so each channel carries the full
             // train.
             std::vector<Echo> e;
             train(e, 0, 1, 1, n, f);
             train(e, 1, 1, 1, n, f);
             return e;
         }},
        {Routine::stereoPingPong,
         [](int n, double f)
         {
             // The impulse enters on the right, so the odd echoes appear there and the even ones
             // cross to the left.
             std::vector<Echo> e;
             train(e, 1, 1, 2, n, f);
             train(e, 0, 2, 2, n, f);
             return e;
         }},
        {Routine::stereoNormal,
         [](int n, double f)
         {
             // Nothing is added for channel 0: without ping-pong, an impulse on the right must
             // leave the left output silent.
             std::vector<Echo> e;
             train(e, 1, 1, 1, n, f);
             return e;
         }},
    };
    for (const Case& c : cases)
    {
        auto delay = makeDelay();
        delay->setParameterValue(Delay::delayTimeParameter, 0.005f);
        delay->setParameterValue(Delay::feedbackParameter, static_cast<float>(f));
        // Full wet and no dry signal, so the output holds the echoes without the impulse itself.
        delay->setParameterValue(Delay::wetLevelParameter, 1.0f);
        delay->setParameterValue(Delay::dryLevelParameter, 0.0f);
        delay->setParameterValue(Delay::hpfFrequencyParameter, 0.3f);
        delay->setParameterValue(Delay::lpfFrequencyParameter, 0.5f);
        const bool pingPong =
            c.routine == Routine::monoToStereoPingPong || c.routine == Routine::stereoPingPong;
        delay->setParameterValue(Delay::pingPongParameter, pingPong ? 1.0f : 0.0f);

        // Five delays leave room for the four modelled echoes. The fifth would fall on sample 5 n
        // - 1, beyond the compared range, which ends at 4 n + 10.
        const int n = delay->getDelay();
        const int length = 5 * n;
        std::vector<double> inL(length, 0.0), inR(length, 0.0), outL(length), outR(length);
        const bool stereo = c.routine == Routine::stereoPingPong || c.routine == Routine::stereoNormal;
        (stereo ? inR : inL)[0] = 1.0;
        // The block length does not divide the signal: 2425 samples run as nine blocks of 256 and
        // one of 121, so echoes must not depend on block borders.
        for (int start = 0; start < length; start += 256)
        {
            const int m = std::min(256, length - start);
            switch (c.routine)
            {
            case Routine::mono:
                delay->processMono(inL.data() + start, outL.data() + start, m);
                break;
            case Routine::monoToStereoPingPong:
            case Routine::monoToStereoNormal:
                delay->processMonoToStereo(inL.data() + start, outL.data() + start, outR.data() + start, m);
                break;
            default:
                delay->processStereo(inL.data() + start, inR.data() + start, outL.data() + start,
                                     outR.data() + start, m);
                break;
            }
        }
        // 0.005 maps to 1 + 0.005 * 1999 = 10.995 ms, or 484.88 samples, which is rounded up.
        ASSERT_EQ(n, 485);

        // The expected outputs: the echo trains through fresh copies of the effect's filters.
        std::vector<double> ideal[2] = {std::vector<double>(length, 0.0), std::vector<double>(length, 0.0)};
        for (const Echo& e : c.echoes(n, f))
            ideal[e.channel][e.position] = e.gain;
        // The mono routine never writes outR, so there is no second channel to compare.
        const int channels = c.routine == Routine::mono ? 1 : 2;
        for (int ch = 0; ch < channels; ++ch)
        {
            // The copies take over the coefficients but also the state left by the run above.
            // Without the reset they would start with a residue and miss the expected values.
            VicanekFilter<double> lowPass = delay->getLowPass(ch), highPass = delay->getHighPass(ch);
            lowPass.resetMemory();
            highPass.resetMemory();
            const std::vector<double>& out = ch == 0 ? outL : outR;
            for (int i = 0; i < 4 * n + 10 && i < length; ++i)
                ASSERT_NEAR(out[i], highPass.process(lowPass.process(ideal[ch][i])), 1e-12)
                    << "routine " << static_cast<int>(c.routine) << " channel " << ch << " sample " << i;
        }
    }
}

TEST(FilteredPingPongDelayEffect, TailLengthFollowsDelayFeedbackAndWet)
{
    auto delay = makeDelay();
    EXPECT_EQ(delay->getDelay(), 44123); // 1000.5 ms
    // The duration is in samples, and dividing by 44.1 gives milliseconds. The default settings
    // give 80 repeats of the 44123-sample delay.
    EXPECT_NEAR(delay->getTemporaryDuration() / 44.1, 80041.73, 0.05);

    struct Case
    {
        float delayTime, feedback, wet;
        double tailMillis;
    };
    // 0.2496248 gives 500 ms, that is 22050 samples.
    for (const Case c : {Case{0.24962481f, 0.5f, 0.5f, 40000.0},
                         {0.5f, 0.0f, 0.5f, 8004.17},
                         {0.5f, 1.0f, 0.5f, 120000.0},
                         {0.5f, 0.5f, 0.0f, 4002.09}})
    {
        delay->setParameterValue(Delay::delayTimeParameter, c.delayTime);
        delay->setParameterValue(Delay::feedbackParameter, c.feedback);
        delay->setParameterValue(Delay::wetLevelParameter, c.wet);
        EXPECT_NEAR(delay->getTemporaryDuration() / 44.1, c.tailMillis, 0.05)
            << c.delayTime << " " << c.feedback;
    }
}

TEST(FilteredPingPongDelayEffect, TempoSyncedDelays)
{
    auto delay = makeDelay();
    delay->setParameterValue(Delay::bpmSyncParameter, 0.5f);
    EXPECT_TRUE(delay->isTempoSyncOn());
    struct Case
    {
        float value;
        int samples;
    };
    // The samples match 120 BPM, where a beat lasts 22050: 0.5 is one beat, 13.5 / 21 two and 1.0
    // twelve. Fractions are rounded up, as an eighth of a beat, 2756.25, becomes 2757. The halves
    // over 21 place the values away from the borders between notes.
    for (const Case c : {Case{0.0f, 1838},
                         {1.5f / 21, 2757},
                         {7.5f / 21, 11025},
                         {0.5f, 22050},
                         {11.5f / 21, 33075},
                         {13.5f / 21, 44100},
                         {1.0f, 264600}})
    {
        delay->setParameterValue(Delay::delayTempoParameter, c.value);
        EXPECT_EQ(delay->getDelay(), c.samples) << c.value;
    }
    // The longest note needs lines longer than the 2000 ms reserved: they arrive with the next block.
    std::vector<double> buffer(64, 0.0);
    delay->processMono(buffer.data(), buffer.data(), 64);
    // The line itself is read here, not the setting, to show that the block above has installed
    // the longer one.
    EXPECT_EQ(delay->getLine(0).getDelaySamples(), 264600);

    delay->setParameterValue(Delay::delayTempoParameter, 0.5f);
    // Half the tempo doubles the synced delay, from 22050 to 44100 samples.
    delay->setBpm(60.0f);
    EXPECT_EQ(delay->getDelay(), 44100);
    delay->setParameterValue(Delay::delayTimeParameter, 0.1f); // ignored while synced
    EXPECT_EQ(delay->getDelay(), 44100);
    // Just below 0.5 the sync is off, and the delay time set in the meantime takes effect: 1 + 0.1
    // * 1999 = 200.9 ms, or 8860 samples.
    delay->setParameterValue(Delay::bpmSyncParameter, 0.4999f);
    EXPECT_EQ(delay->getDelay(), static_cast<int>(std::ceil(200.9f * 44.1f)));
    // Once the sync is off, a new tempo must leave the delay alone.
    delay->setBpm(120.0f);
    EXPECT_EQ(delay->getDelay(), static_cast<int>(std::ceil(200.9f * 44.1f)));
}

TEST(FilteredPingPongDelayEffect, SwitchingOffClearsOrRingsOut)
{
    auto delay = makeDelay();
    // Without the dry signal, whatever comes out while silence goes in must come from the delay
    // lines.
    delay->setParameterValue(Delay::dryLevelParameter, 0.0f);
    delay->setParameterValue(Delay::delayTimeParameter, 0.01f);
    std::vector<double> loud(256, 0.5), silence(256, 0.0), out(256);
    // Each call also moves the delay on by one block, which is why the loops below call it just to
    // fill the lines.
    auto peakOf = [&](const std::vector<double>& in)
    {
        delay->processMono(in.data(), out.data(), 256);
        double peak = 0.0;
        for (const double y : out)
            peak = std::max(peak, std::abs(y));
        return peak;
    };
    // Eight blocks are 2048 samples, more than two passes of the 926-sample delay, so the lines
    // are full of signal.
    for (int i = 0; i < 8; ++i)
        peakOf(loud);
    // The spillover has to be set before switching off, because the switch decides then between
    // ringing out and clearing.
    delay->setParameterValue(Delay::tailSpilloverParameter, 1.0f);
    delay->setParameterValue(Delay::statusParameter, 0.0f);
    EXPECT_EQ(delay->getProcessingMode(), Mode::TemporaryTail);
    EXPECT_GT(peakOf(silence), 0.01);

    delay->setParameterValue(Delay::statusParameter, 1.0f);
    delay->setParameterValue(Delay::tailSpilloverParameter, 0.0f);
    delay->setParameterValue(Delay::statusParameter, 0.0f);
    EXPECT_EQ(delay->getProcessingMode(), Mode::Bypass);
    // 0.5 already counts as on. The peak must be exactly zero, so switching off without spillover
    // has emptied the lines.
    delay->setParameterValue(Delay::statusParameter, 0.5f);
    EXPECT_EQ(peakOf(silence), 0.0);

    // The master switch: a tail, then Process again when the section returns; forced, a clear.
    for (int i = 0; i < 8; ++i)
        peakOf(loud);
    delay->setParameterValue(Delay::tailSpilloverParameter, 1.0f);
    delay->setMasterProcessingMode(Mode::Bypass, false);
    EXPECT_EQ(delay->getProcessingMode(), Mode::TemporaryTail);
    delay->setMasterProcessingMode(Mode::Process, false);
    EXPECT_EQ(delay->getProcessingMode(), Mode::Process);
    // Spillover is still enabled here, yet the forced switch clears the lines instead of letting
    // them ring out.
    delay->setMasterProcessingMode(Mode::Bypass, true);
    delay->setMasterProcessingMode(Mode::Process, true);
    EXPECT_EQ(peakOf(silence), 0.0);
}

TEST(FilteredPingPongDelayEffect, FiltersModulationAndRates)
{
    auto delay = makeDelay();
    std::vector<double> buffer(64, 0.0);
    // Processes one silent block in place, so that new settings reach the filters, modulators and
    // lines before they are read.
    auto block = [&] { delay->processMono(buffer.data(), buffer.data(), 64); };

    delay->setParameterValue(Delay::hpfFrequencyParameter, 0.5f);
    delay->setParameterValue(Delay::lpfFrequencyParameter, 0.5f);
    delay->setParameterValue(Delay::modulationRateParameter, 0.0f);
    block();
    // The checks alternate between channels 0 and 1, since both must receive the same settings.
    EXPECT_FLOAT_EQ(delay->getHighPass(1).frequency, 1009.0f);
    EXPECT_FLOAT_EQ(delay->getLowPass(0).frequency, 2650.0f);
    // The period is in samples: the slowest rate is one sample short of ten seconds, and the
    // fastest below lasts a tenth of a second.
    EXPECT_EQ(delay->getModulator(0).period, 440999);
    delay->setParameterValue(Delay::modulationRateParameter, 1.0f);
    block();
    EXPECT_EQ(delay->getModulator(1).period, 4410);

    struct ShapeCase
    {
        float value;
        int shape;
    };
    // The range splits into five equal steps, so 0.19999 is still shape 0 and 0.2 is shape 1. The
    // upper end 1.0 belongs to the last shape, 4, rather than opening a sixth.
    for (const ShapeCase c : {ShapeCase{0.0f, 0}, {0.19999f, 0}, {0.2f, 1}, {0.5f, 2}, {0.7f, 3}, {1.0f, 4}})
        EXPECT_EQ(Delay::shapeOf(c.value), c.shape) << c.value;

    // The excursion is carried from rate to rate, scaled by the ratio and truncated: 18 samples at 44100 Hz
    // (ceil(44100 * 0.4 ms)), trunc(18 * 48000 / 44100) = 19, then trunc(19 * 44100 / 48000) = 17.
    struct RateCase
    {
        float rate;
        int excursion;
    };
    EXPECT_EQ(delay->getMaxModulation(), 18);
    // The rows build on one another and must keep their order. Truncation loses a sample on the
    // way back to 44100 Hz, setting the same rate again changes nothing, and 88200 Hz doubles 17
    // to 34.
    for (const RateCase c : {RateCase{48000.0f, 19}, {44100.0f, 17}, {44100.0f, 17}, {88200.0f, 34}})
    {
        delay->setSampleRate(c.rate);
        EXPECT_EQ(delay->getMaxModulation(), c.excursion) << c.rate;
    }

    // A 500 ms delay keeps its duration across rates.
    delay->setParameterValue(Delay::delayTimeParameter, 0.24962481f);
    // Lets the lines take up the 22050-sample delay first, so that the rate changes below have the
    // new length to convert: 24000 samples at 48000 Hz, then 48000 at 96000 Hz.
    block();
    delay->setSampleRate(48000.0f);
    EXPECT_EQ(delay->getLine(0).getDelaySamples(), 24000);
    delay->setSampleRate(96000.0f);
    EXPECT_EQ(delay->getLine(1).getDelaySamples(), 48000);
}

} // namespace
} // namespace Pyravin
