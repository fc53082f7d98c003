/*
 * Feeds a tap tempo calculator chosen times and checks the interval and the BPM it derives from
 * them. Passing the time to tapAsync makes the results exact; the last test calls tap and really
 * sleeps. Each test makes its own calculator, because the tap history and the last accepted rate
 * carry over from one tap to the next.
 */
#include "pyravin_audio/tempo/TapTempoCalculator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

using Pyravin::TapTempoCalculator;

namespace
{
// A time far from the zeroed history, as the clock gives it.
constexpr std::int64_t T0 = 1'700'000'000'000;

TapTempoCalculator makeCalculator()
{
    // Three taps are needed, neighbours may lie at most 3000 ms apart, and the BPM stays within
    // 2..960.
    return TapTempoCalculator(3, 3000, 2.0, 960.0);
}
} // namespace

TEST(TapTempoCalculator, TapsFiveHundredMillisecondsApartGive120Bpm)
{
    TapTempoCalculator calculator = makeCalculator();
    EXPECT_EQ(calculator.getTapRateMillis(), -1.0);
    EXPECT_EQ(calculator.getBpm(), 2.0);
    EXPECT_FALSE(calculator.tapAsync(T0));
    EXPECT_FALSE(calculator.tapAsync(T0 + 500));
    EXPECT_TRUE(calculator.tapAsync(T0 + 1000));
    // Two intervals span 1000 ms, so the rate is 1000 / 2 = 500 ms and the tempo 60000 / 500 = 120
    // BPM.
    EXPECT_EQ(calculator.getTapRateMillis(), 500.0);
    EXPECT_EQ(calculator.getBpm(), 120.0);
}

TEST(TapTempoCalculator, ALongPauseHoldsTheTempoUntilThreeQuickTaps)
{
    TapTempoCalculator calculator = makeCalculator();
    struct Case
    {
        std::int64_t time;
        bool accepted;
        double rateMillis;
    };
    // The 3500 ms gap before 4500 is too long, and at 5000 it still lies among the last three
    // taps. At 5400 the rate is (5400 - 4500) / 2 = 450. The gap before 8400 is exactly 3000,
    // which still counts: (8400 - 5000) / 2 = 1700.
    const Case cases[] = {{0, false, -1.0},     {500, false, -1.0},    {1000, true, 500.0},
                          {4500, false, 500.0}, {5000, false, 500.0},  {5400, true, 450.0},
                          {8400, true, 1700.0}, {8400, false, 1700.0}, {8300, false, 1700.0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(calculator.tapAsync(T0 + c.time), c.accepted) << c.time;
        EXPECT_EQ(calculator.getTapRateMillis(), c.rateMillis) << c.time;
    }
    // The last two taps repeat or precede the one before: zero and negative intervals are refused.
}

TEST(TapTempoCalculator, TempoIsBounded)
{
    TapTempoCalculator fast = makeCalculator();
    for (std::int64_t t : {T0, T0 + 1, T0 + 2})
        fast.tapAsync(t);
    // Taps 1 ms apart would be 60000 BPM.
    EXPECT_EQ(fast.getBpm(), 960.0);

    TapTempoCalculator slow(3, 100000, 2.0, 960.0);
    for (std::int64_t t : {T0, T0 + 40000, T0 + 80000})
        slow.tapAsync(t);
    EXPECT_EQ(slow.getTapRateMillis(), 40000.0);
    // 60000 / 40000 = 1.5 BPM, raised to the lower bound; the rate itself is not bounded.
    EXPECT_EQ(slow.getBpm(), 2.0);
}

TEST(TapTempoCalculator, EmptyHistoryEntriesDoNotCountAsTaps)
{
    // The zeroed history of a fresh calculator holds no taps: two of them give a zero interval.
    TapTempoCalculator calculator = makeCalculator();
    EXPECT_FALSE(calculator.tapAsync(1000));
    // The remaining zero entry lies only 1000 ms before the first tap, so it passes as one: (1500
    // - 0) / 2 = 750.
    EXPECT_TRUE(calculator.tapAsync(1500));
    EXPECT_EQ(calculator.getTapRateMillis(), 750.0);
    EXPECT_TRUE(calculator.tapAsync(2000));
    EXPECT_EQ(calculator.getTapRateMillis(), 500.0);
}

TEST(TapTempoCalculator, TapUsesAMonotonicClock)
{
    TapTempoCalculator calculator = makeCalculator();
    const std::int64_t before = TapTempoCalculator::nowMillis();
    for (int i = 0; i < 3; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        calculator.tap();
    }
    // sleep_for may oversleep but not return early, so the lower bound is tight and the upper one
    // loose.
    EXPECT_GE(calculator.getTapRateMillis(), 20.0) << "three taps 20 ms apart";
    EXPECT_LT(calculator.getTapRateMillis(), 1000.0);
    EXPECT_GE(TapTempoCalculator::nowMillis() - before, 60);
}
