/*
 * Tests a pedal model made of a seventh-order analogue circuit, a factorizer that runs this
 * circuit as a cascade of digital sections, and a chain of voicing filters behind it. Knob values
 * go in through setParameterValue, after which the analogue coefficients can be read at once,
 * while the cascade takes a new setting up when samples are next processed and crossfades to it.
 * Tests that inspect the cascade therefore process at least one sample first. The expected values
 * are fixed figures, reference responses computed in a batch, or the output of a second pedal
 * whose stages are run one by one.
 */
#include "models/liverkick/AirisEffectsLiverkick.h"
#include "models/liverkick/AirisEffectsLiverkickData.h"

#include "PedalTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Pyravin
{
namespace
{
using namespace PedalTest;
using Circuit = AirisEffectsLiverkickCompleteCircuitFilter;

// Pot positions from 0 to 1. The brace lists below fill the fields by position, so reordering them
// would silently change the tested settings.
struct Knobs
{
    float bass, treble, volume;
};

// Leaves the status parameter alone, so a pedal keeps its bypass state across a change of setting.
void set(AirisEffectsLiverkick& pedal, const Knobs& k)
{
    pedal.setParameterValue(AirisEffectsLiverkick::bassParameter, k.bass);
    pedal.setParameterValue(AirisEffectsLiverkick::trebleParameter, k.treble);
    pedal.setParameterValue(AirisEffectsLiverkick::volumeParameter, k.volume);
}

TEST(AirisEffectsLiverkick, CircuitCoefficientsAndGains)
{
    AirisEffectsLiverkick pedal("Liverkick", 44100.0f);
    const Circuit& circuit = pedal.getCircuitFilter();
    expectRelative(circuit.analogA[0], 524600102.46000504, 1e-14, "a0");
    expectRelative(circuit.analogB[1], 8845540.36252723, 1e-14, "b1");
    // Compared exactly, because a relative tolerance around zero leaves no room at all. The two
    // outermost numerator terms have to be true zeros, not small residues.
    EXPECT_EQ(circuit.analogB[0], 0.0);
    EXPECT_EQ(circuit.analogB[7], 0.0);

    struct Case
    {
        Knobs knobs;
        double hz, db;
    };
    // At 100 Hz with full volume the bass pot sweeps from 3.23 through 18.01 to 27.70 dB, a span
    // of 24.47 dB. At 1 kHz, volume from 0.5 to 1.0 adds 20.28 - 2.89 = 17.39 dB.
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f}, 1000.0, 2.89}, {{0.5f, 0.5f, 1.0f}, 1000.0, 20.28},
        {{0.5f, 0.5f, 1.0f}, 100.0, 18.01}, {{0.5f, 0.5f, 1.0f}, 5000.0, 21.44},
        {{0.0f, 0.5f, 1.0f}, 100.0, 3.23},  {{1.0f, 0.5f, 1.0f}, 100.0, 27.70},
        {{0.5f, 0.0f, 1.0f}, 5000.0, 3.00}, {{0.5f, 1.0f, 1.0f}, 5000.0, 34.06},
    };
    // The reference taken above stays bound to the pedal's own filter, so each call of set shows
    // up in the coefficients read here.
    for (const Case& c : cases)
    {
        set(pedal, c.knobs);
        EXPECT_NEAR(decibels(analogMagnitude(circuit.analogB, circuit.analogA, 7, c.hz)), c.db, 0.005)
            << c.knobs.bass << " " << c.knobs.treble << " " << c.knobs.volume << " at " << c.hz;
    }

    // Volume 0 silences the numerator; the bass pot at either end drops a7 and b6 (each term holds B1 B2).
    set(pedal, {0.5f, 0.5f, 0.0f});
    for (int k = 0; k <= 7; ++k)
        EXPECT_EQ(circuit.analogB[k], 0.0) << k;
    for (const float bass : {0.0f, 1.0f})
    {
        set(pedal, {bass, 0.3f, 0.7f});
        EXPECT_EQ(circuit.analogA[7], 0.0);
        EXPECT_EQ(circuit.analogB[6], 0.0);
    }
}

/** |H| of the factorizer's running cascade at f Hz: the product of its sections' responses. */
double cascadeDb(const LiverkickCircuitFactorizer& factorizer, double hz, double rate)
{
    // Starting at 1 makes an empty cascade read 0 dB. The loop stops at activeCount, so entries of
    // activeChain beyond it are not touched.
    double magnitude = 1.0;
    for (int s = 0; s < factorizer.activeCount; ++s)
    {
        const auto& section = *factorizer.activeChain[s];
        magnitude *= digitalMagnitude(section.digitalB, section.digitalA, section.order, hz, rate);
    }
    return decibels(magnitude);
}

TEST(AirisEffectsLiverkick, FactorisedCascadeMatchesTheBilinearTransformOfTheCircuit)
{
    // The third and fourth settings put bass at its two ends, where a7 and b6 vanish, so the
    // factorizer also has to handle a circuit of reduced degree.
    const Knobs settings[] = {{0.5f, 0.5f, 0.5f}, {0.1f, 0.9f, 1.0f}, {1.0f, 0.0f, 0.3f}, {0.0f, 1.0f, 0.8f}};
    AirisEffectsLiverkick pedal("Liverkick", 48000.0f);
    std::vector<std::string> commands;
    std::vector<std::vector<double>> responses;
    // The last point lies just under the 24 kHz Nyquist limit, where the bilinear transform bends
    // the frequency axis most.
    const std::vector<double> frequencies = {20.0, 100.0, 400.0, 1000.0, 3000.0, 8000.0, 16000.0, 23000.0};
    for (const Knobs& k : settings)
    {
        set(pedal, k);
        const Circuit& circuit = pedal.getCircuitFilter();
        // The command must be built while this setting is current, since the next call of set
        // overwrites the coefficients that circuit refers to.
        commands.push_back(bilinearCase(48000.0f, 7, circuit.analogB, circuit.analogA));
        auto& factorizer = pedal.getFactorizer();
        double x = 0.0;
        factorizer.process(&x, &x, 1); // adopts the setting
        // Ends the fade by hand instead of running it out, so the next setting starts with no fade
        // in progress.
        factorizer.crossfading = false;
        std::vector<double> db;
        for (const double hz : frequencies)
            db.push_back(cascadeDb(factorizer, hz, 48000.0));
        responses.push_back(db);
    }
    // The references come back in the order of the commands. One command and one response list are
    // pushed per setting, which keeps index i on the same setting in both.
    const auto references = runResponses(commands, frequencies);
    for (size_t i = 0; i < responses.size(); ++i)
        for (size_t f = 0; f < frequencies.size(); ++f)
            EXPECT_NEAR(responses[i][f], references[i][f], 1e-6) << commands[i] << " at " << frequencies[f];
}

TEST(AirisEffectsLiverkick, TrebleTopLawAndItsNyquistMend)
{
    AirisEffectsLiverkick pedal("Liverkick", 44100.0f);
    struct Case
    {
        float treble, hz, q, gainDb;
    };
    // Position 0.875 lies halfway between 0.75 and 1.0, and its figures are the midpoints: (24000
    // + 6660) / 2 = 15330 Hz, (0.707 + 0.9) / 2 = 0.8035, and 1.5 / 2 = 0.75 dB.
    for (const Case& c : {Case{0.5f, 24000.0f, 0.707f, 0.0f}, Case{0.75f, 24000.0f, 0.707f, 0.0f},
                          Case{0.875f, 15330.0f, 0.8035f, 0.75f}, Case{1.0f, 6660.0f, 0.9f, 1.5f}})
    {
        pedal.setParameterValue(AirisEffectsLiverkick::trebleParameter, c.treble);
        const auto& top = pedal.getTrebleTop();
        EXPECT_EQ(top.frequency, c.hz) << c.treble;
        EXPECT_NEAR(top.Q, c.q, 1e-6);
        EXPECT_NEAR(decibels(top.outputGain), c.gainDb, 1e-5);
    }

    // 24 kHz lies above Nyquist at 44.1 and 48 kHz: the filter passes the signal; at 96 kHz it is a low-pass.
    for (const float rate : {44100.0f, 48000.0f, 96000.0f})
    {
        pedal.setSampleRate(rate);
        pedal.setParameterValue(AirisEffectsLiverkick::trebleParameter, 0.6f);
        const auto& top = pedal.getTrebleTop();
        // With b0 at 1 and the other coefficients at 0 the difference equation reduces to y = x,
        // so the signal passes without rounding.
        const bool transparent =
            top.b0 == 1.0 && top.b1 == 0.0 && top.b2 == 0.0 && top.a1 == 0.0 && top.a2 == 0.0;
        // The limit of 48001 puts 44.1 and 48 kHz on the transparent side. At 48 kHz the corner
        // falls exactly on Nyquist, 24000 Hz, and still has to pass the signal.
        EXPECT_EQ(transparent, rate < 48001.0f) << rate;
    }
}

TEST(AirisEffectsLiverkick, CrossfadesOverHalfASecond)
{
    AirisEffectsLiverkick pedal("Liverkick", 44100.0f);
    auto& factorizer = pedal.getFactorizer();
    // Half a second at 44.1 kHz: 0.5 * 44100 = 22050 samples.
    EXPECT_EQ(factorizer.crossfadeLength, 22050);
    EXPECT_EQ(factorizer.crossfadePolicy, LiverkickCircuitFactorizer::CurvedCrossfade);

    // The same value again hands nothing over.
    pedal.setParameterValue(AirisEffectsLiverkick::bassParameter, 0.5f);
    // Relies on 0.5 being the bass value the constructor leaves. With another default the call
    // above would be a real change.
    EXPECT_FALSE(factorizer.coefficientSets.hasNewState());

    // A large turn crossfades for 22050 samples, then the new cascade runs alone.
    pedal.setParameterValue(AirisEffectsLiverkick::bassParameter, 1.0f);
    std::vector<double> block(64, 0.01);
    int processed = 0;
    pedal.processMono(block.data(), block.data(), 64);
    processed += 64;
    EXPECT_TRUE(factorizer.crossfading);
    // The cap of 30000 samples turns a fade that does not end into a failed check below instead of
    // an endless loop.
    while (factorizer.crossfading && processed < 30000)
    {
        pedal.processMono(block.data(), block.data(), 64);
        processed += 64;
    }
    // 344 blocks give 22016 samples, short of 22050, so the 345th block completes the fade at 345
    // * 64 = 22080.
    EXPECT_EQ(processed, 22080); // the block in which the position reaches 1 ends the fade

    struct Case
    {
        float from, to;
        int length;
    };
    for (const Case& c : {Case{44100.0f, 48000.0f, 24000}, Case{44100.0f, 96000.0f, 48000}})
    {
        AirisEffectsLiverkick other("Liverkick", c.from);
        other.setSampleRate(c.to);
        EXPECT_EQ(other.getFactorizer().crossfadeLength, c.length);
        EXPECT_TRUE(other.getFactorizer().coefficientSets.hasNewState()); // refactorises at the new rate
    }
}

TEST(AirisEffectsLiverkick, BypassReturnsTheInputExactly)
{
    AirisEffectsLiverkick pedal("Liverkick", 48000.0f);
    std::vector<double> in(512), out(512);
    for (size_t n = 0; n < in.size(); ++n)
        in[n] = 0.3 * std::sin(0.07 * static_cast<double>(n));
    // 0.49 and 0.5 sit on either side of the switching point. Bypass has to return the input bit
    // for bit, hence the comparison of whole vectors.
    pedal.setParameterValue(AirisEffectsLiverkick::statusParameter, 0.49f);
    pedal.processMono(in.data(), out.data(), 512);
    EXPECT_EQ(out, in);
    pedal.setParameterValue(AirisEffectsLiverkick::statusParameter, 0.5f);
    pedal.processMono(in.data(), out.data(), 512);
    EXPECT_NE(out, in);
    for (const double y : out)
        ASSERT_TRUE(std::isfinite(y));

    // Volume 0 silences the circuit once its crossfade has run out (the voicing filters' tails have decayed).
    pedal.setParameterValue(AirisEffectsLiverkick::volumeParameter, 0.0f);
    // 30000 / 512 truncates to 58, so 59 blocks or 30208 samples run. The fade takes 24000 at 48
    // kHz, which leaves about 6200 for the tails to decay.
    for (int block = 0; block < 30000 / 512 + 1; ++block)
        pedal.processMono(in.data(), out.data(), 512);
    // Asserted first because a fade still in progress would mix in the old cascade and make the
    // silence check meaningless.
    ASSERT_FALSE(pedal.getFactorizer().crossfading);
    pedal.processMono(in.data(), out.data(), 512);
    for (const double y : out)
        ASSERT_LT(std::abs(y), 1e-12);
}

TEST(AirisEffectsLiverkick, RunsLikeItsCircuitCascadeThenItsVoicingFilters)
{
    // The model against a second pedal's factorizer followed by the five matched filters built on their
    // own, over the same blocks, through settings that keep and that change the cascade (with its
    // crossfade) and one that opens the treble top: equal values, sample for sample.
    const float rate = 48000.0f;
    // The second pedal lends its factorizer and its treble coefficients. Its processMono is not
    // called, so its state advances through the factorizer calls below alone.
    AirisEffectsLiverkick pedal("Liverkick", rate), reference("Liverkick", rate);
    const auto design = [rate](int type, float hz, float q)
    {
        VicanekFilter<double> filter;
        filter.sampleRate = rate;
        filter.type = type;
        filter.frequency = hz;
        filter.Q = q;
        filter.updateCoefficients();
        return filter;
    };
    // The treble top comes first, then the fixed filters in table order. Another order would round
    // differently and break the exact comparison.
    std::vector<VicanekFilter<double>> voicing;
    voicing.push_back(reference.getTrebleTop());
    for (const auto& fixed : AirisEffectsLiverkickData::fixedFilters)
        voicing.push_back(design(fixed.type, fixed.frequencyHz, fixed.q));

    const Knobs settings[] = {
        {0.5f, 0.5f, 0.5f}, {0.52f, 0.5f, 0.55f}, {0.9f, 0.95f, 1.0f}, {0.1f, 0.3f, 0.8f}};
    const int lengths[] = {1, 3, 8, 9, 12, 64, 517};
    std::vector<double> in(517), out(517), expected(517);
    int phase = 0;
    for (const Knobs& k : settings)
    {
        set(pedal, k);
        set(reference, k);
        // Copies the five coefficients and not the whole filter, because voicing[0] carries the
        // running state of earlier blocks. Assigning the reference's filter, which is never run
        // here, would lose that state.
        voicing[0].a1 = reference.getTrebleTop().a1;
        voicing[0].a2 = reference.getTrebleTop().a2;
        voicing[0].b0 = reference.getTrebleTop().b0;
        voicing[0].b1 = reference.getTrebleTop().b1;
        voicing[0].b2 = reference.getTrebleTop().b2;
        // One pass over the lengths is 614 samples, and 40 passes make 24560, enough for a
        // 24000-sample crossfade to end before the next setting.
        for (int repeat = 0; repeat < 40; ++repeat)
            for (const int n : lengths)
            {
                // phase carries on across blocks and settings, so the signal does not restart at
                // block edges. The envelope starts afresh every 5000 samples.
                for (int i = 0; i < n; ++i, ++phase)
                    in[static_cast<size_t>(i)] =
                        0.3 * std::sin(0.021 * phase) * std::exp(-0.0005 * (phase % 5000)) +
                        0.05 * std::sin(1.7 * phase);
                pedal.processMono(in.data(), out.data(), n);
                reference.getFactorizer().process(in.data(), expected.data(), n);
                for (auto& filter : voicing)
                    filter.process(expected.data(), expected.data(), n);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(out[static_cast<size_t>(i)], expected[static_cast<size_t>(i)])
                        << "block of " << n << ", sample " << i;
            }
    }
}

} // namespace
} // namespace Pyravin
