/*
 * Checks the analog transfer function of a tenth-order power amplifier network at its two taps,
 * the grid drive (tap 0) and the speaker (tap 2). Controls go in through setParameter, a changed
 * load needs an explicit onParameterValueChange, and the results are read as analogA and analogB,
 * indexed by the power of s. The tests look at the same polynomials from several sides: measured
 * responses, an independent numpy solve, coefficients and roots, stability over a grid of
 * settings, and the mapping from controls to component values. They depend on a newly built
 * network starting with all six controls at 0.5, because several of them use one without setting
 * anything.
 */
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroPowerAmpReactive.h"
#include "FilterResponse.h"
#include "PythonScript.h"
#include "pyravin_dsp/polynomials/PolynomialRootFinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Pyravin
{
namespace
{
using Network = DidurarivOvizudAvurazoroPowerAmpReactive;

// Magnitude of B/A at order 10 in decibels. The sign is lost here, so the tests check it
// separately at s = 0.
double decibels(const Network& n, double hz)
{
    return 20.0 * std::log10(PyravinTest::analogMagnitude(n.analogB, n.analogA, 10, hz));
}

struct Setting
{
    const char* name;
    // The position in the array is the parameter index that apply() passes to setParameter, so the
    // order must not change.
    float values[6]; // Master Select, Master 1, Master 2, Sharp, Rumble, SharpCap
};

// Writes all six controls, so the result does not depend on the settings the network had before.
void apply(Network& network, const Setting& setting)
{
    for (int p = 0; p < 6; ++p)
        network.setParameter(p, setting.values[p], true);
}

/** The roots of the analog denominator (or numerator) as found by the factorizer's root finder. */
std::vector<ComplexNumber<double>> roots(const Network& network, bool denominator)
{
    double c[11];
    for (int k = 0; k <= 10; ++k)
        c[k] = denominator ? network.analogA[k] : network.analogB[k];
    int degree = 10;
    // A zero leading coefficient would make the claimed degree wrong, so the degree drops to the
    // highest non-zero power. With c[10] zero and c[9] not, nine roots are expected. The loop
    // stops at degree 0 even when all coefficients are zero.
    while (degree > 0 && c[degree] == 0.0)
        --degree;
    ComplexNumber<double> found[10];
    const int count = PolynomialRootFinder::findroot(c, found, degree);
    EXPECT_EQ(count, degree);
    // The expectation above records a mismatch but does not stop, so a count of zero or below must
    // give an empty vector here instead of an invalid range. A caller looping over no roots then
    // asserts nothing, but the test has already failed.
    return {found, found + (count > 0 ? count : 0)};
}

// The order matches the first ten columns of the expected tables and the order in which
// frequencies are passed to the reference script.
constexpr double frequencies[10] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
constexpr Setting initial{"initial", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}};

TEST(DidurarivOvizudAvurazoroPowerAmpReactive, MagnitudesMeetTheMeasuredResponses)
{
    // The amplifier's measured responses (dB at 20 Hz .. 20 kHz, at s = 0 and as s -> infinity), with the
    // tolerances this network reaches: within 0.1 dB from 20 Hz to 20 kHz at every setting (largest
    // 0.085 dB, "Sharp" 1 near 2 kHz); s = 0 within 0.01 dB; the s -> infinity column, which only the
    // phase inverter's capacitances and the "Sharp" network shape, within 0.4 dB except all six at 1
    // (0.41 dB) and "Sharp" 1 (1.35 dB).
    struct Case
    {
        Setting setting;
        int tap;
        // Entries 0..9 belong to the ten frequencies, entry 10 is s = 0 and entry 11 the limit for
        // s towards infinity.
        double expected[12];
        double toleranceInfinity;
    };
    // The "Master 1" rows put Master Select at 0, which makes Master 1 the active control. The
    // rows with 0.5 in the first place run on Master 2 instead.
    const Case cases[] = {
        {initial,
         0,
         {1.01, 1.93, 1.37, 0.88, -2.80, -5.68, -8.48, -12.99, -15.34, -16.31, -2.21, -37.43},
         0.4},
        {initial, 2, {-9.93, -4.59, 2.01, -0.48, 0.40, 1.98, 4.62, 9.33, 11.73, 12.70, -12.48, 13.08}, 0.4},
        {{"Master 1 at 0", {0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f}},
         0,
         {-24.83, -23.88, -24.46, -24.96, -28.69, -31.59, -34.39, -38.90, -41.24, -42.19, -28.10, -48.67},
         0.4},
        {{"Master 1 at 0.25", {0.0f, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f}},
         0,
         {-4.92, -3.99, -4.56, -5.05, -8.76, -11.65, -14.45, -18.96, -21.30, -22.26, -8.16, -38.89},
         0.4},
        {{"Master 1 at 0.75", {0.0f, 0.75f, 0.5f, 0.5f, 0.5f, 0.5f}},
         0,
         {15.48, 16.36, 15.83, 15.35, 11.78, 8.92, 6.12, 1.60, -0.77, -1.84, 12.36, -30.64},
         0.4},
        {{"Master 1 at 1", {0.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f}},
         0,
         {21.15, 22.09, 21.51, 21.02, 17.28, 14.38, 11.59, 7.08, 4.74, 3.78, 17.88, -2.69},
         0.4},
        {{"Sharp 0", {0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f}},
         0,
         {0.94, 1.71, 1.19, 0.69, -3.61, -7.48, -10.90, -15.72, -18.13, -19.11, -2.21, -37.37},
         0.4},
        {{"Sharp 0.9", {0.5f, 0.5f, 0.5f, 0.9f, 0.5f, 0.5f}},
         0,
         {0.99, 1.98, 1.22, 0.70, 0.41, 0.25, -0.98, -4.31, -6.38, -7.36, -2.21, -37.72},
         0.4},
        {{"Sharp 1", {0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f}},
         0,
         {0.10, 1.06, 0.06, -1.68, 2.19, 4.03, 4.53, 4.52, 3.99, 2.30, -3.07, -39.04},
         1.4},
        {{"Sharp 1", {0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f}},
         2,
         {-10.80, -5.46, 1.14, -1.34, -0.47, 1.12, 3.76, 8.46, 10.86, 11.83, -13.35, 12.21},
         0.4},
        {{"Rumble 0", {0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f}},
         0,
         {1.01, 1.41, -0.65, -0.17, -2.69, -5.51, -8.41, -12.98, -15.34, -16.31, -2.21, -37.43},
         0.4},
        {{"Rumble 1", {0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f}},
         0,
         {0.92, 2.21, 4.64, 2.10, -3.18, -5.91, -8.55, -13.01, -15.34, -16.31, -2.21, -37.43},
         0.4},
        {{"SharpCap 0", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f}},
         0,
         {1.01, 1.93, 1.36, 0.85, -2.98, -5.98, -8.72, -12.20, -12.10, -9.38, -2.21, -37.43},
         0.4},
        {{"SharpCap 1", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f}},
         0,
         {1.01, 1.92, 1.35, 0.82, -3.19, -6.23, -8.48, -9.87, -8.55, -6.82, -2.21, -37.43},
         0.4},
        {{"all six 0", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
         0,
         {-24.86, -24.61, -26.87, -26.53, -29.73, -33.62, -37.09, -40.28, -39.42, -36.29, -28.10, -48.65},
         0.4},
        {{"all six 1", {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
         0,
         {20.18, 21.76, 24.06, 16.57, 22.31, 24.22, 24.75, 24.88, 24.83, 24.51, 17.01, -3.79},
         0.45},
    };
    for (const Case& c : cases)
    {
        Network network(1.0, c.tap == 0 ? OutputTap::GridDrive : OutputTap::Speaker, 176400.0f);
        apply(network, c.setting);
        for (int f = 0; f < 10; ++f)
            EXPECT_NEAR(decibels(network, frequencies[f]), c.expected[f], 0.1)
                << c.setting.name << " tap " << c.tap << " at " << frequencies[f] << " Hz";
        // The ratio goes into the logarithm without an absolute value on purpose: a negative DC
        // gain gives NaN and fails the comparison.
        EXPECT_NEAR(20.0 * std::log10(network.analogB[0] / network.analogA[0]), c.expected[10], 0.01)
            << c.setting.name << " tap " << c.tap << " at s = 0";
        // Towards infinity the ratio of the two highest coefficients remains. Its sign is not part
        // of the table, hence the absolute value.
        EXPECT_NEAR(20.0 * std::log10(std::abs(network.analogB[10] / network.analogA[10])), c.expected[11],
                    c.toleranceInfinity)
            << c.setting.name << " tap " << c.tap << " as s -> infinity";
    }

    // Tap 0 and tap 2 in series at the initial settings.
    const double series[10] = {-8.92, -2.66, 3.38, 0.40, -2.40, -3.70, -3.86, -3.67, -3.61, -3.61};
    // Gains in series multiply, so their decibels add: at 20 Hz, 1.01 for tap 0 plus -9.93 for tap
    // 2 gives -8.92. Both networks are left at their starting controls.
    Network gridDrive(1.0, OutputTap::GridDrive, 44100.0f), speaker(1.0, OutputTap::Speaker, 44100.0f);
    for (int f = 0; f < 10; ++f)
        EXPECT_NEAR(decibels(gridDrive, frequencies[f]) + decibels(speaker, frequencies[f]), series[f], 0.1)
            << frequencies[f] << " Hz";
}

TEST(DidurarivOvizudAvurazoroPowerAmpReactive, AgreesWithAComplexNodalSolveOfTheNetwork)
{
    // numpy's solve of the same network (every node an unknown, inductors as branch currents) at each
    // frequency, against the polynomials evaluated here.
    const Setting settings[] = {initial,
                                {"low", {0.0f, 0.1f, 0.9f, 0.2f, 0.0f, 0.0f}},
                                {"high", {0.7f, 0.9f, 0.97f, 0.97f, 1.0f, 1.0f}}};
    for (const Setting& setting : settings)
    {
        for (int tap : {0, 2})
        {
            // The script takes its arguments by position: the tap, the six controls, then the ten
            // frequencies. std::to_string writes six decimals, so a setting with more digits would
            // reach the script rounded.
            std::string arguments = std::to_string(tap);
            for (float value : setting.values)
                arguments += " " + std::to_string(value);
            for (double f : frequencies)
                arguments += " " + std::to_string(f);
            const auto reference = PyravinTest::runPythonScript(
                "tests/src/didurariv/reference/power_network_reference.py", arguments);
            // One row is expected, holding the ten magnitudes followed by the value at s = 0.
            // Stopping here keeps a failed script run from being indexed below.
            ASSERT_EQ(reference.size(), 1u);
            Network network(1.0, tap == 0 ? OutputTap::GridDrive : OutputTap::Speaker, 176400.0f);
            apply(network, setting);
            for (int f = 0; f < 10; ++f)
                EXPECT_NEAR(decibels(network, frequencies[f]), reference[0][static_cast<size_t>(f)], 1e-6)
                    << setting.name << " tap " << tap << " " << frequencies[f];
            EXPECT_NEAR(20.0 * std::log10(std::abs(network.analogB[0] / network.analogA[0])),
                        reference[0][10], 1e-6);
            // The absolute value above would let an inverted network through, so the sign at DC is
            // tested on its own.
            EXPECT_GT(network.analogB[0] / network.analogA[0], 0.0) << "the sign is taken out";
        }
    }
}

TEST(DidurarivOvizudAvurazoroPowerAmpReactive, CoefficientsAndRootsNearTheMeasuredNetwork)
{
    // The measured network at the initial settings: coefficients divided by a0 (ascending powers) and
    // roots (rad/s). This network has the full order 10 on both taps and meets the coefficients to 2.5 %
    // (tap 0, s^0 to s^7) and 3.5 % (tap 2, s^0 to s^6; s^0 to s^5 within 1.2 %), the audio-band roots as
    // listed; its roots above 1e5 rad/s are the phase inverter's own and lie elsewhere (they shape only the
    // s -> infinity column).
    const double measured[4][8] = {
        {1, 0.0145178, 5.07908e-05, 8.45703e-08, 9.54052e-11, 6.27381e-14, 2.47277e-17, 1.81561e-21},
        {0.775655, 0.0161852, 5.42392e-05, 7.90767e-08, 8.25776e-11, 5.28733e-14, 1.17339e-17, 2.63549e-22},
        {1, 0.0194258, 6.47647e-05, 9.49068e-08, 9.9291e-11, 6.40521e-14, 1.48264e-17, 4.47901e-22},
        {0.237649, 0.00612719, 4.35537e-05, 9.76346e-08, 9.48955e-11, 6.85133e-14, 2.05986e-17, 1.62723e-21}};
    struct CoefficientCase
    {
        OutputTap::Value tap;
        // The table has columns up to s^7. The speaker tap is compared up to s^6, so its last
        // column is not used.
        int highestPower;
        double tolerance;
    };
    for (const CoefficientCase& c :
         {CoefficientCase{OutputTap::GridDrive, 7, 0.025}, CoefficientCase{OutputTap::Speaker, 6, 0.035}})
    {
        Network network(1.0, c.tap, 44100.0f);
        // Non-zero leading coefficients prove the full order, and they also mean roots() does not
        // lower the degree for these networks.
        EXPECT_NE(network.analogA[10], 0.0);
        EXPECT_NE(network.analogB[10], 0.0);
        // The measured rows come in pairs, denominator then numerator: rows 0 and 1 for the grid
        // drive, 2 and 3 for the speaker.
        const double* a = measured[c.tap == OutputTap::GridDrive ? 0 : 2];
        const double* b = measured[c.tap == OutputTap::GridDrive ? 1 : 3];
        for (int k = 0; k <= c.highestPower; ++k)
        {
            PyravinTest::expectRelative(network.analogA[k] / network.analogA[0], a[k], c.tolerance,
                                        "tap " + std::to_string(c.tap) + " a" + std::to_string(k));
            // The numerator is divided by a0 too, not by b0, so its first entry is the DC gain:
            // 0.775655 is -2.21 dB and 0.237649 is -12.48 dB, the s = 0 values of the response
            // table.
            PyravinTest::expectRelative(network.analogB[k] / network.analogA[0], b[k], c.tolerance,
                                        "tap " + std::to_string(c.tap) + " b" + std::to_string(k));
        }
    }

    struct RootCase
    {
        OutputTap::Value tap;
        bool denominator;
        // In rad/s. A complex pair is listed once, by its member with positive imaginary part.
        double re, im, tolerance;
    };
    // The speaker poles at -174.459 +/- 897.036j and -1067.40 are also zeros of the grid drive, so
    // they cancel when the two taps are put in series.
    const RootCase cases[] = {
        {OutputTap::GridDrive, true, -97.0611, 0.0, 3.0},
        {OutputTap::GridDrive, true, -450.288, 0.0, 0.15},
        {OutputTap::GridDrive, true, -307.266, 868.943, 2.5},
        {OutputTap::GridDrive, true, -805.999, 847.305, 8.0},
        {OutputTap::GridDrive, true, -10954.4, 0.0, 12.0},
        {OutputTap::GridDrive, false, -58.4565, 0.0, 1.5},
        {OutputTap::GridDrive, false, -491.437, 0.0, 0.35},
        {OutputTap::GridDrive, false, -174.459, 897.036, 0.02},
        {OutputTap::GridDrive, false, -1067.40, 0.0, 0.05},
        {OutputTap::GridDrive, false, -2898.04, 0.0, 13.0},
        {OutputTap::GridDrive, false, -39602.6, 0.0, 12.0},
        {OutputTap::Speaker, true, -63.8969, 0.0, 0.015},
        {OutputTap::Speaker, true, -492.728, 0.0, 0.05},
        {OutputTap::Speaker, true, -174.459, 897.036, 0.02},
        {OutputTap::Speaker, true, -1067.40, 0.0, 0.05},
        {OutputTap::Speaker, true, -2798.46, 0.0, 12.0},
        {OutputTap::Speaker, true, -39602.1, 0.0, 12.0},
        {OutputTap::Speaker, false, -141.186, 0.0, 0.001},
        {OutputTap::Speaker, false, -379.277, 1112.49, 0.01},
        {OutputTap::Speaker, false, -9537.11, 0.0, 0.01},
        {OutputTap::Speaker, false, -63.8978, 0.0, 0.015},
        {OutputTap::Speaker, false, -492.727, 0.0, 0.05},
        {OutputTap::Speaker, false, -2798.33, 0.0, 12.0},
    };
    Network gridDrive(1.0, OutputTap::GridDrive, 44100.0f), speaker(1.0, OutputTap::Speaker, 44100.0f);
    for (const RootCase& c : cases)
    {
        double nearest = 1e300;
        // The absolute value folds the lower half-plane onto the upper one, so either member of a
        // conjugate pair can match the listed root.
        for (const auto& root : roots(c.tap == OutputTap::GridDrive ? gridDrive : speaker, c.denominator))
            nearest = std::min(nearest, std::hypot(root.re - c.re, std::abs(root.im) - c.im));
        EXPECT_LT(nearest, c.tolerance)
            << "tap " << c.tap << (c.denominator ? " pole " : " zero ") << c.re << " " << c.im;
    }
}

TEST(DidurarivOvizudAvurazoroPowerAmpReactive, StableOverTheControlRangeAndTheLoads)
{
    // Every pole in the left half-plane on a grid of the six controls (0, 0.5, 1 each) and, at the corners
    // of the controls, with each loudspeaker value at half and at twice its default.
    SpeakerReactiveLoad loads[1 + 2 * 10];
    loads[0] = SpeakerReactiveLoad::defaultLoad();
    for (int field = 0; field < 10; ++field)
        for (int side = 0; side < 2; ++side)
        {
            SpeakerReactiveLoad load = SpeakerReactiveLoad::defaultLoad();
            // The pointers refer to the local load, so the table has to be rebuilt for each new
            // copy. R0 is not among the ten fields because it does not enter the analog
            // polynomials, as the last test confirms.
            double* values[10] = {&load.R1, &load.R2, &load.R3, &load.R4, &load.RP,
                                  &load.RX, &load.C1, &load.L1, &load.L2, &load.L3};
            *values[field] *= side == 0 ? 0.5 : 2.0;
            // Entry 0 is the default load and each field takes the next two places: R4, field 3,
            // is halved at index 7 and doubled at index 8.
            loads[1 + 2 * field + side] = load;
        }
    constexpr float positions[3] = {0.0f, 0.5f, 1.0f};
    for (OutputTap::Value tap : {OutputTap::GridDrive, OutputTap::Speaker})
    {
        Network network(1.0, tap, 44100.0f);
        // 729 is 3^6: the base-3 digits of the counter choose the control positions, lowest digit
        // first. Setting 5 has the digits 2, 1, 0, 0, 0, 0, so parameter 0 is at 1, parameter 1 at
        // 0.5 and the rest at 0.
        for (int setting = 0; setting < 729; ++setting)
        {
            bool corner = true;
            for (int p = 0, rest = setting; p < 6; ++p, rest /= 3)
            {
                network.setParameter(p, positions[rest % 3], false);
                // A corner has each control at 0 or 1, so a single digit 1 (position 0.5) rules it
                // out. That leaves 2^6 = 64 corners, which keeps the number of root searches
                // manageable.
                corner = corner && rest % 3 != 1;
            }
            for (const SpeakerReactiveLoad& load : loads)
            {
                // Settings off the corners stop after the default load, which works because that
                // load comes first. The address comparison, like the index in the message, needs
                // the loop to go by reference.
                if (!corner && &load != &loads[0])
                    break;
                // The load is written straight into the field, so the coefficients do not follow
                // until they are recomputed on the next line. Entry 0 also puts the default load
                // back after a corner has left a modified one.
                network.load = load;
                network.onParameterValueChange();
                // The comparison is strict, so a pole on the imaginary axis fails as well.
                for (const auto& pole : roots(network, true))
                    ASSERT_LT(pole.re, 0.0)
                        << "tap " << tap << " setting " << setting << " load " << (&load - loads);
            }
        }
    }
}

TEST(DidurarivOvizudAvurazoroPowerAmpReactive, TapTwoFollowsTheControlsOnlyThroughTheGain)
{
    // Tap 2 at any setting equals its initial response shifted by 20 log10 g (the measured amplifier:
    // within 0.002 dB from 10 Hz to 40 kHz; this network: within 0.003 dB, the residue of its feedback
    // loading the secondary) and does not move with the source resistance; tap 0 drops by about
    // 0.017 dB with a 1 kohm source and by about 1.59 dB with 100 kohm.
    const double probe[] = {10, 31.6, 100, 316, 1000, 3160, 10000, 40000};
    Network reference(1.0, OutputTap::Speaker, 44100.0f);
    const Setting settings[] = {{"all 0", {0, 0, 0, 0, 0, 0}},
                                {"all 1", {1, 1, 1, 1, 1, 1}},
                                {"mixed", {0.2f, 0.9f, 0.1f, 0.95f, 0.3f, 0.4f}}};
    for (const Setting& setting : settings)
    {
        Network speaker(1.0, OutputTap::Speaker, 44100.0f);
        apply(speaker, setting);
        // With "Sharp" at 1 the gain is 0.905, or -0.87 dB. The response table shows the same step
        // for tap 2, from -9.93 dB initially to -10.80 dB at 20 Hz.
        const double gainDb = 20.0 * std::log10(speaker.controls().numeratorGain);
        for (double hz : probe)
            EXPECT_NEAR(decibels(speaker, hz) - gainDb, decibels(reference, hz), 0.003)
                << setting.name << " " << hz << " Hz";
    }
    // The reference has a 1 ohm source, so this raises the source resistance by a factor of 100000
    // and still allows no more than 0.0001 dB of change.
    Network highSource(100000.0, OutputTap::Speaker, 44100.0f);
    for (double hz : probe)
        EXPECT_NEAR(decibels(highSource, hz), decibels(reference, hz), 0.0001) << hz << " Hz";

    struct SourceCase
    {
        // dropDb is a signed difference, so a loss is negative.
        double ohms, dropDb, tolerance;
    };
    Network gridDrive(1.0, OutputTap::GridDrive, 44100.0f);
    for (const SourceCase& c : {SourceCase{1000.0, -0.017, 0.002}, SourceCase{100000.0, -1.59, 0.05}})
    {
        Network loaded(c.ohms, OutputTap::GridDrive, 44100.0f);
        for (double hz : {100.0, 1000.0, 10000.0})
            EXPECT_NEAR(decibels(loaded, hz) - decibels(gridDrive, hz), c.dropDb, c.tolerance)
                << c.ohms << " ohm at " << hz << " Hz";
    }
}

TEST(DidurarivOvizudAvurazoroPowerAmpReactive, ControlsAndTheirEdges)
{
    struct Case
    {
        float values[6];
        double rma, rsh, rru, csharp, gain;
    };
    // The rows fit a master taper through 0.1 at mid-travel: 0.25 gives 50 kohm, 0.5 gives 100
    // kohm and 0.75 gives 550 kohm of 1 Mohm. The ends stay 0.5 % away from the stops, so 0 gives
    // 5 kohm and 1 gives 995 kohm. "Sharp" follows 5000 (1 - x) with the same end limits, hence
    // 4975 and 25 ohm. The values 1/3 and 2/3 sit on the switching points of "SharpCap", and each
    // belongs to the range above it.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f}, 5000.0, 4975.0, 900.0, 1e-8, 1.0},
        {{0.49f, 0.25f, 0.5f, 0.9f, 1.0f, 1.0f / 3.0f}, 50000.0, 500.0, 100.0, 1e-12, 1.0},
        {{0.5f, 0.25f, 0.5f, 0.95f, 0.5f, 0.5f}, 100000.0, 250.0, 500.0, 1e-12, 0.95},
        {{1.0f, 0.0f, 0.75f, 1.0f, 0.5f, 2.0f / 3.0f}, 550000.0, 25.0, 500.0, 2.2e-8, 0.905},
        {{0.5f, 0.0f, 1.0f, 0.5f, 0.5f, 1.0f}, 995000.0, 2500.0, 500.0, 2.2e-8, 1.0},
    };
    Network network(1.0, OutputTap::GridDrive, 44100.0f);
    for (const Case& c : cases)
    {
        for (int p = 0; p < 6; ++p)
            network.setParameter(p, c.values[p], true);
        const Network::Controls controls = network.controls();
        EXPECT_NEAR(controls.rma, c.rma, c.rma * 1e-6);
        // The two parts of the master control add up to 1 Mohm, so the second follows from the
        // first.
        EXPECT_NEAR(controls.rmb, 1e6 - c.rma, 1e-3 * (1e6 - c.rma));
        EXPECT_NEAR(controls.rsh, c.rsh, 1e-3);
        EXPECT_NEAR(controls.rru, c.rru, 1e-3);
        EXPECT_EQ(controls.csharp, c.csharp);
        // The gain stays at 1 up to "Sharp" 0.9 and then falls by the excess: 0.95 gives 0.95,
        // while 1.0 is limited to 0.995 and gives 0.905.
        EXPECT_NEAR(controls.numeratorGain, c.gain, 1e-7);
    }

    // Equal masters give identical coefficients; R0 and the rate leave the analog polynomials alone.
    Network first(1.0, OutputTap::GridDrive, 44100.0f), second(1.0, OutputTap::GridDrive, 44100.0f);
    // Select 0 takes Master 1 and select 0.5 takes Master 2, so both networks run at 0.7. The idle
    // master is at 0.2 in each, and the exact match below shows that it has no influence.
    apply(first, {"Master 1", {0.0f, 0.7f, 0.2f, 0.5f, 0.5f, 0.5f}});
    apply(second, {"Master 2", {0.5f, 0.2f, 0.7f, 0.5f, 0.5f, 0.5f}});
    for (int k = 0; k <= 10; ++k)
    {
        EXPECT_EQ(first.analogA[k], second.analogA[k]);
        EXPECT_EQ(first.analogB[k], second.analogB[k]);
    }
    double before[11];
    for (int k = 0; k <= 10; ++k)
        before[k] = first.analogA[k];
    // Writing R0 changes nothing until the recomputation is asked for. Without that call the
    // comparison would hold even if R0 did enter the polynomials.
    first.load.R0 = 100.0;
    first.onParameterValueChange();
    first.setSampleRate(96000.0f);
    for (int k = 0; k <= 10; ++k)
        EXPECT_EQ(first.analogA[k], before[k]);
}

} // namespace
} // namespace Pyravin
