/*
 * Checks a delay line built on a ring buffer, with each test run for float and double. Samples
 * enter through process(), which returns the input from the set number of samples earlier, while
 * get() and the fractional reads look back from the newest sample without adding one. The delay
 * can be set in samples or milliseconds, and the ring grows when a delay does not fit. The tests
 * follow ring size, indexes and stored samples through such changes.
 */
#include "pyravin_dsp/delays/DelayLine.h"

#include <gtest/gtest.h>

#include <vector>

using Pyravin::DelayLine;

// Empty fixture; it exists to run each test once per sample type.
template <typename T>
class DelayLineTyped : public ::testing::Test
{
};

using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(DelayLineTyped, SampleTypes);

// The ring starts at twice the delay, 8 for a delay of 4, with the write index 4 ahead of the read
// index. The first four calls therefore return the zeros the ring starts with.
TYPED_TEST(DelayLineTyped, FourSampleLineReturnsInputFourCallsLater)
{
    DelayLine<TypeParam> line(4, 44100.0f);
    EXPECT_EQ(line.getBufferSize(), 8);
    EXPECT_EQ(line.getWriteIndex(), 4);
    EXPECT_EQ(line.getReadIndex(), 0);

    const std::vector<TypeParam> expected{0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(line.process(static_cast<TypeParam>(i + 1)), expected[i]) << "call " << i;
}

// Input and output are the same array, so each sample has to be stored before its place is
// overwritten.
TYPED_TEST(DelayLineTyped, BlockFormWorksInPlace)
{
    DelayLine<TypeParam> line(3, 44100.0f);
    std::vector<TypeParam> block{1, 2, 3, 4, 5, 6};
    line.process(block.data(), block.data(), static_cast<int>(block.size()));
    EXPECT_EQ(block, (std::vector<TypeParam>{0, 0, 0, 1, 2, 3}));
}

// With no delay a call returns the sample just given to it, so the write has to come before the
// read. The starting delays include a negative one, which must still leave a usable ring.
TYPED_TEST(DelayLineTyped, ZeroDelayPassesInputThrough)
{
    for (int initial : {0, -5, 10})
    {
        DelayLine<TypeParam> line(initial, 44100.0f);
        line.setDelayMillis(0);
        EXPECT_EQ(line.getDelaySamples(), 0);
        for (int i = 1; i < 30; ++i)
            ASSERT_EQ(line.process(static_cast<TypeParam>(i)), static_cast<TypeParam>(i)) << initial;
    }
}

// Distance 1 is the newest sample, so after 2, 4, 6, 8, 10 distance 3 holds 6. Fractional
// distances interpolate linearly towards the older neighbour: 1.25 gives 0.75 x 10 + 0.25 x 8 =
// 9.5.
TYPED_TEST(DelayLineTyped, ReadsAtWholeAndFractionalDistances)
{
    DelayLine<TypeParam> line(8, 44100.0f);
    for (int x : {2, 4, 6, 8, 10})
        line.process(static_cast<TypeParam>(x));
    EXPECT_EQ(line.get(1), TypeParam(10));
    EXPECT_EQ(line.get(3), TypeParam(6));
    EXPECT_EQ(line.getFractional(TypeParam(1.25)), TypeParam(9.5));
    EXPECT_EQ(line.getFractional(TypeParam(2.5)), TypeParam(7));
    // 1 ms at 1 kHz is one sample back.
    DelayLine<TypeParam> slow(4, 1000.0f);
    slow.process(TypeParam(3));
    slow.process(TypeParam(5));
    // 1.5 ms at 1 kHz is a distance of 1.5, halfway between 5 and 3.
    EXPECT_NEAR(slow.getFractionalFromMillis(TypeParam(1.5)), TypeParam(4), 1e-5);
}

// Nine samples pass through a ring of 4, which keeps 6 to 9. Distance 4 reaches the oldest, and
// 3.5 lies between 7 and 6.
TYPED_TEST(DelayLineTyped, ReadsWrapAroundTheRing)
{
    DelayLine<TypeParam> line(2, 44100.0f); // ring of 4
    for (int x = 1; x <= 9; ++x)
        line.process(static_cast<TypeParam>(x));
    EXPECT_EQ(line.get(1), TypeParam(9));
    EXPECT_EQ(line.get(4), TypeParam(6));
    EXPECT_EQ(line.getFractional(TypeParam(3.5)), TypeParam(6.5));
    // The same reads with the distance already split, across the ring's end too.
    EXPECT_EQ(line.readFractional(3, TypeParam(0.5)), TypeParam(6.5));
    // Both forms give 0.75 x 9 + 0.25 x 8 = 8.75.
    EXPECT_EQ(line.readFractional(1, TypeParam(0.25)), line.getFractional(TypeParam(1.25)));
}

// The ring must be longer than the delay: 7 fits in 8, but 8 needs 16. Doubling goes on until the
// delay fits, so 20 gives 32, and the shorter delay of 3 afterwards does not shrink it.
TYPED_TEST(DelayLineTyped, LongerDelayDoublesTheRingAndClearsIt)
{
    struct Case
    {
        double ms;
        int delaySamples;
        int bufferSize;
    };
    // 4 samples at 1 kHz: a ring of 8.
    const Case cases[] = {{7.0, 7, 8}, {8.0, 8, 16}, {20.0, 20, 32}, {3.0, 3, 32}};
    DelayLine<TypeParam> line(4, 1000.0f);
    for (const Case& c : cases)
    {
        // Fills in ones, so that samples surviving a growth of the ring would be seen as nonzero.
        for (int i = 0; i < 5; ++i)
            line.process(TypeParam(1));
        const int sizeBefore = line.getBufferSize();
        line.setDelayMillis(static_cast<TypeParam>(c.ms));
        EXPECT_EQ(line.getDelaySamples(), c.delaySamples) << c.ms;
        EXPECT_EQ(line.getBufferSize(), c.bufferSize) << c.ms;
        EXPECT_DOUBLE_EQ(line.getDelayMillis(), c.ms);
        if (c.bufferSize != sizeBefore)
        {
            for (int d = 1; d <= c.bufferSize; ++d)
                ASSERT_EQ(line.get(d), TypeParam(0)) << "grown ring keeps no samples";
        }
        // The delay holds exactly after any change.
        TypeParam last = 0;
        // The last input is 100 + delay + 2, and the output lies delay samples behind it, so the
        // result is 102 for each case.
        for (int i = 0; i <= c.delaySamples + 2; ++i)
            last = line.process(static_cast<TypeParam>(100 + i));
        EXPECT_EQ(last, static_cast<TypeParam>(102)) << c.ms;
    }
}

// The delay is held in milliseconds: 10 ms is 441 samples at 44.1 kHz and 480 at 48 kHz. Going
// back must give 441 again, without rounding drift.
TYPED_TEST(DelayLineTyped, SampleRateChangesKeepTheDelayInMilliseconds)
{
    DelayLine<TypeParam> line(0, 44100.0f);
    line.setDelayMillis(10);
    EXPECT_EQ(line.getDelaySamples(), 441);
    line.setSampleRate(48000.0f);
    EXPECT_EQ(line.getDelaySamples(), 480);
    EXPECT_NEAR(line.getDelayMillis(), 10.0, 1e-5);
    line.setSampleRate(44100.0f);
    EXPECT_EQ(line.getDelaySamples(), 441);
    EXPECT_NEAR(line.getDelayMillis(), 10.0, 1e-5);
}

// Seven calls have moved the indexes by the time of the reset, which puts them back to 0 and 5.
// Five zeros then come out before the first new sample.
TYPED_TEST(DelayLineTyped, ResetKeepsDelayAndSizeAndZeroesSamples)
{
    DelayLine<TypeParam> line(5, 44100.0f);
    for (int i = 0; i < 7; ++i)
        line.process(TypeParam(1));
    line.resetMemory();
    EXPECT_EQ(line.getDelaySamples(), 5);
    EXPECT_EQ(line.getBufferSize(), 10);
    EXPECT_EQ(line.getReadIndex(), 0);
    EXPECT_EQ(line.getWriteIndex(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(line.process(TypeParam(2)), TypeParam(0));
    EXPECT_EQ(line.process(TypeParam(2)), TypeParam(2));
}

// The copy has had no input of its own. Its first call, with 5, must return the source's 2, which
// needs both the samples and the index positions.
TYPED_TEST(DelayLineTyped, CopyMemoryTakesSamplesAndPositions)
{
    DelayLine<TypeParam> source(3, 44100.0f);
    DelayLine<TypeParam> copy(3, 44100.0f);
    for (int i = 1; i <= 4; ++i)
        source.process(static_cast<TypeParam>(i));
    copy.copyMemory(source, true);
    for (int i = 5; i <= 12; ++i)
        EXPECT_EQ(copy.process(static_cast<TypeParam>(i)), source.process(static_cast<TypeParam>(i)));
}

// Reserving sets aside storage without changing the ring in use. Space for a delay of 100 comes to
// 128, found by doubling from 8.
TYPED_TEST(DelayLineTyped, ReservedStorageIsReusedWhenTheDelayGrows)
{
    DelayLine<TypeParam> line(4, 1000.0f);
    for (int i = 1; i <= 3; ++i)
        line.process(static_cast<TypeParam>(i));
    line.reserveDelaySamples(100);
    EXPECT_EQ(line.getReservedSize(), 128);
    EXPECT_EQ(line.getBufferSize(), 8);
    EXPECT_EQ(line.get(1), TypeParam(3)) << "reserving keeps the ring";

    // Kept to show that later growth stays in the same memory, which matters where allocation must
    // be avoided.
    const TypeParam* storage = line.getBuffer();
    // 90 samples do not fit in 64, so the ring becomes 128, exactly the reserved size.
    line.setDelayMillis(90);
    EXPECT_EQ(line.getBufferSize(), 128);
    EXPECT_EQ(line.getBuffer(), storage) << "growth within the reservation reallocates nothing";
    line.setSampleRate(1100.0f); // 99 samples
    EXPECT_EQ(line.getBuffer(), storage);
    EXPECT_EQ(line.getDelaySamples(), 99);
}

// A negative delay becomes 0, so the line passes its input straight through.
TYPED_TEST(DelayLineTyped, SetDelaySamplesClampsNegativeToZero)
{
    DelayLine<TypeParam> line(2, 1000.0f);
    line.setDelaySamples(-3);
    EXPECT_EQ(line.getDelaySamples(), 0);
    EXPECT_EQ(line.getDelayMillis(), 0.0);
    EXPECT_EQ(line.process(TypeParam(7)), TypeParam(7));
}
