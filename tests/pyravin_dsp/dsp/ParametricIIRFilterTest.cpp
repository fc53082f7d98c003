/*
 * Tests how control values reach a filter's coefficients, using a subclass that logs its two hooks
 * and redesigns itself in the general one. A notified change runs the indexed hook and then the
 * general one; a silent change only stores the value, and the old coefficients stay in use until
 * the general hook is called.
 */
#include "pyravin_dsp/filters/ParametricIIRFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Pyravin;

namespace
{
/** A first-order low-pass whose corner follows control 0 and whose gain follows control 1;
    it records the hook calls. */
class RecordingFilter : public ParametricIIRFilter<double, 1, 2>
{
public:
    // Controls start at 0.5, and the design is made in this body because a virtual call from the
    // base constructor would not reach the override below.
    RecordingFilter() : ParametricIIRFilter<double, 1, 2>(48000.0f) { onParameterValueChange(); }

    using ParametricIIRFilter<double, 1, 2>::onParameterValueChange;

    void onParameterValueChange() noexcept override
    {
        calls.push_back("general");
        analogA[0] = 1;
        // At the starting value 0.5 this gives 5e-4, and the gain below becomes 2 · 0.5 = 1.
        analogA[1] = 1e-3 * parameters[0];
        analogB[0] = 2 * parameters[1];
        analogB[1] = 0;
        updateDigitalCoefficients();
    }

    void onParameterValueChange(int index, float value) noexcept override
    {
        calls.push_back("parameter " + std::to_string(index));
        // The stored parameter is still the old value at this point, because the hook runs before
        // the new one is written.
        previousValue = parameters[index];
        newValue = value;
    }

    std::vector<std::string> calls;
    float previousValue = -1, newValue = -1;
};
} // namespace

TEST(ParametricIIRFilter, StartsAtHalfAndMatchesAFilterSetToHalf)
{
    RecordingFilter fresh, set;
    EXPECT_EQ(fresh.parameters[0], 0.5f);
    EXPECT_EQ(fresh.parameters[1], 0.5f);
    set.setParameter(0, 0.5f, true);
    set.setParameter(1, 0.5f, true);
    for (int k = 0; k <= 1; ++k)
    {
        EXPECT_EQ(fresh.digitalA[k], set.digitalA[k]);
        EXPECT_EQ(fresh.digitalB[k], set.digitalB[k]);
    }
}

TEST(ParametricIIRFilter, NotifiedChangeCallsBothHooksInOrderEvenForTheSameValue)
{
    RecordingFilter filter;
    // Drops the entry that the constructor's own design left in the log.
    filter.calls.clear();
    filter.setParameter(1, 0.5f, true);
    EXPECT_EQ(filter.calls, (std::vector<std::string>{"parameter 1", "general"}));
    filter.setParameter(1, 0.8f, true);
    EXPECT_EQ(filter.previousValue, 0.5f);
    EXPECT_EQ(filter.newValue, 0.8f);
}

TEST(ParametricIIRFilter, SilentChangeWaitsForTheGeneralHookAndKeepsTheMemory)
{
    RecordingFilter filter;
    // 3000 samples at 48000 Hz last 62.5 ms, over a hundred time constants of 0.5 ms, so the
    // output has settled at 1.
    for (int i = 0; i < 3000; ++i)
        filter.process(1.0);
    const double before = filter.digitalB[0];
    filter.calls.clear();
    filter.setParameter(1, 1.0f, false);
    filter.setParameter(0, 0.25f, false);
    EXPECT_TRUE(filter.calls.empty());
    EXPECT_EQ(filter.digitalB[0], before);
    EXPECT_NEAR(filter.process(1.0), 1.0, 1e-9); // still the old DC gain 2 · 0.5

    filter.onParameterValueChange();
    EXPECT_NE(filter.digitalB[0], before);
    EXPECT_EQ(filter.getSampleRate(), 48000.0f);
    // The memory carried over: the output moves from the old level towards the new one.
    const double next = filter.process(1.0);
    // The bounds are the old settled level 1 and the new DC gain 2 · 1.0 = 2.
    EXPECT_GT(next, 1.0);
    EXPECT_LT(next, 2.0);
}
