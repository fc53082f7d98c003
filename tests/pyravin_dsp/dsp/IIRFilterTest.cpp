/*
 * Checks the recursive filters against sequences from a Python script, against hand-derived
 * recurrences and against each other. A small subclass loads analog coefficients and triggers the
 * digital design, so the tests can read the result or overwrite it before running samples. Filter
 * memory persists between process calls, so the order of processing, rate changes and resets in a
 * test is part of what it checks.
 */
#include "PythonReference.h"

#include "pyravin_dsp/filters/DFI.h"
#include "pyravin_dsp/filters/IIRFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace Pyravin;

namespace
{
/** An IIR filter designed from given analog coefficients. */
template <typename T, int Order, template <typename> class Structure = TDFII>
class AnalogFilter : public IIRFilter<T, Order, Structure>
{
public:
    // Both arrays must hold Order + 1 values, index 0 being the constant term. The design step
    // runs last because it reads the analog coefficients copied just before it.
    AnalogFilter(float rate, const double* a, const double* b) : IIRFilter<T, Order, Structure>(rate)
    {
        for (int k = 0; k <= Order; ++k)
        {
            this->analogA[k] = static_cast<T>(a[k]);
            this->analogB[k] = static_cast<T>(b[k]);
        }
        this->updateDigitalCoefficients();
    }

    void redesign() { this->updateDigitalCoefficients(); }
};

/** Impulse response of the structure run on given digital coefficients. */
template <int Order, template <typename> class Structure>
std::vector<double> impulseResponse(float fs, const double* a, const double* b, size_t length)
{
    // Here a and b are digital coefficients. The constructor treats them as analog ones, but the
    // two copies below replace the design it makes, so they must follow it.
    AnalogFilter<double, Order, Structure> filter(fs, a, b);
    std::copy_n(a, Order + 1, filter.digitalA);
    std::copy_n(b, Order + 1, filter.digitalB);
    std::vector<double> out(length, 0.0);
    out[0] = 1.0;
    filter.process(out.data(), out.data(), static_cast<int>(length));
    return out;
}

// Turns a run-time order into a template argument: the fold tests each entry of the sequence and
// runs the one that matches. With the sequence 0 to 9, order 3 matches entry 2 and runs
// impulseResponse<3>. An order outside 1 to 10 matches nothing and gives an empty vector.
template <template <typename> class Structure, int... Orders>
std::vector<double> impulseResponseOfOrder(int order, float fs, const double* a, const double* b,
                                           size_t length, std::integer_sequence<int, Orders...>)
{
    std::vector<double> result;
    ((order == Orders + 1 ? (void)(result = impulseResponse<Orders + 1, Structure>(fs, a, b, length))
                          : (void)0),
     ...);
    return result;
}

// The ratio of the constant terms, 0.8 / 1, is the gain at DC that the settled outputs below are
// compared with.
const double lowPassA[] = {1, 2.5e-4, 3e-8};
const double lowPassB[] = {0.8, 1e-5, 0};
} // namespace

TEST(IIRFilter, StructuresMatchScipyLfilterOnRandomFiltersOfOrders1To10)
{
    const auto data = PyravinTest::runPythonReference("bilinear");
    // Each case takes six arrays: the first holds order and rate, the fourth and fifth the digital
    // denominator and numerator, the sixth the expected response.
    for (size_t c = 0; c < data.size(); c += 6)
    {
        const int order = static_cast<int>(data[c][0]);
        const float fs = static_cast<float>(data[c][1]);
        const auto& reference = data[c + 5];
        // The tolerance scales with the largest reference value, so quiet and loud responses are
        // held to the same relative accuracy.
        double peak = 0;
        for (double v : reference)
            peak = std::max(peak, std::abs(v));

        const auto tdf2 =
            impulseResponseOfOrder<TDFII>(order, fs, data[c + 3].data(), data[c + 4].data(), reference.size(),
                                          std::make_integer_sequence<int, 10>());
        const auto df1 = impulseResponseOfOrder<DFI>(order, fs, data[c + 3].data(), data[c + 4].data(),
                                                     reference.size(), std::make_integer_sequence<int, 10>());
        // Stops before the loop indexes tdf2, which would be empty for an order the dispatch does
        // not cover.
        ASSERT_EQ(tdf2.size(), reference.size());
        for (size_t n = 0; n < reference.size(); ++n)
        {
            ASSERT_NEAR(tdf2[n], reference[n], 1e-9 * peak)
                << "TDFII order " << order << " fs " << fs << " n " << n;
            // Direct form I rounds differently from lfilter's transposed form, and above order 3
            // (the order it is used at) poles clustered near z = 1 amplify that past any useful
            // bound, so it is compared up to order 3.
            if (order <= 3)
            {
                ASSERT_NEAR(df1[n], reference[n], 1e-9 * peak)
                    << "DFI order " << order << " fs " << fs << " n " << n;
            }
        }
    }
}

TEST(IIRFilter, FirstOrderImpulseResponseFollowsTheRecurrence)
{
    const double a[] = {1, 1e-4}, b[] = {0.5, 2e-4};
    AnalogFilter<double, 1> filter(44100.0f, a, b);
    const double b0 = filter.digitalB[0], b1 = filter.digitalB[1], a1 = filter.digitalA[1];
    // From y[n] = b0 x[n] + b1 x[n-1] - a1 y[n-1] with a unit impulse: the second output is b1 -
    // a1 b0, and each later one is the previous times -a1. This assumes a leading denominator
    // coefficient of 1.
    const double expected[] = {b0, b1 - a1 * b0, -a1 * (b1 - a1 * b0), a1 * a1 * (b1 - a1 * b0)};
    for (int n = 0; n < 4; ++n)
        EXPECT_NEAR(filter.process(n == 0 ? 1.0 : 0.0), expected[n], 1e-15);
}

TEST(IIRFilter, SetSampleRateRediscretisesOnlyOnChangeAndKeepsTheMemory)
{
    AnalogFilter<double, 2> filter(44100.0f, lowPassA, lowPassB);
    const std::vector<double> designedA(filter.digitalA, filter.digitalA + 3);

    filter.analogA[1] = 5e-4; // edited without redesign
    // The rate is unchanged, so the edited analog value must not reach the digital coefficients; a
    // redesign here would alter digitalA.
    filter.setSampleRate(44100.0f);
    EXPECT_TRUE(std::equal(designedA.begin(), designedA.end(), filter.digitalA));

    for (int i = 0; i < 2000; ++i)
        filter.process(1.0);
    // Restoring the original value first means that the difference from designedA seen below can
    // come only from the new rate.
    filter.analogA[1] = lowPassA[1];
    filter.setSampleRate(96000.0f);
    EXPECT_FALSE(std::equal(designedA.begin(), designedA.end(), filter.digitalA));
    // A restarted filter would begin near b0 (about 0.02); a kept memory stays near the DC gain 0.8.
    EXPECT_LT(filter.digitalB[0], 0.05);
    EXPECT_NEAR(filter.process(1.0), 0.8, 0.01);
    for (int i = 0; i < 5000; ++i)
        filter.process(1.0);
    EXPECT_NEAR(filter.process(1.0), 0.8, 1e-9);
}

TEST(IIRFilter, DigitalImpulseResponseIsSideEffectFreeAndFollowsTheRate)
{
    AnalogFilter<double, 2> filter(48000.0f, lowPassA, lowPassB);
    std::vector<double> own(32), other(32), processed(32);
    // Leaves non-zero memory behind, so an impulse response computed on top of it would differ
    // from the one processed after the reset.
    filter.process(0.3);
    filter.getDigitalImpulseResponse(own.data(), 32, 48000.0f);
    filter.getDigitalImpulseResponse(other.data(), 32, 96000.0f);
    EXPECT_EQ(filter.getSampleRate(), 48000.0f);

    // Comes after the 96000 query, so exact equality also shows that the filter still holds its
    // 48000 coefficients.
    filter.resetMemory();
    for (int n = 0; n < 32; ++n)
        processed[static_cast<size_t>(n)] = filter.process(n == 0 ? 1.0 : 0.0);
    EXPECT_EQ(own, processed);

    // No sample has been processed before the rate change, so the memory is still zero and the
    // output is the plain impulse response at 96000.
    AnalogFilter<double, 2> switched(48000.0f, lowPassA, lowPassB);
    switched.setSampleRate(96000.0f);
    for (int n = 0; n < 32; ++n)
        EXPECT_DOUBLE_EQ(other[static_cast<size_t>(n)], switched.process(n == 0 ? 1.0 : 0.0));
}

TEST(IIRFilter, BlockProcessingInPlaceEqualsSampleProcessing)
{
    const double a[] = {1, 3e-4, 4e-8, 2e-12, 1e-16}, b[] = {1, 1e-4, 0, 1e-12, 0};
    AnalogFilter<double, 4> block(44100.0f, a, b);
    AnalogFilter<double, 4> single(44100.0f, block.analogA, block.analogB);
    std::vector<double> buffer(100);
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = std::sin(0.1 * static_cast<double>(i)) + (i % 7 == 0 ? 0.5 : 0.0);
    std::vector<double> expected(buffer.size());
    for (size_t i = 0; i < buffer.size(); ++i)
        expected[i] = single.process(buffer[i]);
    // Input and output are the same buffer, and the 60 + 40 split needs the memory to carry over
    // at sample 60 to equal the unbroken sample loop.
    block.process(buffer.data(), buffer.data(), 60);
    block.process(buffer.data() + 60, buffer.data() + 60, 40);
    EXPECT_EQ(buffer, expected);

    double untouched = 42;
    block.process(&untouched, &untouched, 0);
    EXPECT_EQ(untouched, 42);
}

TEST(IIRFilter, ResetMemoryMakesTheFilterBehaveLikeAFreshOne)
{
    const double a[] = {1, 1e-4, 1e-8, 1e-13}, b[] = {1, 0, 0, 0};
    AnalogFilter<double, 3, DFI> used(44100.0f, a, b);
    AnalogFilter<double, 3, DFI> fresh(44100.0f, used.analogA, used.analogB);
    for (int i = 0; i < 50; ++i)
        used.process(std::cos(i * 0.3));
    used.resetMemory();
    for (int i = 0; i < 20; ++i)
    {
        const double x = i == 0 ? 1.0 : 0.25;
        // Exact equality is possible because both filters come from the same analog coefficients;
        // any remainder of the 50 cosine samples would show.
        EXPECT_EQ(used.process(x), fresh.process(x));
    }
}
