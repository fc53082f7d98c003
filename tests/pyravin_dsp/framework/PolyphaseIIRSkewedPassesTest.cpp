/*
 * Checks that passes which run two half-band stages together give exactly the numbers of the same
 * stages run in turn. StageMemory holds the coefficients and running memories that the passes
 * under test work on, while ReferenceChannel owns scalar filters that carry their own. Both are
 * fed the same consecutive blocks, so a memory left wrong by one block shows up as a mismatch in a
 * later one. Other tests check that refused calls change nothing, and that the oversampler agrees
 * with its scalar variant when block lengths vary. Comparisons use plain equality with no
 * tolerance, so even a different rounding fails.
 */
#include "pyravin_dsp/oversampling/PolyphaseIIRSkewedPasses.h"
#include "pyravin_dsp/oversampling/PolyphaseOversampler.h"

#include "FormNotes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace Pyravin;

namespace
{

using ScalarUpsampler = PolyphaseIIR2XUpsampler<double, InstructionSet::Scalar>;
using ScalarDownsampler = PolyphaseIIR2XDownsampler<double, InstructionSet::Scalar>;

// Noise plus a sine, different for every seed.
std::vector<double> makeSignal(int size, unsigned seed)
{
    // The generator is seeded explicitly, so a given size and seed yield the same signal on each
    // call and a failure can be reproduced.
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> noise(-0.5, 0.5);
    std::vector<double> signal(static_cast<size_t>(size));
    // The seed also sets the pitch: seed 0 advances the sine by 0.013 rad per sample, seed 3 by
    // 0.052. Noise and sine together stay within about 0.9 in magnitude.
    for (int i = 0; i < size; ++i)
        signal[static_cast<size_t>(i)] = noise(generator) + 0.4 * std::sin(0.013 * (seed + 1) * i);
    return signal;
}

/** Coefficient pairs and section memories of one stage on one channel, laid out as the skewed passes read
    them. */
struct StageMemory
{
    // Copies two coefficients per section, so a count of 8 fills all 16 entries and a larger one
    // would write past the array. The section memories start at zero.
    explicit StageMemory(const ScalarUpsampler& reference)
    {
        const int count = reference.getCount();
        for (int i = 0; i < 2 * count; ++i)
            coefficients[i] = reference.getCoefficientPairs()[i];
    }

    // The view points into this object's arrays and owns nothing. It dangles once the object is
    // destroyed or moved, for example when a vector holding it grows.
    PolyphaseIIRSkewedStage view() { return {coefficients, inputs, outputs}; }

    alignas(16) double coefficients[16] = {};
    alignas(16) double inputs[16] = {};
    alignas(16) double outputs[16] = {};
};

/** One channel of the reference: two stages run one after the other, section by section over the block. */
struct ReferenceChannel
{
    // Each stage's upsampler and downsampler are built from one coefficient set, which is why a
    // StageMemory for the way down can also be filled from the upsampler. The work arrays hold 8
    // entries, so neither count may exceed 8.
    ReferenceChannel(int lowerCount, int upperCount)
    {
        std::vector<double> a(8), b(8);
        PolyphaseIIRDesigner::computeCoefficients(lowerCount, a.data(), b.data(), 0.01);
        lowerUp = std::make_unique<ScalarUpsampler>(a.data(), b.data(), lowerCount);
        lowerDown = std::make_unique<ScalarDownsampler>(a.data(), b.data(), lowerCount);
        // This overwrites a and b, so both lower filters have to be built before it.
        PolyphaseIIRDesigner::computeCoefficients(upperCount, a.data(), b.data(), 0.025);
        upperUp = std::make_unique<ScalarUpsampler>(a.data(), b.data(), upperCount);
        upperDown = std::make_unique<ScalarDownsampler>(a.data(), b.data(), upperCount);
    }

    // Takes n samples at the base rate and writes 4n: n = 64 gives 128 in the middle and 256 in
    // out. The second call therefore has to be told 2n.
    void upsample(const double* in, double* out, int n)
    {
        std::vector<double> middle(static_cast<size_t>(2 * n));
        lowerUp->upsample(in, middle.data(), n);
        upperUp->upsample(middle.data(), out, 2 * n);
    }

    // Here n counts output samples, so in must hold 4n. The downsampler lengths count input
    // samples: for n = 64 the upper stage reads 256 and leaves 128, which the lower stage turns
    // into 64. The stages run in the reverse order of the way up, on a copy that leaves the
    // caller's signal alone.
    void downsample(const double* in, double* out, int n)
    {
        std::vector<double> copy(in, in + 4 * n), middle(static_cast<size_t>(2 * n));
        upperDown->downsample(copy.data(), middle.data(), 4 * n);
        lowerDown->downsample(middle.data(), out, 2 * n);
    }

    std::unique_ptr<ScalarUpsampler> lowerUp, upperUp;
    std::unique_ptr<ScalarDownsampler> lowerDown, upperDown;
};

// Gives a readable name for failure traces and for the notes on forms that did not run.
const char* formName(PolyphaseIIRSkewedForm form)
{
    switch (form)
    {
    case PolyphaseIIRSkewedForm::sse2:
        return "sse2";
    case PolyphaseIIRSkewedForm::avx2:
        return "avx2";
    case PolyphaseIIRSkewedForm::avx512:
        return "avx512";
    default:
        return "best";
    }
}

} // namespace

// Every form the processor has, both shapes, one and two channels: the up- and downward passes give the
// numbers of the stages run one after the other section by section, over blocks of the shortest length
// and longer, even and odd, with the memories carried from block to block.
TEST(PolyphaseIIRSkewedPassesTest, SameNumbersAsTheSectionBySectionStages)
{
    struct Shape
    {
        int lowerCount, upperCount;
    };
    const Shape shapes[] = {{8, 4}, {4, 2}};
    // A form the processor lacks is noted instead of failing the test, so the number of
    // combinations run below depends on the machine.
    std::vector<PolyphaseIIRSkewedForm> forms;
    for (const PolyphaseIIRSkewedForm form :
         {PolyphaseIIRSkewedForm::sse2, PolyphaseIIRSkewedForm::avx2, PolyphaseIIRSkewedForm::avx512})
        if (polyphaseIIRSkewedAvailable(form))
            forms.push_back(form);
        else if (form == PolyphaseIIRSkewedForm::avx512)
            FormNotes::noteAvx512FormNotRun("the avx512 form");
        else
            FormNotes::noteAvx2FormNotRun(std::string("the ") + formName(form) + " form");
    for (const PolyphaseIIRSkewedForm form : forms)
        for (const Shape& shape : shapes)
            for (const int channels : {1, 2})
            {
                SCOPED_TRACE(testing::Message() << formName(form) << " " << shape.lowerCount << "+"
                                                << shape.upperCount << " channels " << channels);
                // The shortest block depends on the shape. Zero or less would put an empty or
                // negative block in the list below, so the test stops here.
                const int minimum = polyphaseIIRSkewedMinimumLength(shape.lowerCount, shape.upperCount);
                ASSERT_GT(minimum, 0);
                // Every length must be accepted by the passes, so the 10 also requires a minimum
                // of at most 10 for both shapes. Returning to the minimum after long blocks checks
                // that the memories carry over in either direction.
                const int lengths[] = {minimum, 64, minimum + 1, 257, 10, 128, minimum, 33};
                int total = 0;
                for (const int n : lengths)
                    total += n;

                // One entry per channel, living across all the blocks so that the memories
                // persist. Up and down have separate memories and separate input signals, so an
                // error in one direction cannot leak into the other.
                std::vector<ReferenceChannel> references;
                std::vector<StageMemory> lowerUp, upperUp, lowerDown, upperDown;
                std::vector<std::vector<double>> baseIn, highIn;
                for (int ch = 0; ch < channels; ++ch)
                {
                    references.emplace_back(shape.lowerCount, shape.upperCount);
                    lowerUp.emplace_back(*references.back().lowerUp);
                    upperUp.emplace_back(*references.back().upperUp);
                    // The way down uses the upsampler's coefficients, since both directions of a
                    // stage were built from the same set.
                    lowerDown.emplace_back(*references.back().lowerUp);
                    upperDown.emplace_back(*references.back().upperUp);
                    // Channel 0 gets seeds 0 and 1, channel 1 gets 2 and 3, so swapped channels
                    // would be noticed.
                    baseIn.push_back(makeSignal(total, 2u * static_cast<unsigned>(ch)));
                    highIn.push_back(makeSignal(4 * total, 2u * static_cast<unsigned>(ch) + 1u));
                }

                int start = 0;
                for (const int n : lengths)
                {
                    SCOPED_TRACE(n);
                    const auto size = static_cast<size_t>(n);
                    std::vector<std::vector<double>> up(2, std::vector<double>(4 * size)),
                        down(2, std::vector<double>(size));
                    PolyphaseIIRSkewedStage lowerUpViews[2], upperUpViews[2], lowerDownViews[2],
                        upperDownViews[2];
                    const double* upIns[2];
                    const double* downIns[2];
                    double* upOuts[2];
                    double* downOuts[2];
                    for (int ch = 0; ch < channels; ++ch)
                    {
                        // Views are taken only after the vectors have stopped growing, because a
                        // reallocation would move the arrays they point to.
                        lowerUpViews[ch] = lowerUp[static_cast<size_t>(ch)].view();
                        upperUpViews[ch] = upperUp[static_cast<size_t>(ch)].view();
                        lowerDownViews[ch] = lowerDown[static_cast<size_t>(ch)].view();
                        upperDownViews[ch] = upperDown[static_cast<size_t>(ch)].view();
                        upIns[ch] = baseIn[static_cast<size_t>(ch)].data() + start;
                        // The way down reads at four times the base rate: with start at 100, its
                        // block begins at sample 400.
                        downIns[ch] = highIn[static_cast<size_t>(ch)].data() + 4 * start;
                        upOuts[ch] = up[static_cast<size_t>(ch)].data();
                        downOuts[ch] = down[static_cast<size_t>(ch)].data();
                    }
                    // The length n is in base-rate samples for both directions. A refusal would
                    // leave the outputs at zero and the memories behind the reference, so it ends
                    // the test.
                    ASSERT_TRUE(runPolyphaseIIRSkewedUp(shape.lowerCount, shape.upperCount, lowerUpViews,
                                                        upperUpViews, upIns, upOuts, channels, n, form));
                    ASSERT_TRUE(runPolyphaseIIRSkewedDown(shape.lowerCount, shape.upperCount, lowerDownViews,
                                                          upperDownViews, downIns, downOuts, channels, n,
                                                          form));
                    for (int ch = 0; ch < channels; ++ch)
                    {
                        std::vector<double> expectedUp(4 * size), expectedDown(size);
                        // The reference has to process each block as well, or its memories would
                        // fall out of step with the views.
                        references[static_cast<size_t>(ch)].upsample(upIns[ch], expectedUp.data(), n);
                        references[static_cast<size_t>(ch)].downsample(downIns[ch], expectedDown.data(), n);
                        ASSERT_EQ(up[static_cast<size_t>(ch)], expectedUp) << "channel " << ch;
                        ASSERT_EQ(down[static_cast<size_t>(ch)], expectedDown) << "channel " << ch;
                    }
                    start += n;
                }
            }
}

TEST(PolyphaseIIRSkewedPassesTest, UncoveredShapesAndShortBlocksAreLeftAlone)
{
    struct Case
    {
        int lowerCount, upperCount, channels, n;
    };
    // The first two cases are too short for shapes that are otherwise covered, the third has one
    // channel too many, and the rest pair section counts that have no skewed pass.
    const Case cases[] = {{8, 4, 1, 8},  {4, 2, 2, 3},  {8, 4, 3, 64},
                          {6, 4, 1, 64}, {8, 2, 1, 64}, {2, 1, 1, 64}};
    // The temporary vectors and upsampler live until the end of this statement, by which time
    // StageMemory has copied the coefficients.
    StageMemory lower(
        ScalarUpsampler(std::vector<double>(8, 0.5).data(), std::vector<double>(8, 0.25).data(), 8));
    StageMemory upper = lower;
    // A nonzero mark makes a pass that merely clears the memories visible. It is set after upper
    // was copied, so upper stays at zero.
    lower.outputs[3] = 1.0;
    const StageMemory before = lower;
    // Three entries are needed for the three-channel case. They may share one memory because no
    // call is expected to run.
    const PolyphaseIIRSkewedStage lowers[3] = {lower.view(), lower.view(), lower.view()};
    const PolyphaseIIRSkewedStage uppers[3] = {upper.view(), upper.view(), upper.view()};
    // 256 samples cover the longest case at the top rate, 4 times 64. The -1.0 fill reveals any
    // write to the output.
    std::vector<double> in(256, 1.0), out(256, -1.0);
    const double* ins[3] = {in.data(), in.data(), in.data()};
    double* outs[3] = {out.data(), out.data(), out.data()};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.lowerCount << "+" << c.upperCount << " x" << c.channels << " n " << c.n);
        EXPECT_FALSE(
            runPolyphaseIIRSkewedUp(c.lowerCount, c.upperCount, lowers, uppers, ins, outs, c.channels, c.n));
        EXPECT_FALSE(runPolyphaseIIRSkewedDown(c.lowerCount, c.upperCount, lowers, uppers, ins, outs,
                                               c.channels, c.n));
    }
    EXPECT_EQ(out, std::vector<double>(256, -1.0));
    EXPECT_TRUE(std::equal(lower.outputs, lower.outputs + 16, before.outputs));
    EXPECT_TRUE(std::equal(lower.inputs, lower.inputs + 16, before.inputs));
}

// Through the oversampler, where long blocks take the skewed passes and short ones the per-sample passes:
// the signal at the top rate and the output match the section-by-section lanes exactly, mono and stereo,
// over blocks of 1 sample, odd lengths and lengths on both sides of the shortest skewed block, at 4x and
// at 8x (where the third stage runs on its own).
TEST(PolyphaseIIRSkewedPassesTest, OversamplerMatchesTheScalarLanesOverMixedBlocks)
{
    Array<PolyphaseIIRPrototype<double>> prototypes;
    prototypes.insertLast({0.01, 0.0, 8});
    prototypes.insertLast({0.025, 0.0, 4});
    prototypes.insertLast({0.05, 0.0, 2});
    // The longest block, 257, is also the size passed to prepare below.
    const int lengths[] = {64, 1, 8, 9, 3, 257, 10, 64, 31, 100};
    int total = 0;
    for (const int n : lengths)
        total += n;
    const std::vector<double> left = makeSignal(total, 11), right = makeSignal(total, 12);

    for (const int factor : {4, 8})
    {
        SCOPED_TRACE(factor);
        // Fresh oversamplers for each factor, so no memories carry over from the previous one.
        PolyphaseOversampler<double, InstructionSet::SSE2> vector(prototypes);
        PolyphaseOversampler<double, InstructionSet::Scalar> scalar(prototypes);
        PolyphaseOversampler<double, InstructionSet::SSE2> vectorStereo(prototypes);
        for (auto* oversampler : {&vector, &vectorStereo})
        {
            oversampler->setOversamplingFactor(factor);
            oversampler->prepare(257);
        }
        scalar.setOversamplingFactor(factor);
        scalar.prepare(257);

        // The inner processing keeps what reaches it and bends it, so that the way down sees new numbers.
        std::vector<double> topVector, topScalar, topStereo;
        // The returned closure refers to the vector passed in, which must outlive it. Samples are
        // appended, so over all blocks the vector grows to factor times total: 547 samples in give
        // 2188 at 4x.
        const auto bend = [](std::vector<double>& seen)
        {
            return [&seen](const double* in, double* out, int m)
            {
                for (int i = 0; i < m; ++i)
                {
                    seen.push_back(in[i]);
                    out[i] = std::tanh(3.0 * in[i]);
                }
            };
        };
        std::vector<double> outVector(static_cast<size_t>(total)), outScalar(static_cast<size_t>(total)),
            outLeft(static_cast<size_t>(total)), outRight(static_cast<size_t>(total));
        std::vector<double> topRight;
        int start = 0;
        for (const int n : lengths)
        {
            vector.processMono(left.data() + start, outVector.data() + start, n, bend(topVector));
            scalar.processMono(left.data() + start, outScalar.data() + start, n, bend(topScalar));
            // The stereo call takes a single callable for both channels, so two closures are made
            // first and each records its own side.
            auto bendLeft = bend(topStereo);
            auto bendRight = bend(topRight);
            vectorStereo.processStereo(
                left.data() + start, right.data() + start, outLeft.data() + start, outRight.data() + start, n,
                [&](const double* inL, const double* inR, double* oL, double* oR, int m)
                {
                    bendLeft(inL, oL, m);
                    bendRight(inR, oR, m);
                });
            start += n;
        }
        // The top-rate signals are compared apart from the outputs: if they agree and the outputs
        // do not, the difference arose on the way down.
        EXPECT_EQ(topVector, topScalar);
        EXPECT_EQ(outVector, outScalar);
        EXPECT_EQ(topStereo, topScalar);
        EXPECT_EQ(outLeft, outScalar);

        // The right channel against a scalar mono run of its own.
        PolyphaseOversampler<double, InstructionSet::Scalar> scalarRight(prototypes);
        // A separate instance is needed because the memories of the first scalar one already hold
        // the left channel's history.
        scalarRight.setOversamplingFactor(factor);
        scalarRight.prepare(257);
        std::vector<double> topExpected, outExpected(static_cast<size_t>(total));
        start = 0;
        for (const int n : lengths)
        {
            scalarRight.processMono(right.data() + start, outExpected.data() + start, n, bend(topExpected));
            start += n;
        }
        EXPECT_EQ(topRight, topExpected);
        EXPECT_EQ(outRight, outExpected);
    }
}
