/*
 * Checks a second-order input filter on three levels: the analog coefficients of its network, the
 * digital ones made from them for a sample rate, and the samples it puts out. Source resistance
 * and rate are fixed at construction, and the rate can be changed later. The digital coefficients
 * depend on the rate, while the filter memory is separate and survives a change until it is reset.
 * References come from listed figures, an independent calculation and the filter's limits at zero
 * frequency and at Nyquist.
 */
#include "models/generation4/jcm800/MarshallJCM800HotModV2InputFilter.h"

#include "JCM800TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace Pyravin
{
namespace
{
using namespace JCM800Test;

TEST(MarshallJCM800HotModV2InputFilter, AnalogCoefficientsOfTheGridNetwork)
{
    // The closed forms' values for a 5 kohm source, as listed with the network.
    const MarshallJCM800HotModV2InputFilter filter(5000.0, 44100.0f);
    // Index k is the power of s. The constant terms give the gain at DC, 428830573248.4 /
    // 430974726114.6 = 0.995025, which is 1 Mohm / (5 kohm + 1 Mohm).
    const double b[3] = {428830573248.40765, 286731056.4076433, 25.785859872611468};
    const double a[3] = {430974726114.6497, 289888240.6299516, 3102.186725472611};
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(filter.analogB[k], b[k]);
        expectRelative(filter.analogA[k], a[k], 1e-14, "a" + std::to_string(k));
    }
}

TEST(MarshallJCM800HotModV2InputFilter, MatchesNodalAnalysisAndScipyBilinear)
{
    struct Case
    {
        double sourceResistance;
        float rate;
    };
    const Case cases[] = {{5000.0, 44100.0f}, {5000.0, 48000.0f}, {600.0, 96000.0f}, {250000.0, 192000.0f}};
    std::vector<std::string> commands;
    for (const Case& c : cases)
        commands.push_back("inputfilter " + std::to_string(c.sourceResistance) + " " +
                           std::to_string(c.rate));
    // The commands are gathered first and handed over in a single call; the results are matched to
    // the cases by index, so both lists must keep the same order.
    const auto references = runReferences(commands);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const MarshallJCM800HotModV2InputFilter filter(cases[i].sourceResistance, cases[i].rate);
        expectMatchesReference(filter, references[i], 1e-9, commands[i]);
    }
}

TEST(MarshallJCM800HotModV2InputFilter, PublishedDigitalCoefficients)
{
    struct Case
    {
        float rate;
        double a1, a2, b0, b1, b2;
    };
    // Listed with ten significant digits, which is why the comparison below allows a relative
    // error of 1e-9.
    const Case cases[] = {
        {44100.0f, -0.9455751952, -0.02003745295, 0.5170195026, 0.009105450248, -0.4919086823},
        {48000.0f, -0.9906342581, 0.02095789824, 0.4959130189, 0.006726054286, -0.4724662969},
    };
    for (const Case& c : cases)
    {
        const MarshallJCM800HotModV2InputFilter filter(5000.0, c.rate);
        const std::string rate = std::to_string(c.rate);
        // The digital coefficients are scaled so that this one is exactly 1; the other five are
        // compared in that scaling.
        EXPECT_EQ(filter.digitalA[0], 1.0);
        expectRelative(filter.digitalA[1], c.a1, 1e-9, "a1 at " + rate);
        expectRelative(filter.digitalA[2], c.a2, 1e-9, "a2 at " + rate);
        expectRelative(filter.digitalB[0], c.b0, 1e-9, "b0 at " + rate);
        expectRelative(filter.digitalB[1], c.b1, 1e-9, "b1 at " + rate);
        expectRelative(filter.digitalB[2], c.b2, 1e-9, "b2 at " + rate);
    }
}

TEST(MarshallJCM800HotModV2InputFilter, GainAtDcAndAtNyquist)
{
    // A source of 0 ohm is a valid limit: the divider below then gives exactly 1, against 0.995025
    // for 5 kohm.
    for (const double rs : {5000.0, 0.0})
    {
        MarshallJCM800HotModV2InputFilter filter(rs, 48000.0f);
        double y = 0.0;
        // One second of a constant input lets the transient die out, so the last output is the DC
        // gain.
        for (int n = 0; n < 48000; ++n)
            y = filter.process(1.0);
        const double dcGain = 1000000.0 / (rs + 1000000.0);
        EXPECT_NEAR(y, dcGain, 1e-12) << "Rs " << rs;
    }
    // z = -1 maps to s -> infinity: b2 / a2 at every rate.
    for (const float rate : {44100.0f, 96000.0f})
    {
        const MarshallJCM800HotModV2InputFilter filter(5000.0, rate);
        const double* a = filter.digitalA;
        const double* b = filter.digitalB;
        // At z = -1 the odd coefficients change sign. With the listed 44.1 kHz values this is
        // 0.01600537 / 1.92553774 = 0.00831216, the same as 25.78586 / 3102.18673 from the analog
        // s^2 terms.
        expectRelative((b[0] - b[1] + b[2]) / (a[0] - a[1] + a[2]), 0.0083121559579, 1e-9, "Nyquist gain");
    }
    const MarshallJCM800HotModV2InputFilter filter(5000.0, 48000.0f);
    EXPECT_NEAR(20.0 * std::log10(analogMagnitude(filter.analogB, filter.analogA, 2, 10000.0)), -1.62, 0.005);
}

TEST(MarshallJCM800HotModV2InputFilter, RateChangeKeepsStateAndResetClearsIt)
{
    MarshallJCM800HotModV2InputFilter filter(5000.0, 44100.0f);
    // Leaves a nonzero state behind, without which the checks for a kept state would prove
    // nothing.
    for (int n = 0; n < 10; ++n)
        filter.process(0.3);
    const double state0 = filter.structure.getState()[0];
    const double b0At44 = filter.digitalB[0];

    filter.setSampleRate(44100.0f);
    EXPECT_EQ(filter.digitalB[0], b0At44);
    // The coefficients change but the memory does not, so a running signal goes on without being
    // cut to silence.
    filter.setSampleRate(48000.0f);
    EXPECT_NE(filter.digitalB[0], b0At44);
    EXPECT_EQ(filter.structure.getState()[0], state0);

    double response[4];
    // Asks for 44.1 kHz while the filter runs at 48 kHz: the first value is b0 of the requested
    // rate, and neither the query nor its impulse touches the running state.
    filter.getDigitalImpulseResponse(response, 4, 44100.0f);
    EXPECT_DOUBLE_EQ(response[0], b0At44);
    EXPECT_EQ(filter.structure.getState()[0], state0);

    filter.resetMemory();
    // From an empty memory the first output is input times b0 alone; any remainder of the ten
    // earlier samples would add to it and break the exact equality.
    EXPECT_EQ(filter.process(2.0), 2.0 * filter.digitalB[0]);
}

} // namespace
} // namespace Pyravin
