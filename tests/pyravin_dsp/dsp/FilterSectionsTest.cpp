/*
 * Checks filter sections of order zero, one and two: their gain estimates, their response at a
 * frequency, their sample memory and their printed form. Where a digital filter is needed from
 * analog values, a helper fills in the analog coefficients and runs the transform to get the
 * digital ones. The gain estimate works on analog coefficients in the first and second order
 * sections, whereas processing and the frequency response use the digital ones. Expected values
 * come from hand-worked cases or from evaluating the transfer function directly.
 */
#include "AllocationCounter.h"

#include "pyravin_dsp/filters/ZTransform.h"
#include "pyravin_dsp/sections/TBilinearFilterExtended.h"
#include "pyravin_dsp/sections/TBiquadraticFilter.h"
#include "pyravin_dsp/sections/TZeroOrderFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

using namespace Pyravin;

namespace
{
// Each list needs order + 1 values, lowest power first, and must not exceed the section's arrays,
// since std::copy checks no bounds. The copies come first because the transform reads the analog
// arrays.
template <typename Section>
void design(Section& section, std::initializer_list<double> a, std::initializer_list<double> b,
            float fs = 48000)
{
    std::copy(a.begin(), a.end(), section.analogA);
    std::copy(b.begin(), b.end(), section.analogB);
    ZTransform<>::transform(fs, section.analogA, section.analogB, section.digitalA, section.digitalB,
                            section.order);
}
} // namespace

TEST(FilterSections, ZeroOrderSectionIsAGain)
{
    TZeroOrderFilter<double> gain;
    gain.digitalB[0] = 0.5;
    EXPECT_EQ(gain.process(3.0), 1.5);
    EXPECT_EQ(gain.getGain(), 0.5);
    EXPECT_EQ(gain.getGainAtFrequency(0.3, false), 0.0);
}

TEST(FilterSections, FirstOrderGainIsTheLargestRatioWithItsSign)
{
    struct Case
    {
        double a0, a1, b0, b1, expected;
    };
    // Each power gives a ratio b/a, and the one of largest magnitude wins: 1/2 against 4/1 gives
    // 4. On a tie the first keeps its sign, so -6/2 against 3/1 gives -3. In the last case a1 is
    // zero and its ratio is left out, leaving 3.
    const Case cases[] = {{2, 1, 1, 4, 4}, {2, 1, -6, 3, -3}, {1, 1, 2, -2, 2}, {1, 0, 3, 0, 3}};
    for (const auto& c : cases)
    {
        TBilinearFilterExtended<double> section;
        section.analogA[0] = c.a0;
        section.analogA[1] = c.a1;
        section.analogB[0] = c.b0;
        section.analogB[1] = c.b1;
        EXPECT_EQ(section.getGain(), c.expected) << c.b0 << " " << c.b1;
    }
}

TEST(FilterSections, SecondOrderGainFromZerosAndPoles)
{
    struct Case
    {
        std::vector<double> a, b;
        double expected;
    };
    // The poles have magnitude w, about 628. Zeros at 2000 then give (2000/628)^2 * 0.5, about
    // 5.07, while the zeros at 10 in the last case lie inside the poles and each count as 1.
    const double w = 2 * std::numbers::pi * 100, q = 0.7;
    const Case cases[] = {
        // constant numerator: B0/A0 without roots
        {{4, 1, 1}, {3, 0, 0}, 0.75},
        // numerator of degree 1: zero at -1000 over the first pole (magnitude 10), no coefficient factor
        {{100, 2, 1}, {1000, 1, 0}, 100},
        // zeros at ±2000j over poles of magnitude w, times B2 = 0.5
        {{1, 1 / (q * w), 1 / (w * w)}, {2e6, 0, 0.5}, (2000 / w) * (2000 / w) * 0.5},
        // zeros closer to the origin than the poles count as 1
        {{1, 1 / (q * w), 1 / (w * w)}, {100, 0, 1}, 1},
    };
    for (const auto& c : cases)
    {
        TBiquadraticFilter<double> section;
        std::copy(c.a.begin(), c.a.end(), section.analogA);
        std::copy(c.b.begin(), c.b.end(), section.analogB);
        double gain = 0;
        int allocations = 0;
        {
            // The factorizer asks for this gain on the audio thread.
            const PyravinTest::AllocationCounter counter;
            gain = section.getGain();
            // Read before the checks below, because the test macros may allocate on this thread
            // themselves. The section is built before the counter starts for the same reason.
            allocations = counter.count();
        }
        EXPECT_NEAR(gain, c.expected, 1e-12 * c.expected);
        EXPECT_EQ(allocations, 0);
        // Working out roots must not rescale or overwrite the section's own coefficients, which
        // are still needed for the filter design.
        EXPECT_EQ(section.analogA[1], c.a[1]);
        EXPECT_EQ(section.analogB[1], c.b[1]);
    }
}

TEST(FilterSections, GainAtFrequencyMatchesTheTransferFunction)
{
    TBiquadraticFilter<double> biquad;
    design(biquad, {1, 3e-4, 2e-8}, {0.5, 1e-4, 1e-8});
    TBilinearFilterExtended<double> bilinear;
    design(bilinear, {1, 3e-4}, {0.5, 1e-4});
    for (const double w : {0.01, 0.3, 1.2, 3.0})
    {
        // Evaluates the transfer function on the unit circle with z^-k = e^(-jwk), so w is in
        // radians per sample, and the last test value, 3.0, lies just below the Nyquist limit pi.
        const auto response = [w](const double* a, const double* b, int order)
        {
            std::complex<double> num = 0, den = 0;
            for (int k = 0; k <= order; ++k)
            {
                num += b[k] * std::polar(1.0, -w * k);
                den += a[k] * std::polar(1.0, -w * k);
            }
            return std::abs(num / den);
        };
        EXPECT_NEAR(biquad.getGainAtFrequency(w, false), response(biquad.digitalA, biquad.digitalB, 2), 1e-9);
        // The flag asks for decibels, 20 log10 of the same magnitude.
        EXPECT_NEAR(biquad.getGainAtFrequency(w, true),
                    20 * std::log10(response(biquad.digitalA, biquad.digitalB, 2)), 1e-8);
        EXPECT_NEAR(bilinear.getGainAtFrequency(w, false), response(bilinear.digitalA, bilinear.digitalB, 1),
                    1e-12);
    }
}

TEST(FilterSections, MemoryCopyResetAndBlockProcessing)
{
    TBiquadraticFilter<double> biquad;
    design(biquad, {1, 3e-4, 2e-8}, {0.5, 1e-4, 1e-8});
    TBilinearFilterExtended<double> first;
    design(first, {1, 3e-4}, {0.5, 1e-4});

    for (int i = 0; i < 10; ++i)
        biquad.process(std::sin(i * 0.7));
    // A first-order section takes over from a second-order one in mid-signal. It needs just the
    // previous input and output, held at index 1, to carry on without a jump.
    first.copyMemoryFrom(biquad);
    const double x1 = biquad.inputMemory[1], y1 = biquad.outputMemory[1];
    // Feedback is subtracted: y = b1 x1 + b0 x - a1 y1. The values x1 and y1 are read from the
    // biquad before it processes anything more.
    EXPECT_DOUBLE_EQ(first.process(0.25),
                     first.digitalB[1] * x1 + first.digitalB[0] * 0.25 - first.digitalA[1] * y1);

    std::vector<double> block(50), single(50);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = single[i] = std::cos(0.2 * static_cast<double>(i));
    TBiquadraticFilter<double> other;
    design(other, {1, 3e-4, 2e-8}, {0.5, 1e-4, 1e-8});
    // Both sections have to start from the same state, so the memory is copied before the block
    // call moves the biquad on.
    other.copyMemoryFrom(biquad);
    // The block is filtered in place, so past inputs have to come from the section's memory, not
    // from the array already overwritten. The comparison is exact, so both paths must do the same
    // arithmetic.
    biquad.process(block.data(), block.data(), 50);
    for (auto& v : single)
        v = other.process(v);
    EXPECT_EQ(block, single);

    biquad.resetMemory();
    for (int k = 0; k <= 2; ++k)
        EXPECT_EQ(biquad.inputMemory[k] + biquad.outputMemory[k], 0.0);
    // Clearing the memory leaves the design intact; the coefficients go to zero just when
    // resetCoefficients() is called.
    EXPECT_EQ(biquad.analogB[2], 1e-8);
    biquad.resetCoefficients();
    EXPECT_EQ(biquad.analogB[2], 0.0);
}

TEST(FilterSections, PrintersLayOutTheTransferFunctions)
{
    TZeroOrderFilter<double> gain;
    gain.digitalB[0] = 0.5;
    gain.digitalA[0] = 1;
    // "Digital Filter TF = " has 20 characters, so this padding lines up the numerator and
    // denominator with the fraction bar. The analog label is one character shorter, hence 19
    // further down.
    const std::string pad20(20, ' ');
    EXPECT_STREQ(gain.toStringZeta().getCharPointer(),
                 ("\n" + pad20 + "0.500000\nDigital Filter TF = --------\n" + pad20 + "1.000000\n").c_str());

    TBiquadraticFilter<double> biquad;
    const double a[] = {1, 2, 0.5}, b[] = {3, -1, 0};
    std::copy(a, a + 3, biquad.analogA);
    std::copy(b, b + 3, biquad.analogB);
    const std::string pad19(19, ' ');
    const std::string numerator = "3.000000 + -1.000000*s + 0*s^2"; // a double zero prints as "0"
    const std::string denominator = "1.000000 + 2.000000*s + 0.500000*s^2";
    // Passing an empty text leaves out the gain note. The bar is as long as the denominator, here
    // the longer line with 36 characters against 30.
    EXPECT_STREQ(biquad.toStringLaplace(String::empty).getCharPointer(),
                 ("\n" + pad19 + numerator + "\nAnalog Filter TF = " + std::string(denominator.size(), '-') +
                  "\n" + pad19 + denominator + "\n")
                     .c_str());
    // The section's own form always carries its gain estimate.
    const std::string withGain = biquad.toStringLaplace().getCharPointer();
    EXPECT_NE(
        withGain.find("- Gain = " + std::string(String::valueOf(biquad.getGain(), "%f").getCharPointer())),
        std::string::npos);

    TBilinearFilterExtended<double> first;
    first.digitalB[0] = 0.25;
    first.digitalB[1] = 0.25;
    first.digitalA[0] = 1;
    first.digitalA[1] = -0.5;
    // Terms are joined with a plus sign whatever their sign, so a negative coefficient prints as
    // "+ -0.500000". Searching for each line alone keeps the check independent of padding and bar.
    EXPECT_NE(std::string(first.toStringZeta().getCharPointer()).find("0.250000 + 0.250000*z^-1\n"),
              std::string::npos);
    EXPECT_NE(std::string(first.toStringZeta().getCharPointer()).find("1.000000 + -0.500000*z^-1\n"),
              std::string::npos);
}
