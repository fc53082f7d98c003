/*
 * Checks three fifth-order filters, mostly through their analog coefficients: against worked
 * numbers, then by frequency response, knob limits, dependence on the source resistance and pole
 * positions. Each test builds one or more Stack objects, turns knobs through set or setAll and
 * reads a and b straight afterwards, so a parameter change must have updated the coefficients by
 * the time the setter returns. Only the first test also looks at digital coefficients, and it uses
 * the channel 1 class directly for that.
 */
#include "FilterResponse.h"
#include "models/generation4/vudave/VudaveDuzederCh1Tonestack.h"
#include "models/generation4/vudave/VudaveDuzederCh2Tonestack.h"
#include "models/generation4/vudave/VudaveDuzederCh3Tonestack.h"
#include "pyravin_dsp/polynomials/PolynomialRootFinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace Pyravin
{
namespace
{
using PyravinTest::expectRelative;

// Differs from the rounded 1780.126 of the worked example by about 5e-9 relative, far more than
// the 1e-13 allowed there, so that test passes the rounded value instead.
constexpr double processorSource = 1780.1259906523064;

/** The three tone stacks behind one interface: analog coefficients and the parameter setter. */
struct Stack
{
    int channel;
    std::unique_ptr<BaseIIRFilter<double>> filter;
    // Both pointers are borrowed from the object that filter owns and are valid only as long as it
    // lives. Coefficients ascend in powers of s, from index 0 to 5.
    const double* a;
    const double* b;
    int numParameters;

    Stack(int ch, double source, float rate) : channel(ch)
    {
        if (ch == 1)
            adopt(std::make_unique<VudaveDuzederCh1Tonestack>(source, rate));
        else if (ch == 2)
            adopt(std::make_unique<VudaveDuzederCh2Tonestack>(source, rate));
        else
            adopt(std::make_unique<VudaveDuzederCh3Tonestack>(source, rate));
    }

    // A template because the coefficients, the parameter count and the setter are taken from the
    // concrete type, before the pointer is stored as its base class.
    template <typename T>
    void adopt(std::unique_ptr<T> stack)
    {
        a = stack->analogA;
        b = stack->analogB;
        numParameters = T::numParams;
        // The lambda keeps the raw pointer, which stays good after the move below because moving a
        // unique_ptr leaves the object where it is.
        set = [p = stack.get()](int index, float value, bool notify)
        { p->setParameter(index, value, notify); };
        // Has to come last: stack is null from here on.
        filter = std::move(stack);
    }

    std::function<void(int, float, bool)> set;

    void setAll(const float* values)
    {
        // Reads only as many values as the channel has knobs, so a four-entry array also suits a
        // stack with three; the fourth entry is then ignored.
        for (int p = 0; p < numParameters; ++p)
            set(p, values[p], true);
    }

    double decibels(double hz) const { return 20.0 * std::log10(PyravinTest::analogMagnitude(b, a, 5, hz)); }
};

TEST(VudaveDuzederTonestack, NewStacksHoldTheWorkedExampleOfTheMidPositions)
{
    // The worked example of the networks' polynomials, all knobs at 0.5 and S = 1780.126 ohm.
    struct Case
    {
        int channel;
        double a[6];
        double b[6];
    };
    const Case cases[] = {
        {1,
         {1.64368422471374e+17, 4.46915799181115e+16, 275457151419694, 210102959256.892, 12441506.0467393,
          142.43434996965},
         {0, 0, 16122358106539.9, 5203587574.74992, 912971.16747975, 0.137477555623683}},
        {2,
         {2.67546953387007e+17, 7.21615063902671e+16, 300152931462230, 201767297723.307, 20880812.1664483,
          108.850570470361},
         {0, 0, 1754013622495.15, 680560595.262421, 120979.571076509, 0.0182176187647916}},
        {3,
         {2.33608235593359e+17, 6.29984560612777e+16, 259854803530257, 173304738242.846, 17789499.0264786,
          92.6459975929927},
         {0, 0, 1754013622495.15, 680560595.262421, 120979.571076509, 0.0182176187647916}},
    };
    const float middle[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    for (const Case& c : cases)
    {
        // This one keeps the positions set by its constructor, while the other is moved away and
        // brought back. Exact equality between them shows that the defaults are 0.5 and that
        // coefficients depend on the current positions alone, not on earlier ones.
        Stack fresh(c.channel, 1780.126, 176400.0f);
        Stack reset(c.channel, 1780.126, 176400.0f);
        const float other[4] = {0.1f, 0.9f, 0.3f, 0.7f};
        reset.setAll(other);
        reset.setAll(middle);
        for (int k = 0; k <= 5; ++k)
        {
            const std::string what = "channel " + std::to_string(c.channel) + " s^" + std::to_string(k);
            // The tolerance is relative because the coefficients of one polynomial run from about
            // 1e2 to 1e17. The zeros in b[0] and b[1] must be met exactly.
            expectRelative(fresh.a[k], c.a[k], 1e-13, "a " + what);
            expectRelative(fresh.b[k], c.b[k], 1e-13, "b " + what);
            EXPECT_EQ(reset.a[k], fresh.a[k]) << what;
            EXPECT_EQ(reset.b[k], fresh.b[k]) << what;
        }
    }

    // Channel 1's digital coefficients at 176.4 kHz (bilinear transform, no prewarping).
    const VudaveDuzederCh1Tonestack channel1(1780.126, 176400.0f);
    const double digitalA[6] = {
        1, -4.56899383504685, 8.31403344913587, -7.52785708471446, 3.38958941951294, -0.606771948882129};
    // These six sum to zero, the digital counterpart of b[0] = b[1] = 0: the filter passes nothing
    // at 0 Hz.
    const double digitalB[6] = {0.0154266204503902, -0.0473382774089943, 0.0360436419054527,
                                0.0216489071368545, -0.0392087326060409, 0.0134278405223378};
    for (int k = 0; k <= 5; ++k)
    {
        EXPECT_NEAR(channel1.digitalA[k], digitalA[k], 1e-12) << k;
        EXPECT_NEAR(channel1.digitalB[k], digitalB[k], 1e-13) << k;
    }
}

TEST(VudaveDuzederTonestack, MidPositionResponsesAndTheDirectionOfEveryKnob)
{
    // dB of the analog response at 100 Hz, 800 Hz and 5 kHz with every knob at 0.5.
    struct Case
    {
        int channel;
        double expected[3];
    };
    const Case cases[] = {{1, {-24.7, -31.6, -22.7}}, {2, {-44.4, -48.8, -44.7}}, {3, {-43.1, -47.5, -43.3}}};
    constexpr double frequencies[3] = {100.0, 800.0, 5000.0};
    for (const Case& c : cases)
    {
        Stack stack(c.channel, processorSource, 44100.0f);
        double middle[3];
        for (int f = 0; f < 3; ++f)
        {
            middle[f] = stack.decibels(frequencies[f]);
            // The expected values are given to 0.1 dB, so 0.05 is their rounding error.
            EXPECT_NEAR(middle[f], c.expected[f], 0.05) << "channel " << c.channel << " " << frequencies[f];
        }
        // Bass, Mid and Treble up raise 100 Hz, 800 Hz and 5 kHz respectively.
        for (int knob = 0; knob < 3; ++knob)
        {
            stack.set(knob, 0.8f, true);
            EXPECT_GT(stack.decibels(frequencies[knob]), middle[knob] + 0.5) << c.channel << " knob " << knob;
            // Back to the middle, so that the next knob is compared with middle[] on its own.
            stack.set(knob, 0.5f, true);
        }
        if (stack.numParameters == 4)
        {
            // Volume down lowers the whole response; at 0 it still passes a little.
            stack.set(3, 0.2f, true);
            for (int f = 0; f < 3; ++f)
                EXPECT_LT(stack.decibels(frequencies[f]), middle[f] - 3.0)
                    << c.channel << " " << frequencies[f];
            stack.set(3, 0.0f, true);
            EXPECT_NE(stack.b[2], 0.0);
            EXPECT_NE(stack.a[5], 0.0);
        }
    }
}

TEST(VudaveDuzederTonestack, PositionsAreLimitedToThePotTrack)
{
    // Outside 0 to 1 a knob acts as at its end; NaN acts as the top.
    struct Case
    {
        float given, equivalent;
    };
    // The third case shows that the lower end is 0.003 rather than 0, so -0.5 acts as 0 and both
    // give the coefficients of 0.003.
    const Case cases[] = {
        {-0.5f, 0.0f}, {1.7f, 1.0f}, {0.0f, 0.003f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    for (int channel = 1; channel <= 3; ++channel)
    {
        for (const Case& c : cases)
        {
            Stack given(channel, processorSource, 44100.0f);
            Stack equivalent(channel, processorSource, 44100.0f);
            for (int knob = 0; knob < given.numParameters; ++knob)
            {
                given.set(knob, c.given, true);
                equivalent.set(knob, c.equivalent, true);
            }
            for (int k = 0; k <= 5; ++k)
            {
                // Exact comparison also catches a NaN that gets through to the coefficients, since
                // NaN equals nothing, not even itself.
                EXPECT_EQ(given.a[k], equivalent.a[k]) << channel << " " << c.given;
                EXPECT_EQ(given.b[k], equivalent.b[k]) << channel << " " << c.given;
            }
        }
    }
}

TEST(VudaveDuzederTonestack, NumeratorIgnoresTheSourceAndChannels2And3ShareIt)
{
    const float setting[4] = {0.3f, 0.8f, 0.1f, 0.6f};
    Stack two(2, processorSource, 44100.0f);
    Stack three(3, processorSource, 44100.0f);
    two.setAll(setting);
    three.setAll(setting);
    for (int k = 0; k <= 5; ++k)
        EXPECT_EQ(two.b[k], three.b[k]) << k;
    EXPECT_GT(two.a[0], three.a[0]) << "the larger series resistor in channel 2";

    for (int channel = 1; channel <= 3; ++channel)
    {
        Stack low(channel, 100.0, 44100.0f);
        Stack high(channel, 100000.0, 44100.0f);
        low.setAll(setting);
        high.setAll(setting);
        // The source resistance may alter only the denominator. A thousandfold change has to leave
        // every numerator coefficient identical to the last bit, while a[1] must differ.
        for (int k = 0; k <= 5; ++k)
            EXPECT_EQ(low.b[k], high.b[k]) << channel << " " << k;
        EXPECT_EQ(low.b[0], 0.0);
        EXPECT_EQ(low.b[1], 0.0);
        EXPECT_NE(low.a[1], high.a[1]);
    }
}

TEST(VudaveDuzederTonestack, PolesStayInTheLeftHalfPlaneOverTheKnobGrid)
{
    constexpr float grid[3] = {0.0f, 0.5f, 1.0f};
    for (int channel = 1; channel <= 3; ++channel)
    {
        Stack stack(channel, processorSource, 44100.0f);
        // Three positions per knob give 3^3 = 27 or 3^4 = 81 combinations.
        const int settings = stack.numParameters == 3 ? 27 : 81;
        for (int index = 0; index < settings; ++index)
        {
            float values[4];
            // Reads index as a base-3 number, lowest digit first: index 5 gives digits 2, 1, 0, 0
            // and so the positions 1, 0.5, 0, 0. With three knobs the fourth digit stays 0 and is
            // not used.
            for (int p = 0, rest = index; p < 4; ++p, rest /= 3)
                values[p] = grid[rest % 3];
            stack.setAll(values);
            double a[6];
            for (int k = 0; k <= 5; ++k)
                a[k] = stack.a[k];
            ComplexNumber<double> roots[5];
            // Fatal on failure, because the loop below reads all five roots.
            ASSERT_EQ(PolynomialRootFinder::findroot(a, roots, 5), 5);
            // A negative real part means the response to an impulse dies away; a root on the
            // imaginary axis fails too.
            for (const auto& root : roots)
                EXPECT_LT(root.re, 0.0) << "channel " << channel << " setting " << index;
        }
    }
}

} // namespace
} // namespace Pyravin
