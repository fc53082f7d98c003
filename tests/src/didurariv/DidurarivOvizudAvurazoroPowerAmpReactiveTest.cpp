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

double decibels(const Network& n, double hz)
{
    return 20.0 * std::log10(PyravinTest::analogMagnitude(n.analogB, n.analogA, 10, hz));
}

struct Setting
{
    const char* name;
    float values[6]; // Master Select, Master 1, Master 2, Sharp, Rumble, SharpCap
};

void apply(Network& network, const Setting& setting)
{
    for (int p = 0; p < 6; ++p)
        network.setParameter(p, setting.values[p], true);
}

constexpr double frequencies[10] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};

TEST(DidurarivOvizudAvurazoroPowerAmpReactive, MagnitudesMeetTheMeasuredResponses)
{
    // The amplifier's measured responses (dB at 20 Hz .. 20 kHz, then at s = 0), with the tolerances the
    // fitted network reaches: tap 2 within 0.015 dB everywhere; tap 0 within 0.21 dB below 10 kHz at most
    // settings, but its treble lies up to 0.5 dB (5 kHz) and 0.8 dB (10 to 20 kHz) high with the master
    // near 0.75 or "Sharp" near 0.9, and 1.8 dB high at 20 kHz with "Sharp" at the top.
    struct Case
    {
        Setting setting;
        int tap;
        double expected[11];
        double tolerance;
        double highTolerance; // 10 kHz and 20 kHz
    };
    const Case cases[] = {
        {{"initial", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
         0,
         {1.01, 1.93, 1.37, 0.88, -2.80, -5.68, -8.48, -12.99, -15.34, -16.31, -2.21},
         0.2,
         0.23},
        {{"initial", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
         2,
         {-9.93, -4.59, 2.01, -0.48, 0.40, 1.98, 4.62, 9.33, 11.73, 12.70, -12.48},
         0.015,
         0.015},
        {{"Master 1 at 0", {0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f}},
         0,
         {-24.83, -23.88, -24.46, -24.96, -28.69, -31.59, -34.39, -38.90, -41.24, -42.19, -28.10},
         0.08,
         0.08},
        {{"Master 1 at 0.25", {0.0f, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f}},
         0,
         {-4.92, -3.99, -4.56, -5.05, -8.76, -11.65, -14.45, -18.96, -21.30, -22.26, -8.16},
         0.12,
         0.13},
        {{"Master 1 at 0.75", {0.0f, 0.75f, 0.5f, 0.5f, 0.5f, 0.5f}},
         0,
         {15.48, 16.36, 15.83, 15.35, 11.78, 8.92, 6.12, 1.60, -0.77, -1.84, 12.36},
         0.53,
         0.7},
        {{"Master 1 at 1", {0.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f}},
         0,
         {21.15, 22.09, 21.51, 21.02, 17.28, 14.38, 11.59, 7.08, 4.74, 3.78, 17.88},
         0.08,
         0.08},
        {{"Sharp 0", {0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f}},
         0,
         {0.94, 1.71, 1.19, 0.69, -3.61, -7.48, -10.90, -15.72, -18.13, -19.11, -2.21},
         0.13,
         0.13},
        {{"Sharp 0.9", {0.5f, 0.5f, 0.5f, 0.9f, 0.5f, 0.5f}},
         0,
         {0.99, 1.98, 1.22, 0.70, 0.41, 0.25, -0.98, -4.31, -6.38, -7.36, -2.21},
         0.55,
         0.77},
        {{"Sharp 1", {0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f}},
         0,
         {0.10, 1.06, 0.06, -1.68, 2.19, 4.03, 4.53, 4.52, 3.99, 2.30, -3.07},
         0.29,
         1.8},
        {{"Sharp 1", {0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0.5f}},
         2,
         {-10.80, -5.46, 1.14, -1.34, -0.47, 1.12, 3.76, 8.46, 10.86, 11.83, -13.35},
         0.015,
         0.015},
        {{"Rumble 0", {0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f}},
         0,
         {1.01, 1.41, -0.65, -0.17, -2.69, -5.51, -8.41, -12.98, -15.34, -16.31, -2.21},
         0.2,
         0.24},
        {{"Rumble 1", {0.5f, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f}},
         0,
         {0.92, 2.21, 4.64, 2.10, -3.18, -5.91, -8.55, -13.01, -15.34, -16.31, -2.21},
         0.21,
         0.23},
        {{"SharpCap 0", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f}},
         0,
         {1.01, 1.93, 1.36, 0.85, -2.98, -5.98, -8.72, -12.20, -12.10, -9.38, -2.21},
         0.14,
         0.55},
        {{"SharpCap 1", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f}},
         0,
         {1.01, 1.92, 1.35, 0.82, -3.19, -6.23, -8.48, -9.87, -8.55, -6.82, -2.21},
         0.14,
         0.36},
        {{"all six 0", {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
         0,
         {-24.86, -24.61, -26.87, -26.53, -29.73, -33.62, -37.09, -40.28, -39.42, -36.29, -28.10},
         0.14,
         0.08},
        {{"all six 1", {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
         0,
         {20.18, 21.76, 24.06, 16.57, 22.31, 24.22, 24.75, 24.88, 24.83, 24.51, 17.01},
         0.16,
         0.33},
    };
    for (const Case& c : cases)
    {
        Network network(1.0, c.tap == 0 ? OutputTap::GridDrive : OutputTap::Speaker, 176400.0f);
        apply(network, c.setting);
        for (int f = 0; f < 10; ++f)
            EXPECT_NEAR(decibels(network, frequencies[f]), c.expected[f],
                        f >= 8 ? c.highTolerance : c.tolerance)
                << c.setting.name << " tap " << c.tap << " at " << frequencies[f] << " Hz";
        EXPECT_NEAR(20.0 * std::log10(network.analogB[0] / network.analogA[0]), c.expected[10], c.tolerance)
            << c.setting.name << " tap " << c.tap << " at s = 0";
    }
}

TEST(DidurarivOvizudAvurazoroPowerAmpReactive, AgreesWithAComplexNodalSolveOfTheNetwork)
{
    // numpy's solve of the same network at each frequency, against the polynomials evaluated here.
    const Setting settings[] = {{"initial", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
                                {"low", {0.0f, 0.1f, 0.9f, 0.2f, 0.0f, 0.0f}},
                                {"high", {0.0f, 0.9f, 0.5f, 0.97f, 1.0f, 1.0f}}};
    for (const Setting& setting : settings)
    {
        for (int tap : {0, 2})
        {
            std::string arguments = std::to_string(tap) + " " + std::to_string(setting.values[1]) + " " +
                                    std::to_string(setting.values[3]) + " " +
                                    std::to_string(setting.values[4]) + " " +
                                    std::to_string(setting.values[5]);
            for (double f : frequencies)
                arguments += " " + std::to_string(f);
            const auto reference = PyravinTest::runPythonScript(
                "tests/src/didurariv/reference/power_network_reference.py", arguments);
            ASSERT_EQ(reference.size(), 1u);
            Network network(1.0, tap == 0 ? OutputTap::GridDrive : OutputTap::Speaker, 176400.0f);
            apply(network, setting);
            for (int f = 0; f < 10; ++f)
                EXPECT_NEAR(decibels(network, frequencies[f]), reference[0][static_cast<size_t>(f)], 1e-6)
                    << setting.name << " tap " << tap << " " << frequencies[f];
            EXPECT_NEAR(20.0 * std::log10(std::abs(network.analogB[0] / network.analogA[0])),
                        reference[0][10], 1e-6);
            EXPECT_GT(network.analogB[0] / network.analogA[0], 0.0) << "the sign is taken out";
        }
    }
}

TEST(DidurarivOvizudAvurazoroPowerAmpReactive, LowOrderCoefficientsNearTheMeasuredNetwork)
{
    // The measured network's coefficients at the initial settings, divided by a0 (ascending powers). The
    // fitted network has nine reactances where the measured one has ten, so it meets them to 5 % (tap 0,
    // s^0 to s^7) and 12 % (tap 2, s^0 to s^6) and not above.
    const double measured[4][8] = {
        {1, 0.0145178, 5.07908e-05, 8.45703e-08, 9.54052e-11, 6.27381e-14, 2.47277e-17, 1.81561e-21},
        {0.775655, 0.0161852, 5.42392e-05, 7.90767e-08, 8.25776e-11, 5.28733e-14, 1.17339e-17, 2.63549e-22},
        {1, 0.0194258, 6.47647e-05, 9.49068e-08, 9.9291e-11, 6.40521e-14, 1.48264e-17, 4.47901e-22},
        {0.237649, 0.00612719, 4.35537e-05, 9.76346e-08, 9.48955e-11, 6.85133e-14, 2.05986e-17, 1.62723e-21}};
    struct Case
    {
        OutputTap::Value tap;
        int highestPower;
        double tolerance;
    };
    for (const Case& c : {Case{OutputTap::GridDrive, 7, 0.05}, Case{OutputTap::Speaker, 6, 0.12}})
    {
        Network network(1.0, c.tap, 44100.0f);
        const double* a = measured[c.tap == OutputTap::GridDrive ? 0 : 2];
        const double* b = measured[c.tap == OutputTap::GridDrive ? 1 : 3];
        for (int k = 0; k <= c.highestPower; ++k)
        {
            PyravinTest::expectRelative(network.analogA[k] / network.analogA[0], a[k], c.tolerance,
                                        "tap " + std::to_string(c.tap) + " a" + std::to_string(k));
            PyravinTest::expectRelative(network.analogB[k] / network.analogA[0], b[k], c.tolerance,
                                        "tap " + std::to_string(c.tap) + " b" + std::to_string(k));
        }
    }
}

TEST(DidurarivOvizudAvurazoroPowerAmpReactive, StableOverTheControlRangeWithTheMeasuredAudioBandPoles)
{
    // Every pole in the left half-plane at every corner of the controls; at the initial settings the
    // audio-band poles lie near the measured ones (rad/s): tap 0 -97.06, -450.29, -307.27 +/- 868.94j,
    // -806.00 +/- 847.31j, -10954; tap 2 -63.90, -492.73, -174.459 +/- 897.036j, -1067.4, -2798.5.
    for (int corner = 0; corner < 64; ++corner)
    {
        for (OutputTap::Value tap : {OutputTap::GridDrive, OutputTap::Speaker})
        {
            Network network(1.0, tap, 44100.0f);
            for (int p = 0; p < 6; ++p)
                network.setParameter(p, ((corner >> p) & 1) ? 1.0f : 0.0f, true);
            int degree = 10;
            while (degree > 0 && network.analogA[degree] == 0.0)
                --degree;
            double a[11];
            for (int k = 0; k <= 10; ++k)
                a[k] = network.analogA[k];
            ComplexNumber<double> roots[10];
            ASSERT_EQ(PolynomialRootFinder::findroot(a, roots, degree), degree);
            for (int i = 0; i < degree; ++i)
                EXPECT_LT(roots[i].re, 0.0) << "corner " << corner << " tap " << tap;
        }
    }

    struct Case
    {
        OutputTap::Value tap;
        double re, im, tolerance;
    };
    const Case cases[] = {
        {OutputTap::GridDrive, -97.0611, 0.0, 8.0},      {OutputTap::GridDrive, -450.288, 0.0, 10.0},
        {OutputTap::GridDrive, -307.266, 868.943, 10.0}, {OutputTap::GridDrive, -805.999, 847.305, 30.0},
        {OutputTap::GridDrive, -10954.4, 0.0, 150.0},    {OutputTap::Speaker, -63.8969, 0.0, 9.0},
        {OutputTap::Speaker, -492.728, 0.0, 12.0},       {OutputTap::Speaker, -174.459, 897.036, 0.1},
        {OutputTap::Speaker, -1067.40, 0.0, 0.5},        {OutputTap::Speaker, -2798.46, 0.0, 80.0}};
    for (const Case& c : cases)
    {
        Network network(1.0, c.tap, 44100.0f);
        double a[11];
        for (int k = 0; k <= 10; ++k)
            a[k] = network.analogA[k];
        ComplexNumber<double> roots[10];
        const int found = PolynomialRootFinder::findroot(a, roots, 9);
        double nearest = 1e300;
        for (int i = 0; i < found; ++i)
            nearest = std::min(nearest, std::hypot(roots[i].re - c.re, std::abs(roots[i].im) - c.im));
        EXPECT_LT(nearest, c.tolerance) << "tap " << c.tap << " root " << c.re << " " << c.im;
    }
}

TEST(DidurarivOvizudAvurazoroPowerAmpReactive, ControlsAndTheirEdges)
{
    struct Case
    {
        float values[6];
        double rma, rsh, rru, csharp, gain;
    };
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
        EXPECT_NEAR(controls.rmb, 1e6 - c.rma, 1e-3 * (1e6 - c.rma));
        EXPECT_NEAR(controls.rsh, c.rsh, 1e-3);
        EXPECT_NEAR(controls.rru, c.rru, 1e-3);
        EXPECT_EQ(controls.csharp, c.csharp);
        EXPECT_NEAR(controls.numeratorGain, c.gain, 1e-7);
    }

    // Tap 2 follows the controls only through the numerator gain; R0 and the rate leave the analog
    // polynomials alone.
    Network speaker(1.0, OutputTap::Speaker, 44100.0f);
    const double initial = decibels(speaker, 1000.0);
    for (int p = 0; p < 6; ++p)
        speaker.setParameter(p, 0.1f, true);
    EXPECT_NEAR(decibels(speaker, 1000.0), initial, 0.002);
    double before[11];
    for (int k = 0; k <= 10; ++k)
        before[k] = speaker.analogA[k];
    speaker.load.R0 = 100.0;
    speaker.onParameterValueChange();
    speaker.setSampleRate(96000.0f);
    for (int k = 0; k <= 10; ++k)
        EXPECT_EQ(speaker.analogA[k], before[k]);
}

} // namespace
} // namespace Pyravin
