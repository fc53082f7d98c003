/*
 * Checks an eighth-order model of a power amplifier with a reactive speaker load, seen at two
 * output taps. Source resistance, tap and rate are given at construction, while presence and load
 * can change afterwards and lead to new analog coefficients, from which the digital ones are made.
 * Most tests evaluate the analog response at chosen frequencies and compare it with listed figures
 * or with the network formula. The rest cover limits: presence out of range, a source of 0 ohm, a
 * purely resistive load and a tap without a network.
 */
#include "models/generation4/jcm800/MarshallJCM800HotModV2PowerAmpReactive.h"

#include "JCM800TestHelpers.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace Pyravin
{
namespace
{
using namespace JCM800Test;
using PowerAmp = MarshallJCM800HotModV2PowerAmpReactive;

// Joins both analog polynomials into one vector of 18 values, numerator first, so that a single
// exact comparison covers the whole analog state.
std::vector<double> coefficients(const PowerAmp& filter)
{
    std::vector<double> c(filter.analogB, filter.analogB + 9);
    c.insert(c.end(), filter.analogA, filter.analogA + 9);
    return c;
}

double magnitude(const PowerAmp& filter, double hz)
{
    return analogMagnitude(filter.analogB, filter.analogA, 8, hz);
}

TEST(MarshallJCM800HotModV2PowerAmpReactive, ReferenceCoefficientsOfBothTaps)
{
    // Published figures of the network for the default load, Rs = 1 ohm, presence 0.5, divided by a0.
    struct Case
    {
        // The tap selects which polynomials are built; a0 is kept apart because the tables below
        // are divided by it.
        OutputTap::Value tap;
        double a0;
        double b[9];
        double a[9];
    };
    const Case cases[] = {
        {OutputTap::GridDrive,
         -1.558211777e33,
         {15.98973772, 0.04836615077, 6.344169441e-5, 6.126747459e-8, 3.101501712e-11, 8.945951686e-16,
          -7.576834076e-24, 8.772001793e-30, 5.205633841e-38},
         {1, 0.004114662521, 5.852168381e-6, 5.266512757e-9, 2.816026378e-12, 1.642023131e-16,
          1.318473712e-22, 1.577503219e-29, 5.20723749e-38}},
        {OutputTap::Speaker,
         -5.223906259e37,
         {0.2769021536, 0.002555616361, 4.697209744e-6, 3.796877206e-9, 2.471918547e-12, 2.265839552e-16,
          4.224647514e-22, 2.799289279e-30, 6.389435448e-42},
         {1, 0.002970361256, 3.890014841e-6, 3.74431029e-9, 1.877461896e-12, 5.748644425e-17, 1.026863836e-22,
          6.802836687e-31, 1.552761392e-42}},
    };
    for (const Case& c : cases)
    {
        // Presence and load are not set here, so this also pins the values that the constructor
        // starts from.
        const PowerAmp filter(1.0, c.tap, 44100.0f);
        const std::string tap = "tap " + std::to_string(c.tap);
        expectRelative(filter.analogA[0], c.a0, 1e-9, tap + " a0");
        for (int k = 0; k <= 8; ++k)
        {
            // The raw coefficients are huge and negative, around -1e33 and -1e37. Dividing by a0
            // removes the common factor, which has no effect on the response.
            expectRelative(filter.analogB[k] / filter.analogA[0], c.b[k], 1e-9,
                           tap + " b" + std::to_string(k));
            expectRelative(filter.analogA[k] / filter.analogA[0], c.a[k], 1e-9,
                           tap + " a" + std::to_string(k));
        }
    }
}

TEST(MarshallJCM800HotModV2PowerAmpReactive, MagnitudesOverPresence)
{
    struct Case
    {
        // These columns belong to the grid drive tap only; the speaker tap needs none because its
        // figures are the same for all three presence settings.
        float presence;
        double at100Hz, at1kHz, at10kHz;
    };
    const Case cases[] = {
        {0.0f, 10.223, 10.23, 5.371}, {0.5f, 10.156, 11.11, 6.043}, {1.0f, 9.448, 16.62, 20.98}};
    PowerAmp gridDrive(1.0, OutputTap::GridDrive, 48000.0f);
    PowerAmp speaker(1.0, OutputTap::Speaker, 48000.0f);
    for (const Case& c : cases)
    {
        // The same two objects are reused for all cases, so each setting must fully replace the
        // coefficients of the one before.
        gridDrive.setParameter(0, c.presence, true);
        speaker.setParameter(0, c.presence, true);
        const std::string p = "presence " + std::to_string(c.presence);
        // Presence has no effect at zero frequency: the value stays at the 15.98973772 of the b0
        // table above, rounded.
        EXPECT_NEAR(magnitude(gridDrive, 0.0), 15.990, 5e-4) << p;
        EXPECT_NEAR(magnitude(gridDrive, 100.0), c.at100Hz, 1e-3) << p; // 10.1555 listed as 10.156
        EXPECT_NEAR(magnitude(gridDrive, 1000.0), c.at1kHz, 5e-3) << p;
        EXPECT_NEAR(magnitude(gridDrive, 10000.0), c.at10kHz, 5e-3) << p;
        EXPECT_NEAR(magnitude(speaker, 0.0), 0.27690, 5e-6) << p;
        EXPECT_NEAR(magnitude(speaker, 1000.0), 1.3856, 5e-5) << p;
        EXPECT_NEAR(magnitude(speaker, 10000.0), 3.6929, 5e-5) << p;
    }
}

TEST(MarshallJCM800HotModV2PowerAmpReactive, SpeakerTapFollowsTheLoadedPrimary)
{
    // n RX / (1/RP + n^2/Zs + n^2/100 kohm), whatever the source and presence.
    const SpeakerReactiveLoad z = SpeakerReactiveLoad::defaultLoad();
    // n2 is the square of n, 0.0338 * 0.0338 = 0.00114244; the two have to be changed together.
    const double n2 = 0.00114244, n = 0.0338;
    for (const double rs : {1.0, 600.0})
    {
        for (const float presence : {0.0f, 1.0f})
        {
            PowerAmp speaker(rs, OutputTap::Speaker, 48000.0f);
            speaker.setParameter(0, presence, true);
            // The list starts above zero because the load formula divides by L2 * s, which is 0 at
            // DC.
            for (const double hz : {20.0, 144.7, 1000.0, 20000.0})
            {
                const std::complex<double> s(0.0, 2.0 * M_PI * hz);
                // The load is a series chain: R1, then R2 parallel to L1, then R3, L2 and C1 all
                // in parallel, then R4 parallel to L3.
                const std::complex<double> zs = z.R1 + (z.R2 * z.L1 * s) / (z.R2 + z.L1 * s) +
                                                1.0 / (1.0 / z.R3 + 1.0 / (z.L2 * s) + z.C1 * s) +
                                                (z.R4 * z.L3 * s) / (z.R4 + z.L3 * s);
                const double expected = std::abs(n * z.RX / (1.0 / z.RP + n2 / zs + n2 / 100000.0));
                expectRelative(magnitude(speaker, hz), expected, 1e-5,
                               "speaker tap at " + std::to_string(hz));
            }
        }
    }
}

TEST(MarshallJCM800HotModV2PowerAmpReactive, ResistiveFourOhmLoad)
{
    SpeakerReactiveLoad load = SpeakerReactiveLoad::defaultLoad();
    // Leaves R1 as practically the whole load: each of the three parallel groups is bounded by its
    // 0.001 ohm resistor, so together they add at most 0.003 ohm to the 4 ohm.
    load.R1 = 4.0;
    load.R2 = load.R3 = load.R4 = 0.001;
    load.C1 = load.L1 = load.L2 = load.L3 = 1e-12;
    PowerAmp gridDrive(1.0, OutputTap::GridDrive, 48000.0f);
    PowerAmp speaker(1.0, OutputTap::Speaker, 48000.0f);
    gridDrive.load = load;
    // Assigning the load field computes nothing by itself; this call rebuilds the coefficients
    // from it and has to follow each change of the field.
    gridDrive.onParameterValueChange();
    speaker.load = load;
    speaker.onParameterValueChange();
    EXPECT_NEAR(magnitude(gridDrive, 0.0), 10.549, 5e-4);
    // Without a reactive part the speaker tap is flat, so one figure holds from DC to 20 kHz.
    for (const double hz : {0.0, 20.0, 1000.0, 10000.0, 20000.0})
        EXPECT_NEAR(magnitude(speaker, hz), 0.99929, 5e-6) << hz;
    // The digital path agrees with the analog one well below Nyquist.
    EXPECT_NEAR(digitalMagnitude(speaker.digitalB, speaker.digitalA, 8, 1000.0, 48000.0), 0.99929, 5e-6);
}

TEST(MarshallJCM800HotModV2PowerAmpReactive, PresenceClampAndUnusedInputs)
{
    PowerAmp filter(1.0, OutputTap::GridDrive, 44100.0f);
    // Sets the presence and returns a copy of the resulting coefficients, so two settings can be
    // compared after the filter has moved on.
    const auto at = [&](float p)
    {
        filter.setParameter(0, p, true);
        return coefficients(filter);
    };
    // NaN ends at the upper limit, like infinity, and -2 at the lower one. Exact equality also
    // rules out NaN coefficients, because NaN is not equal to itself.
    EXPECT_EQ(at(std::numeric_limits<float>::quiet_NaN()), at(1.0f));
    EXPECT_EQ(at(-2.0f), at(0.0f));
    EXPECT_EQ(at(std::numeric_limits<float>::infinity()), at(1.0f));

    // R0 is not part of the network.
    const auto before = at(0.5f);
    filter.load.R0 = 1234.0;
    filter.onParameterValueChange();
    EXPECT_EQ(coefficients(filter), before);

    // A rate change re-discretises only.
    const double digitalA1 = filter.digitalA[1];
    filter.setSampleRate(96000.0f);
    EXPECT_EQ(coefficients(filter), before);
    // The analog polynomials describe the network and do not depend on the rate; only the digital
    // ones must differ between 44.1 and 96 kHz.
    EXPECT_NE(filter.digitalA[1], digitalA1);
}

TEST(MarshallJCM800HotModV2PowerAmpReactive, WithoutSourceResistance)
{
    PowerAmp withRs(1.0, OutputTap::GridDrive, 48000.0f), withoutRs(0.0, OutputTap::GridDrive, 48000.0f);
    // Rs = 0 must be a smooth limit: going from 1 ohm to none may change the response by no more
    // than 1e-4 of its value.
    for (const double hz : {0.0, 100.0, 1000.0, 10000.0})
        expectRelative(magnitude(withoutRs, hz), magnitude(withRs, hz), 1e-4,
                       "Rs 0 at " + std::to_string(hz));

    // Every s^8 term of the speaker tap carries Rs: the transform then works at order 7.
    PowerAmp speaker(0.0, OutputTap::Speaker, 48000.0f);
    EXPECT_EQ(speaker.analogB[8], 0.0);
    EXPECT_EQ(speaker.analogA[8], 0.0);
    EXPECT_EQ(speaker.digitalA[8], 0.0);
    EXPECT_EQ(speaker.digitalB[8], 0.0);
    // With both s^8 coefficients zero the order drops to 7, so index 7 is the last one in use. A
    // division by the vanished leading term would show here as an infinity or NaN.
    EXPECT_TRUE(std::isfinite(speaker.digitalA[7]));
}

TEST(MarshallJCM800HotModV2PowerAmpReactive, OtherTapsComputeNothing)
{
    // A value that is neither of the two taps is cast in on purpose. Even analogA[0] stays zero
    // then, so code that normalises by it must not run for such a tap.
    const PowerAmp filter(1.0, static_cast<OutputTap::Value>(1), 48000.0f);
    for (int k = 0; k <= 8; ++k)
        EXPECT_EQ(filter.analogA[k], 0.0);
}

} // namespace
} // namespace Pyravin
