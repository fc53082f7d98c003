/*
 * Exercises a delay line with a dry/wet mix by setting its parameters, running short signals
 * through it and comparing the output or the line's state with values worked out by hand. The
 * parameter cases follow a delay given in milliseconds or samples into whole samples and a
 * fractional time. The storage case compares buffer addresses to see whether setting a delay moved
 * the memory. The last case runs one input through the sample form and the block form, each on a
 * new mixer, because the delay memory carries over between calls.
 */
#include "pyravin_audio/crossfade/DelayMixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using Pyravin::DelayMixer;

namespace
{
std::vector<float> run(DelayMixer<float>& mixer, const std::vector<float>& input)
{
    std::vector<float> output(input.size());
    mixer.process(input.data(), output.data(), static_cast<int>(input.size()));
    return output;
}
} // namespace

TEST(DelayMixer, IntegerDelayMixesDelayedAndDirectSignal)
{
    DelayMixer<float> wet(3, 44100.0f);
    // Mix is still at its starting value of 1, so only the delayed signal is heard, and the first
    // three outputs are the zeros the line begins with.
    EXPECT_EQ(run(wet, {1, 2, 3, 4, 5}), (std::vector<float>{0, 0, 0, 1, 2}));

    DelayMixer<float> dry(3, 44100.0f);
    dry.setParameter(DelayMixer<float>::Mix, 0.0f);
    EXPECT_EQ(run(dry, {1, 2, 3, 4, 5}), (std::vector<float>{1, 2, 3, 4, 5}));

    DelayMixer<float> half(1, 44100.0f);
    half.setParameter(DelayMixer<float>::Mix, 0.5f);
    // Delayed by one sample the input reads 0, 2, 4; half of that plus half of 2, 4, 6 gives 1, 3,
    // 5.
    EXPECT_EQ(run(half, {2, 4, 6}), (std::vector<float>{1, 3, 5}));
}

TEST(DelayMixer, DelayKindsSetWholeSamplesAndTheFractionalTime)
{
    struct Case
    {
        int kind;
        float value;
        int delaySamples;
        float fractionalMillis;
    };
    // Sample counts are cut, not rounded, so 2.7 becomes 2. Negative and absurdly large values end
    // at 0 whole samples, and the fractional time then stays at one sample period, about 0.0227 ms
    // at 44.1 kHz, rather than 0.
    const Case cases[] = {
        {DelayMixer<float>::DelayMillis, 10.0f, 441, 10.0f},
        {DelayMixer<float>::DelaySamples, 2.7f, 2, 2.0f / 44100.0f * 1000.0f},
        {DelayMixer<float>::DelaySamples, -3.0f, 0, 1.0f / 44100.0f * 1000.0f},
        {DelayMixer<float>::DelayMillis, -5.0f, 0, 1.0f / 44100.0f * 1000.0f},
        {DelayMixer<float>::DelaySamples, 1e12f, 0, 1.0f / 44100.0f * 1000.0f},
    };
    for (const Case& c : cases)
    {
        DelayMixer<float> mixer(0, 44100.0f);
        mixer.setParameter(c.kind, c.value);
        EXPECT_EQ(mixer.getLine().getDelaySamples(), c.delaySamples) << c.kind << " " << c.value;
        EXPECT_FLOAT_EQ(mixer.getFractionalDelayMillis(), c.fractionalMillis) << c.kind << " " << c.value;
    }
    DelayMixer<float> mixer(0, 44100.0f);
    mixer.setParameter(DelayMixer<float>::DelayMillis, 10.0f);
    // A delay set in milliseconds reads back in samples through the other parameter, and an index
    // that is no parameter reads 0.
    EXPECT_EQ(mixer.getParameter(DelayMixer<float>::DelaySamples), 441.0f);
    EXPECT_EQ(mixer.getParameter(DelayMixer<float>::Mix), 1.0f);
    EXPECT_EQ(mixer.getParameter(7), 0.0f);
}

TEST(DelayMixer, FractionalDelayLagsOneSampleLess)
{
    DelayMixer<float> mixer(0, 1000.0f);
    mixer.setFractionalDelay(true);
    mixer.setParameter(DelayMixer<float>::DelaySamples, 5.0f);
    const std::vector<float> output = run(mixer, {1, 2, 3, 4, 5, 6, 7, 8});
    // At 1 kHz a delay of 5 samples is 5 ms, yet the lag is 4: the first input, 1, comes out at
    // index 4, and from there output[i] is i - 3.
    for (std::size_t i = 0; i < output.size(); ++i)
        EXPECT_NEAR(output[i], i >= 4 ? static_cast<float>(i - 3) : 0.0f, 1e-4f) << i;

    // A delay of 0 keeps a fractional time of one sample, and since this form lags one sample
    // less, the input comes straight out.
    mixer.setParameter(DelayMixer<float>::DelaySamples, 0.0f);
    EXPECT_EQ(run(mixer, {3, 9}), (std::vector<float>{3, 9}));
}

TEST(DelayMixer, ReservedDelayNeverReallocatesAndLimitsLongerDelays)
{
    DelayMixer<float> mixer(0, 48000.0f);
    mixer.reserveDelayMillis(100.0f); // 4800 samples
    // The address is taken after the reservation, so every later comparison is against the
    // reserved storage.
    const float* storage = mixer.getLine().getBuffer();
    for (float ms : {5.0f, 8.0f, 100.0f, 60.0f})
    {
        mixer.setParameter(DelayMixer<float>::DelayMillis, ms);
        EXPECT_EQ(mixer.getLine().getBuffer(), storage) << ms;
    }
    // 250 ms would be 12000 samples at 48 kHz; the delay is held at the reserved 4800 instead of
    // growing the buffer.
    mixer.setParameter(DelayMixer<float>::DelayMillis, 250.0f);
    EXPECT_EQ(mixer.getLine().getBuffer(), storage);
    EXPECT_EQ(mixer.getLine().getDelaySamples(), 4800);

    // A rate change is configuration: the reservation follows it in milliseconds.
    mixer.setSampleRate(96000.0f);
    EXPECT_EQ(mixer.getLine().getDelaySamples(), 9600);
    // The address is read again because the new rate needs twice the samples; 99 ms is 9504
    // samples, inside the 9600 now reserved.
    const float* grown = mixer.getLine().getBuffer();
    mixer.setParameter(DelayMixer<float>::DelayMillis, 99.0f);
    EXPECT_EQ(mixer.getLine().getBuffer(), grown);
}

// The block form of the fractional delay gives the samples the sample form gives, bit for bit, however the
// run is cut, for a delay between whole samples, a partial mix, and a run long enough for the ring to wrap.
TEST(DelayMixer, FractionalBlocksGiveTheSampleFormsBits)
{
    std::vector<float> input(5000);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin(0.031f * static_cast<float>(i)) + (i % 613 == 0 ? 1.0f : 0.0f);
    const auto make = []
    {
        auto mixer = std::make_unique<DelayMixer<float>>(0, 44100.0f);
        mixer->setFractionalDelay(true);
        // 7.3 ms at 44.1 kHz is 321.93 samples, so each read falls between two stored samples.
        mixer->setParameter(DelayMixer<float>::DelayMillis, 7.3f);
        mixer->setParameter(DelayMixer<float>::Mix, 0.3f);
        return mixer;
    };
    auto single = make();
    std::vector<float> expected(input.size());
    for (std::size_t i = 0; i < input.size(); ++i)
        expected[i] = single->process(input[i]);
    for (const int block : {1, 64, 100, 1000})
    {
        auto blocked = make();
        // The output starts as a copy of the input and is processed in place, so this also covers
        // equal input and output pointers. The last block is cut to what remains: with blocks of
        // 64 it holds 8 samples.
        std::vector<float> output(input);
        for (std::size_t start = 0; start < input.size(); start += static_cast<std::size_t>(block))
            blocked->process(output.data() + start, output.data() + start,
                             std::min(block, static_cast<int>(input.size() - start)));
        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ(output[i], expected[i]) << "block " << block << " sample " << i;
    }
}
