/*
 * Exercises the wrapper as a running processor whose coefficients change underneath it. A change
 * is published first and takes effect at a later process() call, which refactorises the filter,
 * fills the new cascade's memory according to the policy and either switches at once or
 * crossfades. The tests follow that path: adoption and its timing, fade weights and triggers,
 * unusable coefficient sets, memory handling, in-place blocks and the continuity of the output.
 * Many compare against a twin wrapper that receives the same input but not the change being
 * tested.
 */
#include "FactorizerTestFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

using namespace Pyravin;
using namespace Pyravin::FactorizerTest;

namespace
{
using W = Wrapper<AnalogFilter<4>>;

// (s + 500) / ((s + 2000)(s + 30000)) scaled to unit gain at high frequencies.
const Coefficients numerator{500.0, 1.0};
const Coefficients denominator{6e7, 32000.0, 1.0};

std::unique_ptr<W> makeDefault(float rate = 44100.0f, Coefficients b = numerator,
                               Coefficients a = denominator)
{
    return makeWrapper<AnalogFilter<4>>(rate, b, a);
}

// Replaces the coefficients without going through the parameter. set() leaves the filter's stored
// base numerator alone, so a later setFilterParameter() would scale the numerator given at
// construction and not this one.
void publish(W& w, Coefficients b, Coefficients a)
{
    w.filter->set(b, a);
    w.publishCoefficients();
}

// Tells whether one more sample makes the wrapper adopt a published set. New sections are never
// taken from the running chain, so an adoption changes the pointer in slot 0. The call isn't
// passive: it feeds a zero sample through the cascade and advances a running crossfade.
bool refactorizes(W& w)
{
    const auto* before = w.activeChain[0];
    w.process(0.0);
    return w.activeChain[0] != before;
}

// A fixed seed makes the sequence repeatable, and the same arguments give the same samples.
std::vector<double> noise(int n, unsigned seed = 1)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> x(static_cast<size_t>(n));
    for (auto& v : x)
        v = d(random);
    return x;
}

} // namespace

TEST(FilterFactorizerWrapper, CrossfadeLengthFollowsTheSampleRate)
{
    // Both lengths are 10 ms: 441 / 44100 = 480 / 48000 = 0.01 s.
    EXPECT_EQ(makeDefault(44100.0f)->crossfadeLength, 441);
    EXPECT_EQ(makeDefault(48000.0f)->crossfadeLength, 480);

    auto w = makeDefault(44100.0f);
    w->setSampleRate(48000.0f);
    EXPECT_EQ(w->crossfadeLength, 480);
    EXPECT_EQ(w->sampleRate, 48000.0f);
    // The analog roots don't depend on the rate but the digital coefficients do, so a new rate
    // needs a refactorisation. It happens in the next process() call and not in setSampleRate().
    EXPECT_TRUE(refactorizes(*w));
    EXPECT_EQ(w->activeChain[0]->digitalB[0],
              []
              {
                  auto fresh = makeDefault(48000.0f);
                  return fresh->activeChain[0]->digitalB[0];
              }());

    // Setting the rate it already has still triggers a refactorisation.
    w->setSampleRate(48000.0f);
    EXPECT_EQ(w->crossfadeLength, 480);
    EXPECT_TRUE(refactorizes(*w));
    EXPECT_FALSE(w->crossfading) << "same roots and pairing: no crossfade";
}

TEST(FilterFactorizerWrapper, PublishedSetsAreAdoptedWholeAndOnlyTheLatest)
{
    auto w = makeDefault();
    w->setFilterParameter(0, 1.0f); // numerator scaled by 1: unchanged coefficients publish nothing
    EXPECT_FALSE(refactorizes(*w));

    w->publishCoefficients();
    EXPECT_TRUE(refactorizes(*w)) << "an explicit publication refactorises even when nothing changed";

    // Two changes arrive before any sample is processed. The second replaces the first, so the
    // wrapper goes straight to 0.9 and never runs with 0.7.
    w->setFilterParameter(0, 0.7f);
    w->setFilterParameter(0, 0.9f);
    EXPECT_TRUE(refactorizes(*w));
    // The expected values use 0.9f because the filter widens the float parameter to double; a
    // plain 0.9 would differ in the last digits and fail the exact comparison.
    EXPECT_EQ(w->currentCoefficients[0], 500.0 * 0.9f);
    EXPECT_EQ(w->currentCoefficients[1], 0.9f);
    // The numerator occupies entries 0 to 4 and the denominator starts at 5, so this is a0.
    EXPECT_EQ(w->currentCoefficients[5], 6e7);
    EXPECT_FALSE(refactorizes(*w)) << "one adoption for two publications";
}

TEST(FilterFactorizerWrapper, SetPublishedDuringACrossfadeWaitsForItsEnd)
{
    for (bool blockForm : {false, true})
    {
        SCOPED_TRACE(blockForm ? "block form" : "per sample");
        auto w = makeDefault();
        w->rootChangeThreshold = 0.0; // every refactorization crossfades
        // Four samples take four per-sample calls or two blocks of two. The first step below
        // adopts the set with 0.5 and already uses part of the fade, which leaves three calls or
        // one block.
        w->crossfadeLength = 4;
        double block[2] = {};
        const auto step = [&]
        {
            if (blockForm)
                w->process(block, block, 2);
            else
                w->process(0.0);
        };

        w->setFilterParameter(0, 0.5f);
        step();
        ASSERT_TRUE(w->crossfading);
        // Published while the fade is running. Adopting it now would need a third cascade next to
        // the two being mixed, so currentCoefficients has to stay at 0.5 until the fade is over.
        w->setFilterParameter(0, 0.25f);
        for (int calls = blockForm ? 1 : 3; calls > 0; --calls)
        {
            step();
            EXPECT_EQ(w->currentCoefficients[1], 0.5);
        }
        EXPECT_FALSE(w->crossfading);
        // The first call after the fade picks up the waiting set and starts a fade of its own.
        step();
        EXPECT_EQ(w->currentCoefficients[1], 0.25);
        EXPECT_TRUE(w->crossfading);
    }
}

// The faded output is old (1 - h) + new h; h is recovered against one wrapper that keeps the old
// cascade and one that switches to the new cascade at once.
TEST(FilterFactorizerWrapper, CrossfadeWeightsFollowThePolicy)
{
    struct Case
    {
        const char* name;
        W::CrossfadePolicy policy;
        W::FilterMemoryResetPolicy memoryPolicy;
        int blockSize; // 0: per sample
        std::vector<double> weights;
    };
    // With t = n / 4, the linear weight is t itself. The curved weights agree with t / (9 - 8t): t
    // = 0.25 gives 0.25 / 7 = 1 / 28, t = 0.5 gives 0.5 / 5 = 0.1 and t = 0.75 gives 0.75 / 3 =
    // 0.25. The first sample of a fade is still entirely the old cascade, and from the fifth on
    // only the new one is heard.
    const Case cases[] = {
        {"linear, per sample", W::LinearCrossfade, W::TransferMemory, 0, {0.0, 0.25, 0.5, 0.75, 1.0, 1.0}},
        {"curved, per sample",
         W::CurvedCrossfade,
         W::TransferMemory,
         0,
         {0.0, 1.0 / 28.0, 0.1, 0.25, 1.0, 1.0}},
        {"linear, one block longer than the fade",
         W::LinearCrossfade,
         W::TransferMemory,
         6,
         {0.0, 0.25, 0.5, 0.75, 1.0, 1.0}},
        {"curved, new cascade starting from silence",
         W::CurvedCrossfade,
         W::ResetOnCrossfade,
         0,
         {0.0, 1.0 / 28.0, 0.1, 0.25, 1.0, 1.0}},
    };

    const auto x = noise(200 + 6);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto fading = makeDefault(), outgoing = makeDefault(), incoming = makeDefault();
        fading->crossfadePolicy = c.policy;
        fading->filterMemoryResetPolicy = c.memoryPolicy;
        fading->rootChangeThreshold = 0.0;
        fading->crossfadeLength = 4;
        incoming->crossfadePolicy = W::NoCrossfade;
        // incoming never crossfades, so a policy tied to crossfades would not clear its memory.
        // NoTransfer gives it the same silent start that the fading wrapper's new cascade gets.
        incoming->filterMemoryResetPolicy =
            c.memoryPolicy == W::ResetOnCrossfade ? W::NoTransfer : W::TransferMemory;

        // All three wrappers share one history up to the change, so later differences come from
        // the change alone.
        for (int n = 0; n < 200; ++n)
        {
            fading->process(x[n]);
            outgoing->process(x[n]);
            incoming->process(x[n]);
        }
        fading->setFilterParameter(0, 0.3f);
        incoming->setFilterParameter(0, 0.3f);

        std::vector<double> y(6);
        if (c.blockSize > 0)
        {
            // The block has six samples and the fade four, so the fade ends inside the block and
            // the last two samples have to come from the new cascade alone.
            fading->process(x.data() + 200, y.data(), c.blockSize);
            EXPECT_FALSE(fading->crossfading) << "the fade ends with the block it completes in";
        }
        for (int n = 0; n < 6; ++n)
        {
            if (c.blockSize == 0)
                y[n] = fading->process(x[200 + n]);
            const double o = outgoing->process(x[200 + n]);
            const double i = incoming->process(x[200 + n]);
            // Solves y = o (1 - h) + i h for h. This needs o and i to differ, which the numerator
            // scaled by 0.3 provides.
            EXPECT_NEAR((y[n] - o) / (i - o), c.weights[n], 1e-9) << "sample " << n;
        }
        EXPECT_FALSE(fading->crossfading);
    }
}

TEST(FilterFactorizerWrapper, CrossfadeStartsWhenARootMovesByTheThresholdOrThePairingChanges)
{
    struct Set
    {
        Coefficients b, a;
    };
    struct Case
    {
        const char* name;
        double threshold;
        W::CrossfadePolicy policy;
        std::vector<Set> changes;
        std::vector<bool> crossfades;
    };
    const Coefficients poles2600{2600.0 * 30000.0, 32600.0, 1.0};
    // The pole goes from 2000 to 2600 to 3200. Each step is 600, below the threshold of 1000,
    // while the total is 1200. No fade is expected, so roots are compared with those of the
    // preceding set and not with those at the last fade.
    const Coefficients poles3200{3200.0 * 30000.0, 33200.0, 1.0};
    // (s + 500)(s + 1500): the existing zero stays put and a second one appears, so the change
    // shows in the pairing table. Going back to one zero is a pairing change as well.
    const Coefficients twoZeros{500.0 * 1500.0, 2000.0, 1.0};
    // The starting zero is at -500, so {1500, 1} moves it by exactly 1000 and has to fade, while
    // 1499.9 moves it by 999.9 and must not. A threshold of 0 fades even when no root exists.
    // Comparisons with NaN are false, so a NaN threshold suppresses the fade even for a zero moved
    // to -1e5.
    const Case cases[] = {
        {"zero moves by exactly the threshold",
         1000.0,
         W::LinearCrossfade,
         {{{1500.0, 1.0}, denominator}},
         {true}},
        {"zero moves by slightly less", 1000.0, W::LinearCrossfade, {{{1499.9, 1.0}, denominator}}, {false}},
        {"pole drifts by 600 twice",
         1000.0,
         W::LinearCrossfade,
         {{numerator, poles2600}, {numerator, poles3200}},
         {false, false}},
        {"threshold 0 without any root",
         0.0,
         W::LinearCrossfade,
         {{{3.0}, {2.0}}, {{4.0}, {2.0}}},
         {true, true}},
        {"zero lost: its pairing entry becomes -1",
         1000.0,
         W::LinearCrossfade,
         {{twoZeros, denominator}, {numerator, denominator}},
         {true, true}},
        {"pairing change without crossfade policy",
         1000.0,
         W::NoCrossfade,
         {{twoZeros, denominator}, {numerator, denominator}},
         {false, false}},
        {"NaN threshold never passes",
         std::nan(""),
         W::CurvedCrossfade,
         {{{1e5, 1.0}, denominator}},
         {false}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto w = makeDefault();
        w->rootChangeThreshold = c.threshold;
        w->crossfadePolicy = c.policy;
        // Two samples are enough for a fade to finish between changes. A longer one would still be
        // running when the next set is published and would delay its adoption.
        w->crossfadeLength = 2;
        for (size_t k = 0; k < c.changes.size(); ++k)
        {
            publish(*w, c.changes[k].b, c.changes[k].a);
            w->process(0.0);
            EXPECT_EQ(w->crossfading, c.crossfades[k]) << "change " << k;
            w->process(0.0); // a two-sample fade ends here
        }
    }
}

// Whatever the adopted set holds, the running cascade keeps going and no non-finite value comes out;
// the next usable set is adopted as usual.
TEST(FilterFactorizerWrapper, UnusableCoefficientsKeepTheRunningCascade)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        Coefficients b, a;
    };
    const Case cases[] = {
        {"NaN in the denominator", numerator, {6e7, nan, 1.0}},
        {"infinite numerator", {std::numeric_limits<double>::infinity(), 1.0}, denominator},
        {"pole at s = 0", numerator, {0.0, 32000.0, 1.0}},
        {"more zeros than poles", {1.0, 1.0, 1.0, 1.0}, denominator},
        {"zero denominator", numerator, {0.0}},
    };

    const auto x = noise(300);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The twin never sees the unusable set. Exact equality with it shows that the failed
        // attempt changed neither the coefficients in use nor the memory of the running sections.
        auto w = makeDefault(), twin = makeDefault();
        for (int n = 0; n < 100; ++n)
            ASSERT_EQ(w->process(x[n]), twin->process(x[n]));

        publish(*w, c.b, c.a);
        for (int n = 100; n < 200; ++n)
            ASSERT_EQ(w->process(x[n]), twin->process(x[n])) << "sample " << n;
        EXPECT_FALSE(w->crossfading);

        // Half the default numerator with the same zero, 250 / 0.5 = 500. Both wrappers adopt it
        // at the same sample, so any trace the rejected set left in the stored roots, pairing or
        // memory would separate them from here on.
        publish(*w, {250.0, 0.5}, denominator);
        publish(*twin, {250.0, 0.5}, denominator);
        for (int n = 200; n < 300; ++n)
            ASSERT_EQ(w->process(x[n]), twin->process(x[n])) << "sample " << n;
    }
}

TEST(FilterFactorizerWrapper, MemoryPolicies)
{
    const auto x = noise(100);
    for (auto policy : {W::TransferMemory, W::NoTransfer})
    {
        auto w = makeDefault();
        w->filterMemoryResetPolicy = policy;
        for (double v : x)
            w->process(v);
        // Scaling the numerator moves no root, so the new cascade takes over without a fade and
        // the memory policy alone decides what comes out next.
        w->setFilterParameter(0, 0.8f);
        w->process(0.0);
        ASSERT_FALSE(w->crossfading);

        // The new sections never come from the running chain.
        for (int i = 0; i < w->activeCount; ++i)
            for (int k = 0; k < w->inactiveCount; ++k)
                EXPECT_NE(w->activeChain[i], w->inactiveChain[k]);

        // The latest output of the last section, which is the wrapper's output for the zero
        // sample. A cleared cascade gives exactly 0, whereas transferred memory keeps ringing from
        // the noise before it.
        const double firstOutput = w->activeChain[w->activeCount - 1]->outputMemory[1];
        EXPECT_EQ(firstOutput == 0.0, policy == W::NoTransfer)
            << "the next sample alone drives a cleared cascade";
    }
}

TEST(FilterFactorizerWrapper, ResetMemoryDuringACrossfadeClearsTheIncomingCascadeOnly)
{
    auto w = makeDefault();
    w->rootChangeThreshold = 0.0;
    for (double v : noise(100))
        w->process(v);
    w->setFilterParameter(0, 0.3f);
    w->process(0.5);
    ASSERT_TRUE(w->crossfading);

    // During a fade activeChain is already the incoming cascade and inactiveChain holds the
    // outgoing one. The outgoing sections have to keep their memory, or the part of the mix that
    // is still fading out would jump.
    w->resetMemory();
    for (int s = 0; s < w->activeCount; ++s)
        EXPECT_EQ(w->activeChain[s]->outputMemory[1], 0.0);
    for (int s = 0; s < w->inactiveCount; ++s)
        EXPECT_NE(w->inactiveChain[s]->outputMemory[1], 0.0);
}

TEST(FilterFactorizerWrapper, BlockInPlaceMatchesSeparateBuffers)
{
    const auto x = noise(512);
    auto separate = makeDefault(), inPlace = makeDefault();
    for (auto* w : {separate.get(), inPlace.get()})
    {
        w->rootChangeThreshold = 0.0;
        // The fade starts at sample 128 and lasts 300 samples, so it fills two blocks of 128 and
        // ends 44 samples into the last one. In-place processing is thus checked before,
        // throughout and after a fade.
        w->crossfadeLength = 300;
    }

    std::vector<double> out(512), buffer = x;
    for (int offset = 0; offset < 512; offset += 128)
    {
        if (offset == 128)
        {
            separate->setFilterParameter(0, 0.2f);
            inPlace->setFilterParameter(0, 0.2f);
        }
        separate->process(x.data() + offset, out.data() + offset, 128);
        // While fading, both cascades need the original input. With one shared buffer, writing the
        // result of one before the other has read its input would feed it processed samples.
        inPlace->process(buffer.data() + offset, buffer.data() + offset, 128);
    }
    EXPECT_EQ(out, buffer);
}

// A resonance whose poles turn from a conjugate pair into two real poles and back: the cascade splits
// its second-order section and merges it again. The output glides from one filter's response to the
// other's with no step more than 10 % above the largest step of the settled signal. A control crossing
// the boundary moves the roots a little and relies on the memory transfer alone; a jump moves them far
// and crossfades. Without the transfer the same change clicks.
TEST(FilterFactorizerWrapper, OutputStaysContinuousAcrossSplitAndMerge)
{
    using RW = Wrapper<ResonanceFilter>;
    struct Case
    {
        const char* name;
        RW::CrossfadePolicy policy;
        RW::FilterMemoryResetPolicy memoryPolicy;
        float pairParameter;
        float realParameter;
        bool continuous;
    };
    // The quality factor is 0.2 + 2p: 0.16 gives 0.52 (a conjugate pair), 0.14 gives 0.48 (two
    // real poles), 0.6 gives 1.4 and 0.02 gives 0.24. The last case is the counter-check: with
    // cleared memory the step limit has to be exceeded, which shows that the limit can detect a
    // click.
    const Case cases[] = {
        {"quality factor 0.52 to 0.48 and back, memory transfer alone", RW::NoCrossfade, RW::TransferMemory,
         0.16f, 0.14f, true},
        {"quality factor 0.52 to 0.48 and back, default settings", RW::LinearCrossfade, RW::TransferMemory,
         0.16f, 0.14f, true},
        {"quality factor 1.4 to 0.24 and back, default settings", RW::LinearCrossfade, RW::TransferMemory,
         0.6f, 0.02f, true},
        {"quality factor 0.52 to 0.48 and back, cleared memory", RW::NoCrossfade, RW::NoTransfer, 0.16f,
         0.14f, false},
    };

    constexpr int n = 6000;
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = std::sin(2.0 * std::numbers::pi * 150.0 * i / 44100.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto w = makeWrapper<ResonanceFilter>(44100.0f);
        w->crossfadePolicy = c.policy;
        w->filterMemoryResetPolicy = c.memoryPolicy;
        w->setFilterParameter(0, c.pairParameter);
        // Only the resonance can supply a second-order section, because the poles at 300 Hz and 5
        // kHz are real and there are no zeros to join them. The count is thus 1 for a conjugate
        // pair and 0 after the split.
        const auto secondOrderSections = [&]
        {
            int count = 0;
            for (int s = 0; s < w->activeCount; ++s)
                count += w->activeChain[s]->order == 2;
            return count;
        };

        std::vector<double> y(n);
        int beforeSplit = 0, afterSplit = 0, afterMerge = 0;
        for (int i = 0; i < n; ++i)
        {
            // The count is read before the parameter changes, because the new cascade is adopted
            // only in the process() call below. That makes y[2000] the first output after the
            // change.
            if (i == 2000)
            {
                beforeSplit = secondOrderSections();
                w->setFilterParameter(0, c.realParameter);
            }
            if (i == 4000)
            {
                afterSplit = secondOrderSections();
                w->setFilterParameter(0, c.pairParameter);
            }
            y[i] = w->process(x[i]);
        }
        afterMerge = secondOrderSections();
        EXPECT_EQ(beforeSplit, 1);
        EXPECT_EQ(afterSplit, 0);
        EXPECT_EQ(afterMerge, 1);

        // Each window starts 1000 samples after the start or a change, well past a 441-sample
        // fade, and together they cover both parameter values. The largest step between
        // neighbouring samples there is what the sine itself needs.
        double steadyStep = 0.0;
        for (int settled : {1000, 3000, 5000})
            for (int i = settled; i < settled + 1000; ++i)
                steadyStep = std::max(steadyStep, std::abs(y[i] - y[i - 1]));
        for (int change : {2000, 4000})
        {
            double largestStep = 0.0;
            // The first difference taken is y[change] - y[change - 1], the step across the switch
            // itself, where lost memory would show first.
            for (int i = change; i < change + 50; ++i)
                largestStep = std::max(largestStep, std::abs(y[i] - y[i - 1]));
            // Compares two truth values, so a case marked as not continuous fails if either of its
            // two changes stays within the limit.
            EXPECT_EQ(largestStep <= 1.1 * steadyStep, c.continuous)
                << "step " << largestStep << " against " << steadyStep << " after sample " << change;
        }
    }
}
