/*
 * Drives a smoother that moves a filter's parameters toward target values while samples are
 * processed. The caller writes the targets and then sets the active flag; process() steps the
 * parameters, has the filter redesigned, and clears the flag once they are close enough. A small
 * test filter counts its redesigns, which makes the smoother's work visible. At higher rates the
 * steps are spread over several samples.
 */
#include "pyravin_dsp/filters/FilterParameterChangeSmoother.h"
#include "pyravin_dsp/filters/ParametricIIRFilter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Pyravin;

namespace
{
/** An order-4 tone and level circuit stand-in: the corner follows control 0, the gain control 1. */
class ToneFilter : public ParametricIIRFilter<double, 4, 3>
{
public:
    // The call designs the filter from its initial parameters, so the coefficients are in place
    // before the first sample. It also raises the redesign count to 1, which is why tests compare
    // against an earlier reading.
    explicit ToneFilter(float rate) : ParametricIIRFilter<double, 4, 3>(rate) { onParameterValueChange(); }

    using ParametricIIRFilter<double, 4, 3>::onParameterValueChange;

    void onParameterValueChange() noexcept override
    {
        ++redesigns;
        // The denominator is (1 + tau s)^4, hence the factors 1, 4, 6, 4, 1. A parameter of 0.5
        // gives tau = 1.5e-4.
        const double tau = 1e-4 * (1 + parameters[0]);
        analogA[0] = 1;
        analogA[1] = 4 * tau;
        analogA[2] = 6 * tau * tau;
        analogA[3] = 4 * tau * tau * tau;
        analogA[4] = tau * tau * tau * tau;
        analogB[0] = parameters[1];
        for (int k = 1; k <= 4; ++k)
            analogB[k] = 0;
        // Has to come last, since it derives the digital coefficients from the analog ones set
        // above.
        updateDigitalCoefficients();
    }

    int redesigns = 0;
};

using Smoother = FilterParameterChangeSmoother<double, ToneFilter>;
} // namespace

TEST(FilterParameterChangeSmoother, GlidesToTheTargetAndStops)
{
    Smoother smoother(AutoPointer<ToneFilter>(new ToneFilter(44100.0f)), 0.001f, 0.01f);
    EXPECT_EQ(smoother.getInterval(), 1);
    EXPECT_EQ(smoother.targets[2], 0.5f);

    smoother.targets[1] = 1.0f;
    smoother.active = true;
    int steps = 0;
    // The step limit ends the loop if the flag is never cleared, so a fault shows as a failure
    // instead of a hang.
    while (smoother.active && steps < 2000)
    {
        smoother.process(0.0);
        ++steps;
    }
    EXPECT_FALSE(smoother.active);
    EXPECT_EQ(steps, 619); // 0.5 · 0.99^k < 0.001 from k = 619
    EXPECT_NEAR(smoother.getFilter()->parameters[1], 1.0f, 0.001f);
    EXPECT_EQ(smoother.getFilter()->parameters[2], 0.5f);
}

TEST(FilterParameterChangeSmoother, TargetEqualToTheValueStopsAfterOneRedesign)
{
    Smoother smoother(AutoPointer<ToneFilter>(new ToneFilter(44100.0f)), 0.001f, 0.01f);
    const int before = smoother.getFilter()->redesigns;
    smoother.active = true;
    // Even with nothing to move, one redesign takes place before the smoother finds that it is
    // done.
    smoother.process(0.0);
    EXPECT_FALSE(smoother.active);
    EXPECT_EQ(smoother.getFilter()->redesigns, before + 1);
}

TEST(FilterParameterChangeSmoother, IntervalFollowsTheSampleRate)
{
    Smoother low(AutoPointer<ToneFilter>(new ToneFilter(22050.0f)), 0.001f, 0.01f);
    EXPECT_EQ(low.getInterval(), 1);

    Smoother smoother(AutoPointer<ToneFilter>(new ToneFilter(44100.0f)), 0.001f, 0.01f);
    smoother.setSampleRate(96000.0f);
    // Two samples per step at 96 kHz and four at 192 kHz both make 48000 steps a second, so a
    // glide lasts equally long. At low rates the interval stays at 1.
    EXPECT_EQ(smoother.getInterval(), 2);
    EXPECT_EQ(smoother.getSampleRate(), 96000.0f);
    smoother.setSampleRate(192000.0f);
    EXPECT_EQ(smoother.getInterval(), 4);
    smoother.setSampleRate(96000.0f);

    smoother.targets[0] = 1.0f;
    smoother.active = true;
    float previous = smoother.getFilter()->parameters[0];
    for (int i = 0; i < 8; ++i)
    {
        smoother.process(0.0);
        const float now = smoother.getFilter()->parameters[0];
        // With an interval of 2 the first call steps at once and every second call after it, so
        // calls 0, 2, 4 and 6 change the value.
        EXPECT_EQ(now != previous, i % 2 == 0) << i;
        previous = now;
    }
}
