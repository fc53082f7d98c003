/*
 * Checks the tone stack filter at three levels: its analog coefficients and response against
 * externally computed references, its handling of positions outside 0 to 1, and which coefficients
 * depend on source resistance and sample rate. A setting is applied as four pot positions, after
 * which the tests read the filter's coefficient arrays directly. Both analog polynomials have
 * seven coefficients, indices 0 to 6.
 */
#include "models/generation4/jcm800/MarshallJCM800HotModV2Tonestack.h"

#include "JCM800TestHelpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace Pyravin
{
namespace
{
using namespace JCM800Test;
using Tonestack = MarshallJCM800HotModV2Tonestack;

// Brace initialisers in the tables rely on this member order.
struct Setting
{
    float bass, middle, treble, volume;
};

// Sets all four positions, so nothing of an earlier setting remains when one filter is reused.
void apply(Tonestack& filter, const Setting& s)
{
    filter.setParameter(Tonestack::bass, s.bass, true);
    filter.setParameter(Tonestack::middle, s.middle, true);
    filter.setParameter(Tonestack::treble, s.treble, true);
    filter.setParameter(Tonestack::volume, s.volume, true);
}

// Serves both as the argument text of the reference commands and as the label of a failed check,
// with six decimals per value.
std::string describe(const Setting& s)
{
    return std::to_string(s.bass) + " " + std::to_string(s.middle) + " " + std::to_string(s.treble) + " " +
           std::to_string(s.volume);
}

TEST(MarshallJCM800HotModV2Tonestack, ClosedFormsMatchNodalAnalysisOfTheNetwork)
{
    const Setting settings[] = {
        {0.5f, 0.5f, 0.5f, 1.0f}, // the constructor's setting
        {0.0f, 0.0f, 0.0f, 0.0f},   {1.0f, 1.0f, 1.0f, 1.0f}, {0.2f, 0.8f, 0.35f, 0.6f},
        {0.9f, 0.1f, 0.75f, 0.25f}, {0.5f, 0.5f, 0.5f, 0.5f},
    };
    struct Case
    {
        Setting setting;
        double source;
        float rate;
    };
    std::vector<Case> cases;
    // Two sources times six settings give 12 cases at 44.1 kHz; one more at 192 kHz follows.
    for (const double source : {500.0, 38000.0})
        for (const Setting& s : settings)
            cases.push_back({s, source, 44100.0f});
    cases.push_back({settings[3], 500.0, 192000.0f});

    std::vector<std::string> commands;
    for (const Case& c : cases)
        commands.push_back("tonestack " + describe(c.setting) + " " + std::to_string(c.source) + " " +
                           std::to_string(c.rate));
    // All commands go out in a single call, and reference i is matched to case i by position.
    const auto references = runReferences(commands);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        Tonestack filter(cases[i].source, cases[i].rate);
        apply(filter, cases[i].setting);
        expectMatchesReference(filter, references[i], 1e-9, commands[i]);
    }
}

TEST(MarshallJCM800HotModV2Tonestack, ConstructedSettingBlocksDcAndClampsPositions)
{
    Tonestack filter(500.0, 48000.0f);
    EXPECT_EQ(filter.parameters[Tonestack::volume], 1.0f);
    EXPECT_EQ(filter.parameters[Tonestack::bass], 0.5f);
    // Returns numerator and denominator as one list of 14 values. It also requires the constant
    // numerator term to be exactly 0, which makes the gain at DC zero for every setting tried.
    const auto coefficientsOf = [&](const Setting& s)
    {
        apply(filter, s);
        std::vector<double> c(filter.analogB, filter.analogB + 7);
        c.insert(c.end(), filter.analogA, filter.analogA + 7);
        EXPECT_EQ(filter.analogB[0], 0.0) << describe(s);
        return c;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Pair
    {
        Setting outside, equivalent;
    };
    const Pair pairs[] = {
        {{0.5f, -1.0f, 2.0f, 0.5f}, {0.5f, 0.0f, 1.0f, 0.5f}},  // middle and treble clamp at the ends
        {{-0.5f, 0.5f, 0.5f, -3.0f}, {0.0f, 0.5f, 0.5f, 0.0f}}, // bass and volume below 0 act as 0
        {{nan, nan, nan, nan}, {1.0f, 1.0f, 1.0f, 1.0f}},       // NaN ends at the upper limit
    };
    // Both calls work on the same filter; their order does not matter, because each overwrites all
    // four positions.
    for (const Pair& p : pairs)
        EXPECT_EQ(coefficientsOf(p.outside), coefficientsOf(p.equivalent)) << describe(p.outside);

    // Volume 0 keeps the 5 kohm leg: attenuated, not silent.
    apply(filter, {0.5f, 0.5f, 0.5f, 0.0f});
    EXPECT_GT(analogMagnitude(filter.analogB, filter.analogA, 6, 1000.0), 1e-4);
}

TEST(MarshallJCM800HotModV2Tonestack, SourceEntersOnlyTheDenominatorAndRateOnlyTheDigitalPair)
{
    // Only the source differs, so the numerators must be equal to the last bit.
    Tonestack low(500.0, 44100.0f), high(10000.0, 44100.0f);
    for (int k = 0; k <= 6; ++k)
        EXPECT_EQ(low.analogB[k], high.analogB[k]) << k;
    EXPECT_NE(low.analogA[1], high.analogA[1]);

    const std::vector<double> analog(low.analogA, low.analogA + 7);
    // Kept before the rate change, which must leave the analog values alone and move the digital
    // ones.
    const double digitalA1 = low.digitalA[1];
    low.setSampleRate(96000.0f);
    EXPECT_EQ(std::vector<double>(low.analogA, low.analogA + 7), analog);
    EXPECT_NE(low.digitalA[1], digitalA1);
}

} // namespace
} // namespace Pyravin
