/*
 * Checks the single filter stages of two graphic equalisers, one with seven bands and one with
 * ten, without the pedals around them. Each stage holds analogue coefficients and the digital ones
 * derived from them by the bilinear transform, and setParameter or setSampleRate refreshes them.
 * The tests read these public arrays directly, evaluate the magnitude at chosen frequencies, and
 * compare them with externally computed references, fixed decibel figures or a mirrored filter.
 * Shared templates let both families run through the same checks.
 */
#include "models/bossge7/BossGE7Filters.h"
#include "models/marrowindgeq10/MarrowindGEQ10Filters.h"

#include "PedalTestHelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace Pyravin
{
namespace
{
using namespace PedalTest;

// Component values are in ohms and farads. The family text selects the filter class to build and
// also goes into the reference command.
struct BandCase
{
    const char* family;
    double R, C1, C2;
    bool shorted;
};

// A resonant and the shelving band of each family, and the lowest resonant band of the ten-band one.
constexpr BandCase bandCases[] = {
    {"ge7", 100000, 1500e-9, 56e-9, false},
    {"ge7", 82000, 39e-9, 2.2e-9, false},
    {"ge7", 820, 47e-9, 1.0, true},
    {"geq10", 100000, 4.7e-06, 1.0000000000000001e-07, false},
    {"geq10", 27000, 2.2000000000000002e-08, 1.5000000000000002e-09, false},
    {"geq10", 470, 2.2000000000000002e-08, 1.0, true},
};

// The position is set after construction and before the comparison, so the coefficients checked
// are those of the requested slider setting and not the defaults.
template <typename Band>
void expectBandMatches(const BandCase& c, float position, float rate, const Reference& reference,
                       const std::string& what)
{
    Band band(c.R, c.C1, c.C2, c.shorted, rate);
    band.setParameter(0, position, true);
    expectMatchesReference(band, reference, 1e-9, what);
}

TEST(GraphicEqualiserFilters, BandStagesMatchTheirCircuitAndScipyBilinear)
{
    struct Case
    {
        const BandCase* band;
        float position, rate;
    };
    std::vector<Case> cases;
    std::vector<std::string> commands;
    for (const BandCase& c : bandCases)
        for (const float rate : {44100.0f, 96000.0f})
            for (const float v : {0.0f, 0.2f, 0.5f, 0.75f, 1.0f})
            {
                // Storing the address is sound because c refers to an element of the constexpr
                // array, which outlives the test, and not to a copy made by the loop.
                cases.push_back({&c, v, rate});
                // The reference is given the clamped position because the filter clamps its slider
                // as well. With the raw 0.0 or 1.0 the two would describe different circuits.
                commands.push_back("band " + std::string(c.family) + " " + exactText(c.R) + " " +
                                   exactText(c.C1) + " " + exactText(c.C2) + " " + (c.shorted ? "1" : "0") +
                                   " " + exactText(clampSliderPosition(v)) + " " + exactText(rate));
            }
    // All 60 commands (6 bands, 2 rates, 5 positions) go out in one batch. cases and commands are
    // filled in step, so index i names the same case in each list.
    const auto references = runReferences(commands);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        // family is a character pointer, so strcmp compares the text where == would compare
        // addresses.
        if (std::strcmp(c.band->family, "ge7") == 0)
            expectBandMatches<BossGE7SingleBandFilter>(*c.band, c.position, c.rate, references[i],
                                                       commands[i]);
        else
            expectBandMatches<MarrowindGEQ10SingleBandFilter>(*c.band, c.position, c.rate, references[i],
                                                              commands[i]);
    }
}

template <typename Band>
void checkSliderLaw(const BandCase& c)
{
    Band band(c.R, c.C1, c.C2, c.shorted, 44100.0f);
    // Moves the shared band to v and returns a copy of its coefficients. Because it is a copy, two
    // calls can be compared although the second one overwrites the band. digitalA[0] is not part
    // of the list.
    const auto coefficientsAt = [&](float v)
    {
        band.setParameter(0, v, true);
        return std::vector<double>{band.analogA[0],  band.analogA[1],  band.analogA[2],  band.analogB[0],
                                   band.analogB[1],  band.analogB[2],  band.digitalA[1], band.digitalA[2],
                                   band.digitalB[0], band.digitalB[1], band.digitalB[2]};
    };
    // Travel is limited to 0.01 and 0.99, so the end positions must give exactly the coefficients
    // of these limits.
    EXPECT_EQ(coefficientsAt(0.0f), coefficientsAt(0.01f));
    EXPECT_EQ(coefficientsAt(1.0f), coefficientsAt(0.99f));
    // NaN fails every ordered comparison and could slip through a plain clamp into the
    // coefficients. The rule kept here is that it lands on the upper limit.
    EXPECT_EQ(coefficientsAt(std::numeric_limits<float>::quiet_NaN()), coefficientsAt(0.99f));

    // At the centre numerator and denominator agree term by term, so H is exactly 1 at any
    // frequency, and not just close to 0 dB.
    band.setParameter(0, 0.5f, true);
    for (int k = 0; k <= 2; ++k)
    {
        EXPECT_EQ(band.analogA[k], band.analogB[k]);
        EXPECT_EQ(band.digitalA[k], band.digitalB[k]);
    }

    // Boost and cut mirror in dB: |H(v)| |H(1 - v)| = 1 (up to 1 - v rounded to single precision).
    Band mirror(c.R, c.C1, c.C2, c.shorted, 44100.0f);
    // The mirror also holds at the end of travel: v = 0.0 is limited to 0.01 and its partner 1.0
    // to 0.99, which again add up to 1.
    for (const float v : {0.0f, 0.3f, 0.9f})
    {
        band.setParameter(0, v, true);
        mirror.setParameter(0, 1.0f - v, true);
        for (const double hz : {50.0, 500.0, 5000.0, 15000.0})
            EXPECT_NEAR(decibels(digitalMagnitude(band.digitalB, band.digitalA, 2, hz, 44100.0)),
                        -decibels(digitalMagnitude(mirror.digitalB, mirror.digitalA, 2, hz, 44100.0)), 1e-5);
    }
}

TEST(GraphicEqualiserFilters, SliderIsClampedFlatAtCentreAndMirrorsBoostAndCut)
{
    for (const BandCase& c : bandCases)
    {
        SCOPED_TRACE(std::string(c.family) + " R " + std::to_string(c.R));
        if (std::strcmp(c.family, "ge7") == 0)
            checkSliderLaw<BossGE7SingleBandFilter>(c);
        else
            checkSliderLaw<MarrowindGEQ10SingleBandFilter>(c);
    }
}

/** The largest digital gain (dB) and where it is, on a 1 Hz grid. */
template <typename Filter>
std::pair<double, double> digitalPeak(const Filter& f, double from, double to, double rate)
{
    // The start value lies far below any real gain, so the first grid point replaces it. The
    // strict comparison keeps the lowest frequency when several share the maximum. The pair is
    // gain first, then frequency.
    std::pair<double, double> best{-1e9, 0.0};
    for (double hz = from; hz <= to; hz += 1.0)
    {
        const double db = decibels(digitalMagnitude(f.digitalB, f.digitalA, Filter::order, hz, rate));
        if (db > best.first)
            best = {db, hz};
    }
    return best;
}

TEST(GraphicEqualiserFilters, PeaksAndShelvesAtFullTravel)
{
    // Band 1 of the seven-band family: +/-17.86 dB at its resonance near 96 Hz.
    BossGE7SingleBandFilter band1(100000, 1500e-9, 56e-9, false, 44100.0f);
    band1.setParameter(0, 1.0f, true);
    const auto peak = digitalPeak(band1, 80.0, 120.0, 44100.0);
    EXPECT_NEAR(peak.first, 17.86, 0.01);
    EXPECT_NEAR(peak.second, 96.0, 1.0);
    band1.setParameter(0, 0.0f, true);
    // The cut is read at the frequency where the boost peaked, since both settings share one
    // resonance and differ in sign.
    EXPECT_NEAR(decibels(digitalMagnitude(band1.digitalB, band1.digitalA, 2, peak.second, 44100.0)), -17.86,
                0.01);

    // Band 6: the unwarped bilinear transform puts the 3303 Hz resonance near 3243 Hz.
    BossGE7SingleBandFilter band6(82000, 39e-9, 2.2e-9, false, 44100.0f);
    band6.setParameter(0, 1.0f, true);
    // The bilinear transform moves f to (rate / pi) * atan(pi * f / rate). For 3303 Hz at 44.1 kHz
    // this gives about 3244 Hz, inside the 10 Hz tolerance.
    const auto peak6 = digitalPeak(band6, 3000.0, 3500.0, 44100.0);
    EXPECT_NEAR(peak6.second, 3243.0, 10.0);
    EXPECT_NEAR(peak6.first, 17.8, 0.1);

    // Band 7 is a shelf rising to Nyquist.
    BossGE7SingleBandFilter band7(820, 47e-9, 1.0, true, 44100.0f);
    band7.setParameter(0, 1.0f, true);
    EXPECT_NEAR(decibels(digitalMagnitude(band7.digitalB, band7.digitalA, 2, 6400.0, 44100.0)), 11.9, 0.05);
    // 22050 Hz is Nyquist, to which the bilinear transform maps infinite analogue frequency, so
    // this reads the final height of the shelf.
    EXPECT_NEAR(decibels(digitalMagnitude(band7.digitalB, band7.digitalA, 2, 22050.0, 44100.0)), 12.86, 0.01);
    double previous = -1.0;
    // Steps of 10 percent cover the range evenly on a logarithmic scale. previous starts below 0
    // dB so that the nearly flat low end passes the first comparison, and from there each step
    // must rise.
    for (double hz = 20.0; hz < 22050.0; hz *= 1.1)
    {
        const double db = decibels(digitalMagnitude(band7.digitalB, band7.digitalA, 2, hz, 44100.0));
        EXPECT_GT(db, previous);
        previous = db;
    }

    // The ten-band family boosts its resonant bands by about 10.3 to 10.5 dB.
    MarrowindGEQ10SingleBandFilter band6of10(51000, 1.5000000000000002e-07, 6.8000000000000005e-09, false,
                                             44100.0f);
    band6of10.setParameter(0, 1.0f, true);
    const double boost = digitalPeak(band6of10, 800.0, 1300.0, 44100.0).first;
    EXPECT_GT(boost, 10.3);
    EXPECT_LT(boost, 10.5);
}

TEST(GraphicEqualiserFilters, FixedNetworksMatchScipyAndShapeTheirPairs)
{
    const BossGE7InputFilter ge7In(44100.0f);
    const BossGE7OutputFilter ge7Out(44100.0f);
    const MarrowindGEQ10InputFilter geq10In(44100.0f);
    const MarrowindGEQ10OutputFilter geq10Out(44100.0f);
    // The commands carry the filters' own analogue coefficients, so this part verifies the
    // discretisation and not the component values. The second argument is the order: 2 for the
    // seven-band input network, 1 for the others.
    const auto references = runReferences({bilinearCase(44100.0f, 2, ge7In.analogB, ge7In.analogA),
                                           bilinearCase(44100.0f, 1, ge7Out.analogB, ge7Out.analogA),
                                           bilinearCase(44100.0f, 1, geq10In.analogB, geq10In.analogA),
                                           bilinearCase(44100.0f, 1, geq10Out.analogB, geq10Out.analogA)});
    expectMatchesReference(ge7In, references[0], 1e-12, "GE-7 input");
    expectMatchesReference(ge7Out, references[1], 1e-12, "GE-7 output");
    expectMatchesReference(geq10In, references[2], 1e-12, "GEQ10 input");
    expectMatchesReference(geq10Out, references[3], 1e-12, "GEQ10 output");

    // The GE-7 pair: -3 dB near 7 Hz, flat at about -0.18 dB from 100 Hz up, at any rate.
    for (const float rate : {44100.0f, 96000.0f})
    {
        BossGE7InputFilter in(44100.0f);
        BossGE7OutputFilter out(44100.0f);
        in.setSampleRate(rate);
        out.setSampleRate(rate);
        // The two networks run in series, so their linear magnitudes are multiplied before the
        // conversion to decibels.
        const auto pairDb = [&](double hz)
        {
            return decibels(digitalMagnitude(in.digitalB, in.digitalA, 2, hz, rate) *
                            digitalMagnitude(out.digitalB, out.digitalA, 1, hz, rate));
        };
        for (const double hz : {1000.0, 10000.0, 20000.0})
            EXPECT_NEAR(pairDb(hz), -0.18, 0.01) << rate << " Hz, at " << hz;
        // The tolerance is wider because the low corner still reaches this far: a first-order
        // corner at 7 Hz takes about 0.02 dB at 100 Hz.
        EXPECT_NEAR(pairDb(100.0), -0.18, 0.03) << rate;
        EXPECT_NEAR(pairDb(7.0), -3.0, 0.3);
    }

    // The ten-band pair at 44.1 kHz: poles and zeros do not cancel once discretised.
    struct Point
    {
        double hz, db, tolerance;
    };
    // Each point carries its own tolerance, and the one at 6300 Hz is the widest.
    for (const Point& p : {Point{1000.0, 0.07, 0.01}, Point{6300.0, 0.5, 0.05}, Point{15000.0, -1.14, 0.01},
                           Point{20000.0, -8.69, 0.01}})
        EXPECT_NEAR(decibels(digitalMagnitude(geq10In.digitalB, geq10In.digitalA, 1, p.hz, 44100.0) *
                             digitalMagnitude(geq10Out.digitalB, geq10Out.digitalA, 1, p.hz, 44100.0)),
                    p.db, p.tolerance)
            << p.hz;
}

// Reads the digital response at 0 Hz, where the stage must stay at unity for each tested position,
// and the analogue response at 1 kHz, where the level setting shows. The expected gains mirror
// around 0.5, as with -4.91 dB at 0.25 and 4.91 dB at 0.75.
TEST(GraphicEqualiserFilters, LevelStageIsUnityAtDcAndAFlatGainAbove)
{
    struct Case
    {
        float position;
        double db;
    };
    for (const Case& c :
         {Case{0.0f, -14.13}, Case{0.25f, -4.91}, Case{0.5f, 0.0}, Case{0.75f, 4.91}, Case{1.0f, 14.13}})
    {
        BossGE7LevelFilter level(44100.0f);
        level.setParameter(0, c.position, true);
        EXPECT_NEAR(decibels(digitalMagnitude(level.digitalB, level.digitalA, 1, 0.0, 44100.0)), 0.0, 1e-9);
        EXPECT_NEAR(decibels(analogMagnitude(level.analogB, level.analogA, 1, 1000.0)), c.db, 0.01)
            << c.position;
    }
    const BossGE7LevelFilter level(44100.0f);
    // The two values differ by 0.0005 in 970, so at high frequencies a newly built stage falls
    // about half a part per million short of unity gain.
    EXPECT_EQ(level.analogA[1], 970.0015);
    EXPECT_EQ(level.analogB[1], 970.001);
}

TEST(GraphicEqualiserFilters, RateChangeRediscretisesAndKeepsTheState)
{
    BossGE7SingleBandFilter band(100000, 330e-9, 15e-9, false, 44100.0f);
    band.setParameter(0, 0.8f, true);
    // A hundred samples fill the delay state, so that the comparison at the end does not merely
    // find zeros equal to zeros.
    for (int n = 0; n < 100; ++n)
        band.process(std::sin(0.05 * n));
    // Held as a copy, so the rate changes below cannot alter the values compared against.
    const std::vector<double> state = band.structure.getState();
    const double b0 = band.digitalB[0];

    // Setting the rate the filter already has must leave b0 exactly as it was.
    band.setSampleRate(44100.0f);
    EXPECT_EQ(band.digitalB[0], b0);
    band.setSampleRate(48000.0f);
    EXPECT_NE(band.digitalB[0], b0);
    // A rate change replaces the coefficients and leaves the delay state alone, so a running
    // signal carries on from where it was instead of restarting from silence.
    EXPECT_EQ(band.structure.getState(), state);
}

} // namespace
} // namespace Pyravin
