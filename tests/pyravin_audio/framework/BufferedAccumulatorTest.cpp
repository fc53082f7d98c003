/*
 * Checks a circular buffer that presents its latest samples as one contiguous window, and an
 * accumulator that cuts a stream into windows. The accumulator takes blocks of varied length and
 * calls update() with a full window once enough samples have come in, then again after every hop.
 * A recording subclass copies those windows, and the tests compare them with ramps, where a
 * sample's value gives its position in the stream.
 */
#include "pyravin_audio/accumulators/BufferedAccumulator.h"

#include <gtest/gtest.h>

#include <vector>

using Pyravin::BufferedAccumulator;
using Pyravin::CircularBuffer;

namespace
{
/** Records every window it is handed, and the sample count at that moment. */
class RecordingAccumulator : public BufferedAccumulator<double, double>
{
public:
    using BufferedAccumulator::BufferedAccumulator;

    // Gives the last sample of the latest window, or 0 while there is none.
    void getCurrentValue(double& out) const override { out = windows.empty() ? 0.0 : windows.back().back(); }

    std::vector<std::vector<double>> windows;
    int resets = 0;

protected:
    // Copies the samples, so the record does not depend on the memory behind the pointer, which
    // later input may overwrite.
    void update(const double* window, int size) override { windows.emplace_back(window, window + size); }
    void onReset() override { ++resets; }
};

// Consecutive whole numbers beginning at from: ramp(5, 4) is 5, 6, 7, 8.
std::vector<double> ramp(int from, int count)
{
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
        values.push_back(from + i);
    return values;
}
} // namespace

// Five samples go into a window of four, through both forms of write. The 1 falls out and the rest
// stay in order of arrival.
TEST(CircularBuffer, NewestSamplesAreAtTheEnd)
{
    CircularBuffer<double> buffer(4);
    buffer.write(1.0);
    const double block[] = {2.0, 3.0, 4.0};
    buffer.write(block, 3);
    buffer.write(5.0);
    EXPECT_EQ(std::vector<double>(buffer.getData(), buffer.getData() + 4), (std::vector<double>{2, 3, 4, 5}));
}

// However the stream is cut (single samples, whole windows, longer blocks of which only the first window's
// worth is taken) and for long enough that the window wraps many times, the window holds the latest samples
// written, zeros before them, also after a clear.
TEST(CircularBuffer, HoldsTheLatestSamplesOverLongStreams)
{
    constexpr int size = 16;
    CircularBuffer<double> buffer(size);
    // Begins with a window's worth of zeros, so its last 16 entries exist from the first step and
    // match a buffer not yet filled.
    std::vector<double> history(size, 0.0);
    double next = 1.0;
    // Includes an empty block, blocks of exactly one window and one of 20, which is longer than
    // the window.
    const int cuts[] = {1, 5, 16, 0, 3, 20, 7, 16, 2, 11};
    for (int step = 0; step < 200; ++step)
    {
        if (step == 120)
        {
            buffer.clear();
            history.assign(size, 0.0);
        }
        const int n = cuts[step % 10];
        std::vector<double> block(static_cast<size_t>(n));
        // Values keep counting across blocks and through the clear, so a stale or shifted sample
        // cannot pass for the right one.
        for (double& x : block)
            x = next++;
        buffer.write(block.data(), n);
        // Of the 20-sample block the first 16 enter the model, and the last 4 are skipped although
        // their numbers are used up.
        history.insert(history.end(), block.begin(), block.begin() + std::min(n, size));
        ASSERT_EQ(std::vector<double>(buffer.getData(), buffer.getData() + size),
                  std::vector<double>(history.end() - size, history.end()))
            << step;
    }
}

// The window is 8 and the hop 4, so the first window needs 8 samples and later ones 4 more each.
// Cutting the 20 samples into blocks of 3, 1, 20 or 7 must not change the result.
TEST(BufferedAccumulator, OverlappingWindowsIndependentOfBlockCuts)
{
    struct Case
    {
        int blockSize;
    };
    for (Case c : {Case{3}, Case{1}, Case{20}, Case{7}})
    {
        RecordingAccumulator accumulator(8, 4);
        const std::vector<double> input = ramp(1, 20);
        for (int start = 0; start < 20; start += c.blockSize)
            accumulator.accumulate(input.data() + start, std::min(c.blockSize, 20 - start));
        ASSERT_EQ(accumulator.windows.size(), 4u) << c.blockSize;
        // Windows end at samples 8, 12, 16 and 20.
        for (int w = 0; w < 4; ++w)
            EXPECT_EQ(accumulator.windows[w], ramp(1 + 4 * w, 8)) << c.blockSize << " window " << w;
        EXPECT_EQ(accumulator.getNumAccumulatedSamples(), 20);
        // Counts the samples of the windows handed out, overlaps included: 4 x 8 = 32, against 20
        // samples of input.
        EXPECT_EQ(accumulator.getTotalSamples(), 32);
        double last = 0.0;
        accumulator.getCurrentValue(last);
        EXPECT_EQ(last, 20.0);
    }
}

// A hop of 0 acts as a hop of one window. Ten samples give windows 1 to 4 and 5 to 8; samples 9
// and 10 wait for a full window and are not yet in the accumulated count of 8.
TEST(BufferedAccumulator, HopZeroGivesWindowsThatDoNotOverlap)
{
    RecordingAccumulator accumulator(4, 0);
    const std::vector<double> input = ramp(1, 10);
    accumulator.accumulate(input.data(), 10);
    ASSERT_EQ(accumulator.windows.size(), 2u);
    EXPECT_EQ(accumulator.windows[1], ramp(5, 4));
    EXPECT_EQ(accumulator.getNumAccumulatedSamples(), 8);
}

TEST(BufferedAccumulator, ResetNeedsAFullWindowAgain)
{
    RecordingAccumulator accumulator(8, 4);
    const std::vector<double> input = ramp(1, 12);
    accumulator.accumulate(input.data(), 12);
    accumulator.reset();
    EXPECT_EQ(accumulator.resets, 1);
    EXPECT_EQ(accumulator.getNumAccumulatedSamples(), 0);
    EXPECT_EQ(accumulator.getNumWindows(), 0);
    // Empties the recorder's own list, which reset() leaves as it is.
    accumulator.windows.clear();
    // Seven samples would exceed the hop of 4, so without the reset a window would appear here.
    // After it a full 8 are needed, and the next single sample completes them.
    accumulator.accumulate(input.data(), 7);
    EXPECT_TRUE(accumulator.windows.empty());
    accumulator.accumulate(input.data() + 7, 1);
    ASSERT_EQ(accumulator.windows.size(), 1u);
    EXPECT_EQ(accumulator.windows[0], ramp(1, 8));
}

// A hop of 16 over a window of 4 would skip input. It is cut down to 4, so 12 samples give three
// adjoining windows, the last being 9 to 12.
TEST(BufferedAccumulator, HopLongerThanTheWindowIsLimitedToIt)
{
    RecordingAccumulator accumulator(4, 16);
    const std::vector<double> input = ramp(1, 12);
    accumulator.accumulate(input.data(), 12);
    ASSERT_EQ(accumulator.windows.size(), 3u);
    EXPECT_EQ(accumulator.windows[2], ramp(9, 4));
}
