/*
 * Checks a ninth-order power amp network with a speaker load, seen from two output taps, against
 * tabled coefficients, closed forms, tabled magnitudes and an independent Python solve. Controls
 * go in through setParameter and the load through a public field, and the results are read from
 * the analog polynomials or from controls(). The shared settings table pairs control positions
 * with different loads so that several tests cover the same ground. Further tests look for poles
 * outside the left half-plane and for controls that must leave a tap unchanged.
 */
#include "models/generation4/vudave/VudaveDuzederPowerAmpReactive.h"
#include "FilterResponse.h"
#include "PythonScript.h"
#include "pyravin_dsp/polynomials/PolynomialRootFinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <string>

namespace Pyravin
{
namespace
{
using Network = VudaveDuzederPowerAmpReactive;
using PyravinTest::expectRelative;
constexpr double processorSource = 62670.594792579024;

TEST(VudaveDuzederPowerAmpReactive, MeetsTheReferenceCoefficientsAtTheDefaultSettings)
{
    // Both taps with all five controls at 0.5, the default load and the processor's source resistance
    // (ascending powers of s).
    const double tap0[2][10] = {
        {1.1076240953023005e39, 2.2376830290424337e37, 1.1102241786935227e35, 2.0251592908775057e32,
         2.1960978688160686e29, 1.5709972361520282e26, 4.666853642443554e22, 2.7178268831960197e18,
         2883451642156.558, 100409.65198106796},
        {4.4085581795911536e39, 1.0629727673918744e38, 4.934749318502757e35, 7.219810258888818e32,
         7.991628627799982e29, 5.510028045773175e26, 1.176245242432795e23, 2.0961345943324838e18,
         298970938783.6724, 5384.474074866892}};
    const double tap2[2][10] = {
        {5.010542387519971e31, 1.213942358740423e30, 5.765203212296591e27, 8.948272468298896e24,
         1.0171707674792867e22, 7.470925016997892e18, 2172817505789222.0, 202445399676.41476,
         3165499.658229828, 0.040383554257684355},
        {1.208643267635564e31, 3.708150279575542e29, 3.226500065092459e27, 9.833281953768457e24,
         1.0243498824691362e22, 8.334529045437279e18, 3027623408360785.5, 425780451759.07935,
         19850673.46502365, 0.2533820351824804}};
    struct Case
    {
        OutputTap::Value tap;
        // Points to two rows of ten coefficients: row 0 is the denominator a, row 1 the numerator
        // b.
        const double (*expected)[10];
    };
    for (const Case& c : {Case{OutputTap::GridDrive, tap0}, Case{OutputTap::Speaker, tap2}})
    {
        // No parameter is set, so this also pins the defaults that the constructor chooses.
        const Network network(processorSource, c.tap, 176400.0f);
        for (int k = 0; k <= 9; ++k)
        {
            const std::string what = "tap " + std::to_string(c.tap) + " s^" + std::to_string(k);
            // The coefficients span more than thirty orders of magnitude, from about 1e39 down to
            // 1e5 for tap 0, so an absolute tolerance would be meaningless here.
            expectRelative(network.analogA[k], c.expected[0][k], 1e-12, "a " + what);
            expectRelative(network.analogB[k], c.expected[1][k], 1e-12, "b " + what);
        }
    }
}

struct Setting
{
    const char* name;
    float values[5]; // master select, master 1, master 2, presence, deep
    SpeakerReactiveLoad load;
};

// Brings a network to one row of the settings table: first the five controls, then the load.
void apply(Network& network, const Setting& setting)
{
    for (int p = 0; p < 5; ++p)
        network.setParameter(p, setting.values[p], true);
    network.load = setting.load;
    // Assigning the load field recomputes nothing by itself. This call must come after it, or the
    // coefficients would still describe the previous load.
    network.onParameterValueChange();
}

constexpr SpeakerReactiveLoad defaultLoad = SpeakerReactiveLoad::defaultLoad();
constexpr SpeakerReactiveLoad heavyLoad{16, 3.1, 25.0, 14.2, 1.2, 9000, 0.02, 1.1e-4, 2.2e-3, 0.0061, 0.0009};
constexpr SpeakerReactiveLoad lightLoad{50,    0.35,   120.0,  4.4,    9.5,  30000,
                                        0.005, 9.0e-4, 1.5e-4, 0.0012, 0.012};

// The select value decides which master counts: below 0.5 it is master 1, from 0.5 upward master
// 2. The second row therefore works with master 1 at 0.1 and ignores the 0.9, while the third
// works with master 2 at 0.95.
const Setting settings[] = {
    {"defaults", {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, defaultLoad},
    {"master 1 low, presence 0, deep 1", {0.0f, 0.1f, 0.9f, 0.0f, 1.0f}, heavyLoad},
    {"master 2 high, presence 1, deep 0", {1.0f, 0.2f, 0.95f, 1.0f, 0.0f}, lightLoad},
    {"presence 0.3, deep 0.8", {0.7f, 0.6f, 0.35f, 0.3f, 0.8f}, heavyLoad},
};

TEST(VudaveDuzederPowerAmpReactive, ClosedFormsHoldForEveryLoadPresenceAndDeep)
{
    // The lowest and highest coefficients of the network as closed forms in the load, Rpres and Rm.
    for (const Setting& setting : settings)
    {
        // Both taps get the same setting, because the last check compares a coefficient of one
        // with a coefficient of the other.
        Network speaker(processorSource, OutputTap::Speaker, 44100.0f);
        Network drive(processorSource, OutputTap::GridDrive, 44100.0f);
        apply(speaker, setting);
        apply(drive, setting);
        const Network::Controls c = speaker.controls();
        const SpeakerReactiveLoad& z = setting.load;
        // Factors shared by the closed forms: r234 appears in the lowest coefficients, top and
        // series in the highest, where all the reactive elements of the load contribute.
        const double r234 = z.R2 * z.R3 * z.R4;
        const double top = z.R3 * z.C1 * z.L1 * z.L2 * z.L3;
        const double series = z.R1 + z.R2 + z.R4;
        const std::string name = setting.name;
        // The lowest coefficients describe the network at DC. For the speaker tap they contain
        // just load resistances, so presence and deep cannot shift its DC gain.
        expectRelative(speaker.analogA[0], 6.296553061862397e26 * z.R1 * r234 + 2.3140173699614026e28 * r234,
                       1e-12, name + ": tap 2 a0");
        expectRelative(speaker.analogB[0], 6.074297976133094e27 * z.R1 * r234, 1e-12, name + ": tap 2 b0");
        // At the other end the presence resistance enters linearly, in the numerator and in the
        // denominator.
        expectRelative(speaker.analogB[9], (116516849.597085 + 32530.67939323833 * c.rpres) * series * top,
                       1e-12, name + ": tap 2 b9");
        expectRelative(speaker.analogA[9],
                       ((12079535.25909168 + 3372.105309054866 * c.rpres) * series + 443873712.75080025 +
                        123924.17776896844 * c.rpres) *
                           top,
                       1e-12, name + ": tap 2 a9");
        // The drive tap's numerator is proportional to rm, the resistance set by the selected
        // master.
        expectRelative(drive.analogB[0],
                       drive.controls().rm *
                           (4.155046458536111e29 * z.R1 * r234 + 1.5270023373542625e31 * r234),
                       1e-12, name + ": tap 0 b0");
        // The two taps are tied together here: the drive tap's highest numerator coefficient is rm
        // times the speaker tap's highest denominator coefficient.
        expectRelative(drive.analogB[9], drive.controls().rm * speaker.analogA[9], 1e-12,
                       name + ": tap 0 b9");
    }
}

TEST(VudaveDuzederPowerAmpReactive, MagnitudesAtTheDefaultSettings)
{
    // dB of both analog responses; the tabled values are rounded to 0.1 dB and disagree with the
    // reference coefficients by up to 0.05 dB (tap 2 at 200 Hz).
    constexpr double frequencies[11] = {5, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
    struct Case
    {
        OutputTap::Value tap;
        double decibels[11];
    };
    const Case cases[] = {
        {OutputTap::GridDrive, {12.5, 13.9, 13.9, 11.9, 12.0, 10.9, 9.3, 7.2, 2.8, -0.1, -1.6}},
        {OutputTap::Speaker, {-12.1, -9.8, -4.4, 2.5, 0.1, 0.9, 2.6, 5.4, 10.7, 13.8, 15.3}},
    };
    for (const Case& c : cases)
    {
        const Network network(processorSource, c.tap, 176400.0f);
        // The margin of 0.06 dB leaves just a little room above the largest known disagreement of
        // 0.05 dB.
        for (int f = 0; f < 11; ++f)
            EXPECT_NEAR(20.0 * std::log10(PyravinTest::analogMagnitude(network.analogB, network.analogA, 9,
                                                                       frequencies[f])),
                        c.decibels[f], 0.06)
                << "tap " << c.tap << " at " << frequencies[f] << " Hz";
    }
}

TEST(VudaveDuzederPowerAmpReactive, StableOverTheControlGridAndLoads)
{
    constexpr float grid[3] = {0.0f, 0.5f, 1.0f};
    for (const SpeakerReactiveLoad& load : {defaultLoad, heavyLoad, lightLoad})
    {
        for (OutputTap::Value tap : {OutputTap::GridDrive, OutputTap::Speaker})
        {
            Network network(processorSource, tap, 44100.0f);
            network.load = load;
            // Four controls with three positions each give 3^4 = 81 combinations.
            for (int index = 0; index < 81; ++index)
            {
                // master select at 0 (master 1) and 1 (master 2) alternately, the other four on the grid
                float values[5] = {static_cast<float>(index & 1)};
                // The base-3 digits of index choose the positions, lowest digit first. Index 5 has
                // the digits 2, 1, 0, 0, which gives master 1 = 1, master 2 = 0.5, presence = 0
                // and deep = 0, with select = 1 because 5 is odd.
                for (int p = 1, rest = index; p < 5; ++p, rest /= 3)
                    values[p] = grid[rest % 3];
                for (int p = 0; p < 5; ++p)
                    network.setParameter(p, values[p], true);
                // The root finder works on a copy, so the network's own polynomial stays as it is.
                double a[10];
                for (int k = 0; k <= 9; ++k)
                    a[k] = network.analogA[k];
                ComplexNumber<double> roots[9];
                // All nine roots must be found before their signs mean anything; with fewer, the
                // loop below would read entries that were not filled.
                ASSERT_EQ(PolynomialRootFinder::findroot(a, roots, 9), 9);
                // A negative real part puts the pole in the left half-plane, where its response
                // decays. One root at or above zero is enough to fail the setting.
                for (const auto& root : roots)
                    EXPECT_LT(root.re, 0.0) << "tap " << tap << " setting " << index;
            }
        }
    }
}

TEST(VudaveDuzederPowerAmpReactive, AgreesWithAComplexNodalSolveOfTheNetwork)
{
    // numpy's solve of the network with every branch as its own element, against the polynomials.
    constexpr double frequencies[8] = {5, 50, 94, 300, 1000, 4000, 12000, 20000};
    for (const Setting& setting : settings)
    {
        for (OutputTap::Value tap : {OutputTap::GridDrive, OutputTap::Speaker})
        {
            // The script takes its arguments by position: the tap, the five controls, the load
            // values followed by the source resistance, and finally the frequencies. The order
            // here must match the order in which it reads them.
            std::string arguments = std::to_string(static_cast<int>(tap));
            for (float v : setting.values)
                arguments += " " + std::to_string(v);
            const SpeakerReactiveLoad& z = setting.load;
            for (double v :
                 {z.R0, z.R1, z.R2, z.R3, z.R4, z.RP, z.RX, z.C1, z.L1, z.L2, z.L3, processorSource})
            {
                char text[32];
                // Seventeen significant digits carry a double over exactly. std::to_string stops
                // at six decimals and would turn the source resistance into 62670.594793, too
                // coarse for the 1e-9 dB comparison.
                std::snprintf(text, sizeof text, " %.17g", v);
                arguments += text;
            }
            for (double f : frequencies)
                arguments += " " + std::to_string(f);
            const auto reference = PyravinTest::runPythonScript(
                "tests/src/vudave/reference/power_network_reference.py", arguments);
            // The first array holds the magnitudes in dB, the second the phases in degrees, one
            // value per frequency.
            ASSERT_EQ(reference.size(), 2u);
            Network network(processorSource, tap, 176400.0f);
            apply(network, setting);
            for (int f = 0; f < 8; ++f)
            {
                // The analog polynomials are evaluated at the true frequency, s = j 2 pi f,
                // without the bilinear transform's warping.
                const std::complex<double> s(0.0, 2.0 * M_PI * frequencies[f]);
                const auto h = PyravinTest::polynomial(network.analogB, 9, s) /
                               PyravinTest::polynomial(network.analogA, 9, s);
                EXPECT_NEAR(20.0 * std::log10(std::abs(h)), reference[0][static_cast<size_t>(f)], 1e-9)
                    << setting.name << " tap " << tap << " at " << frequencies[f] << " Hz";
                EXPECT_NEAR(std::arg(h) * 180.0 / M_PI, reference[1][static_cast<size_t>(f)], 1e-7)
                    << setting.name << " tap " << tap << " at " << frequencies[f] << " Hz";
            }
        }
    }
}

TEST(VudaveDuzederPowerAmpReactive, ControlsAndWhatEachTapIgnores)
{
    struct Case
    {
        float values[5];
        double rpres, rdeep, rm;
    };
    // The rm limits equal 1e6 * t / (1 + t) at t = 0.005 and t = 0.995, which gives 4975.12 and
    // 498746.87 ohm. In the second row select is 0, so master 1 at 1.0 gives the upper limit; in
    // the third, select is 1 and master 2 at 0.0 gives the lower one.
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, 3700.000524520874, 2470.000524520874, 133333.33763811321},
        {{0.0f, 1.0f, 0.0f, 0.0f, 0.0f}, 23500.0, 22160.0, 995000.0 / 1.995},
        {{1.0f, 1.0f, 0.0f, 1.0f, 1.0f}, 1500.0, 380.0, 4975.124378109453},
        // out of range: presence held to its travel (also for NaN), deep clamped after its taper
        {{0.49f, 0.0f, 1.0f, 2.0f, -1.0f}, 1500.0, 22160.0, 4975.124378109453},
        {{0.5f, 0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(),
          std::numeric_limits<float>::quiet_NaN()},
         1500.0,
         380.0,
         995000.0 / 1.995},
    };
    Network network(processorSource, OutputTap::GridDrive, 44100.0f);
    for (const Case& c : cases)
    {
        // All five controls are written for every case, so the NaN and out-of-range values do not
        // carry over into another row.
        for (int p = 0; p < 5; ++p)
            network.setParameter(p, c.values[p], true);
        const Network::Controls controls = network.controls();
        EXPECT_NEAR(controls.rpres, c.rpres, 1e-3);
        EXPECT_NEAR(controls.rdeep, c.rdeep, 1e-3);
        // rm ranges from about 5 kohm to 500 kohm, so its tolerance scales with the expected
        // value.
        EXPECT_NEAR(controls.rm, c.rm, 1e-6 * c.rm);
    }

    // Tap 2 follows neither the masters nor the source resistance; tap 0 with master select below 0.5
    // ignores master 2. R0, RP and RX are not part of the network.
    Network speaker(processorSource, OutputTap::Speaker, 44100.0f);
    Network other(1000.0, OutputTap::Speaker, 44100.0f);
    // Select and both masters are moved to 0, 0.1 and 0.2. Presence and deep stay at their
    // defaults, because the speaker tap does follow them.
    for (int p = 0; p < 3; ++p)
        other.setParameter(p, 0.1f * static_cast<float>(p), true);
    other.load.R0 = 4.0;
    other.load.RP = 1000.0;
    other.load.RX = 0.5;
    other.onParameterValueChange();
    Network drive(processorSource, OutputTap::GridDrive, 44100.0f);
    Network drive2(processorSource, OutputTap::GridDrive, 44100.0f);
    // Both networks select master 1 and leave it at its default, so they differ only in master 2.
    drive.setParameter(0, 0.2f, true);
    drive2.setParameter(0, 0.2f, true);
    drive2.setParameter(2, 0.9f, true);
    for (int k = 0; k <= 9; ++k)
    {
        // Exact equality shows that the ignored inputs do not enter the arithmetic at all; a
        // tolerance would let a weak influence pass.
        EXPECT_EQ(other.analogA[k], speaker.analogA[k]);
        EXPECT_EQ(other.analogB[k], speaker.analogB[k]);
        EXPECT_EQ(drive2.analogA[k], drive.analogA[k]);
        EXPECT_EQ(drive2.analogB[k], drive.analogB[k]);
    }

    // The master sets the level of tap 0: a higher master gives more drive at every frequency.
    Network louder(processorSource, OutputTap::GridDrive, 44100.0f);
    // Select is left at its default of 0.5, which already picks master 2, so this value takes
    // effect. The comparison network, drive, runs on master 1 at 0.5.
    louder.setParameter(2, 0.8f, true);
    for (double hz : {20.0, 1000.0, 10000.0})
        EXPECT_GT(PyravinTest::analogMagnitude(louder.analogB, louder.analogA, 9, hz),
                  1.5 * PyravinTest::analogMagnitude(drive.analogB, drive.analogA, 9, hz));

    // Any other tap leaves the coefficients at zero.
    const Network unused(processorSource, static_cast<OutputTap::Value>(1), 44100.0f);
    for (int k = 0; k <= 9; ++k)
    {
        EXPECT_EQ(unused.analogA[k], 0.0);
        EXPECT_EQ(unused.analogB[k], 0.0);
    }
}

} // namespace
} // namespace Pyravin
