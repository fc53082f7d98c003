/*
 * Tests the overdrive pedal part by part: gain resistor, input buffer, tone and level network,
 * clipping stage, then the whole pedal. Expected values are either tables or arrays from Python
 * scripts, which get the analog coefficients or circuit values as text and work out the answer
 * independently. A new setting reaches the running filters only when the pedal processes, so tests
 * that look inside set the parameters, run at least one sample and then read. Comparisons are
 * exact where two forms must do the same arithmetic, and have a tolerance elsewhere.
 */
#include "models/maxonapex/MaxonApex.h"

#include "models/maxonapex/MaxonApexData.h"
#include "render/PluckedStringGenerator.h"

#include "PedalTestHelpers.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <vector>

namespace Pyravin
{
namespace
{
using namespace PedalTest;
using Tone = MaxonApexToneLevelOutputBuffer;

TEST(MaxonApex, OverdriveSetsTheGainResistor)
{
    MaxonApex pedal("Dado", 176400.0f);
    struct Case
    {
        float overdrive;
        double ohms;
    };
    // The values follow 58000 + 1e6 * t / (5.5 - 4.5 * t): at t = 0.5 the fraction is 0.5 / 3.25 =
    // 0.153846, which gives 211846.15. The digits after that carry the rounding of the
    // calculation, and the comparison is exact, so a change of precision in gainResistorOf can
    // fail here although the law is the same.
    for (const Case& c : {Case{0.0f, 58000.0}, Case{0.25f, 115142.85746216774}, Case{0.5f, 211846.1595773697},
                          Case{0.75f, 410941.1852359772}, Case{1.0f, 1058000.0}})
    {
        EXPECT_EQ(MaxonApex::gainResistorOf(c.overdrive), c.ohms);
        pedal.setParameterValue(MaxonApex::overdriveParameter, c.overdrive);
        // Read without processing in between: the pedal reports the new resistor at once, even
        // though the clipping stage takes it over only with the next block.
        EXPECT_EQ(pedal.getGainResistor(), c.ohms);
    }
}

TEST(MaxonApex, InputBufferAt44k1)
{
    const MaxonApexInputBuffer buffer(44100.0f);
    // The b values sum to 0, so DC is blocked. The a values sum to 0 as well at these eight
    // digits, because the poles lie very close to z = 1; small coefficient errors therefore shift
    // the low end, hence the tight tolerance.
    const double b[4] = {0.99689065, -2.99044592, 2.99021989, -0.99666462};
    const double a[4] = {1.0, -2.99746389, 2.99492840, -0.99746451};
    for (int k = 0; k <= 3; ++k)
    {
        EXPECT_NEAR(buffer.digitalB[k], b[k], 1e-8) << k;
        EXPECT_NEAR(buffer.digitalA[k], a[k], 1e-8) << k;
    }
    // The script starts from the buffer's own analog pair, so this checks only the bilinear
    // transform. The dB points below check the analog pair itself.
    const auto reference = runReferences({bilinearCase(44100.0f, 3, buffer.analogB, buffer.analogA)});
    expectMatchesReference(buffer, reference[0], 1e-9, "input buffer");

    struct Point
    {
        double hz, db;
    };
    for (const Point& p : {Point{1.0, -24.47}, Point{10.0, -5.50}, Point{20.0, -2.15}, Point{100.0, -0.126},
                           Point{1000.0, -0.018}})
        EXPECT_NEAR(decibels(analogMagnitude(buffer.analogB, buffer.analogA, 3, p.hz)), p.db, 0.005) << p.hz;
}

TEST(MaxonApex, InputBufferRunsTheDirectFormRecurrenceExactly)
{
    // Sample by sample and block by block, at the chain's rate, against the direct form I realisation run
    // with the same coefficients: equal values, sample for sample, and again after a reset.
    MaxonApexInputBuffer bySample(192000.0f), byBlock(192000.0f);
    DFI<double> reference(3);
    // The first sample of the 3-sample block needs three past samples, two from the block before
    // and one from the block before that, so the block form has to carry history across more than
    // one call.
    const int lengths[] = {1, 2, 3, 64, 256, 1000};
    std::vector<double> in(1000), out(1000);
    int phase = 0;
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const int n : lengths)
        {
            for (int i = 0; i < n; ++i, ++phase)
                in[static_cast<size_t>(i)] =
                    0.5 * std::sin(0.0031 * phase) + 0.2 + 0.01 * std::sin(2.1 * phase);
            byBlock.process(in.data(), out.data(), n);
            for (int i = 0; i < n; ++i)
            {
                const double x = in[static_cast<size_t>(i)];
                const double expected = reference.process<3>(x, bySample.digitalA, bySample.digitalB);
                ASSERT_EQ(bySample.process(x), expected) << n << " " << i;
                ASSERT_EQ(out[static_cast<size_t>(i)], expected) << n << " " << i;
            }
        }
        // All three are cleared together. The phase runs on, so the second pass starts on
        // different input values and any leftover memory would show.
        bySample.resetMemory();
        byBlock.resetMemory();
        reference.resetMemory();
    }
}

TEST(MaxonApex, ToneLevelOutputBufferCoefficients)
{
    struct TaperCase
    {
        float t, k;
    };
    // Up to the middle the taper is t / (6 - 10 * t): 0.25 / 3.5 = 0.0714286. The upper half
    // mirrors it, k(1 - t) = 1 - k(t), so 0.75 gives 0.928571.
    for (const TaperCase& c : {TaperCase{0.0f, 0.0f}, TaperCase{0.1f, 0.02f}, TaperCase{0.25f, 0.0714286f},
                               TaperCase{0.4f, 0.2f}, TaperCase{0.5f, 0.5f}, TaperCase{0.6f, 0.8f},
                               TaperCase{0.75f, 0.928571f}, TaperCase{0.9f, 0.98f}, TaperCase{1.0f, 1.0f}})
        EXPECT_NEAR(Tone::toneTaperOf(c.t), c.k, 5e-7) << c.t;

    struct Case
    {
        float tone, balance;
        double a[6], b3, b4;
    };
    // Coefficients ascend in powers of s, so b3 and b4 belong to s^3 and s^4. In these cases b3 is
    // 94000 * balance + 0.94: 47000.94 at 0.5, and 0.94 at 0, where a trace of signal still
    // passes.
    const Case cases[] = {
        {0.5f,
         0.5f,
         {220000000, 67382568, 5785370.406, 151128.1562, 208.2451444, 0.03281529724},
         47000.94,
         59.1459829},
        {0.0f,
         1.0f,
         {220000000, 78162568, 5776353.486, 122622.8773, 53.88496555, 0.00116206175},
         94000.94,
         4.549645496},
        {1.0f,
         0.0f,
         {220000000, 56118568, 4548949.902, 113989.9138, 28.07903635, 0.001092512599},
         0.94,
         0.000252296},
    };
    for (const Case& c : cases)
    {
        Tone tone(0.0, 44100.0f);
        tone.setParameter(Tone::tone, c.tone, true);
        tone.setParameter(Tone::balance, c.balance, true);
        const std::string what = std::to_string(c.tone) + ", " + std::to_string(c.balance);
        for (int k = 0; k <= 5; ++k)
            expectRelative(tone.analogA[k], c.a[k], 2e-9, what + " a" + std::to_string(k));
        expectRelative(tone.analogB[3], c.b3, 2e-9, what + " b3");
        expectRelative(tone.analogB[4], c.b4, 2e-9, what + " b4");
        // These zeros give the network its shape: three zeros at DC from the missing b0 to b2, and
        // a falling treble because b5 is missing while a5 is not.
        for (const int k : {0, 1, 2, 5})
            EXPECT_EQ(tone.analogB[k], 0.0);
    }

    struct Gain
    {
        float tone, balance;
        double hz, db;
    };
    // These are analog responses, so the sample rate plays no part. With balance at 1, turning
    // tone from 0 to 1 changes 1 kHz by about 10 dB but 100 Hz by only 0.34 dB.
    for (const Gain& g :
         {Gain{0.5f, 0.5f, 100.0, -9.74}, Gain{0.5f, 0.5f, 1000.0, -13.33}, Gain{0.5f, 0.5f, 3000.0, -20.75},
          Gain{1.0f, 1.0f, 100.0, -2.09}, Gain{1.0f, 1.0f, 1000.0, -0.78}, Gain{1.0f, 1.0f, 5000.0, -4.82},
          Gain{0.0f, 1.0f, 100.0, -2.43}, Gain{0.0f, 1.0f, 1000.0, -10.94}})
    {
        Tone tone(0.0, 44100.0f);
        tone.setParameter(Tone::tone, g.tone, true);
        tone.setParameter(Tone::balance, g.balance, true);
        EXPECT_NEAR(decibels(analogMagnitude(tone.analogB, tone.analogA, 5, g.hz)), g.db, 0.005)
            << g.tone << ", " << g.balance << " at " << g.hz;
    }
}

/** |H| of the factorizer's running cascade at f Hz: the product of its sections' responses. */
double cascadeDb(const DadoToneFactorizer& factorizer, double hz, double rate)
{
    double magnitude = 1.0;
    // Only the active chain is counted. During a crossfade that is not the whole of what is heard,
    // so callers wait for the fade to end.
    for (int s = 0; s < factorizer.activeCount; ++s)
    {
        const auto& section = *factorizer.activeChain[s];
        magnitude *= digitalMagnitude(section.digitalB, section.digitalA, section.order, hz, rate);
    }
    return decibels(magnitude);
}

TEST(MaxonApex, ToneCascadeFollowsItsKnobsAndMatchesTheBilinearTransform)
{
    constexpr float rate = 176400.0f;
    MaxonApex pedal("Dado", rate);
    auto& factorizer = pedal.getFactorizer();
    EXPECT_EQ(factorizer.crossfadeLength, 1764);
    EXPECT_EQ(factorizer.crossfadePolicy, DadoToneFactorizer::LinearCrossfade);

    // The value it already has hands nothing over.
    pedal.setParameterValue(MaxonApex::toneParameter, 0.5f);
    EXPECT_FALSE(factorizer.coefficientSets.hasNewState());

    const std::vector<double> frequencies = {30.0, 100.0, 1000.0, 3000.0, 10000.0, 20000.0};
    std::vector<std::string> pairs;
    std::vector<std::vector<double>> cascades;
    struct Knobs
    {
        float tone, balance;
    };
    for (const Knobs& k : {Knobs{0.5f, 0.5f}, Knobs{0.9f, 0.2f}, Knobs{0.05f, 1.0f}})
    {
        pedal.setParameterValue(MaxonApex::toneParameter, k.tone);
        pedal.setParameterValue(MaxonApex::balanceParameter, k.balance);
        double x = 0.0;
        // The first sample lets the audio side pick up the new coefficients and start a fade if
        // one is needed. The limit of 2000 lies above the 1765 samples a fade can take, so a fade
        // that never ends fails the assertion below instead of hanging the test.
        pedal.processMono(&x, &x, 1);
        for (int n = 0; n < 2000 && factorizer.crossfading; ++n)
            pedal.processMono(&x, &x, 1);
        ASSERT_FALSE(factorizer.crossfading);
        const Tone& tone = pedal.getToneFilter();
        pairs.push_back(bilinearCase(rate, 5, tone.analogB, tone.analogA));
        std::vector<double> db;
        for (const double hz : frequencies)
            db.push_back(cascadeDb(factorizer, hz, rate));
        cascades.push_back(db);
    }
    // The fifth-order filter runs as smaller sections, so its coefficients cannot be compared one
    // to one with the transform; the product of the section responses can. One script call serves
    // all the settings.
    const auto references = runResponses(pairs, frequencies);
    for (size_t i = 0; i < cascades.size(); ++i)
        for (size_t f = 0; f < frequencies.size(); ++f)
            EXPECT_NEAR(cascades[i][f], references[i][f], 1e-6) << pairs[i] << " at " << frequencies[f];

    // A turn that moves a root by 1000 rad/s or more crossfades over 10 ms, sample by sample (the shared
    // factorizer sums its position in steps of 1 / length, which can take one sample more to reach 1).
    pedal.setParameterValue(MaxonApex::toneParameter, 0.95f);
    double x = 0.0;
    pedal.processMono(&x, &x, 1);
    ASSERT_TRUE(factorizer.crossfading);
    // Starts at 1 because the call that began the fade already processed a sample of it.
    int samples = 1;
    while (factorizer.crossfading && samples < 5000)
    {
        pedal.processMono(&x, &x, 1);
        ++samples;
    }
    EXPECT_GE(samples, 1764);
    EXPECT_LE(samples, 1765);
}

TEST(MaxonApex, BypassResetAndNonFiniteInput)
{
    MaxonApex pedal("Dado", 176400.0f);
    pedal.setParameterValue(MaxonApex::overdriveParameter, 0.7f);
    std::vector<double> in(1024), out(1024);
    for (size_t n = 0; n < in.size(); ++n)
        in[n] = 0.4 * std::sin(0.02 * static_cast<double>(n));

    pedal.setParameterValue(MaxonApex::statusParameter, 0.4999f);
    pedal.processMono(in.data(), out.data(), 1024);
    EXPECT_EQ(out, in);
    pedal.setParameterValue(MaxonApex::statusParameter, 0.5f);
    pedal.processMono(in.data(), out.data(), 1024);
    EXPECT_NE(out, in);

    // After a reset, silence gives exact zeros.
    pedal.resetMemory();
    std::vector<double> silence(512, 0.0);
    pedal.processMono(silence.data(), out.data(), 512);
    for (int n = 0; n < 512; ++n)
        ASSERT_EQ(out[n], 0.0);

    // A non-finite input sample enters as silence and leaves nothing behind.
    in[10] = std::numeric_limits<double>::quiet_NaN();
    in[20] = std::numeric_limits<double>::infinity();
    pedal.processMono(in.data(), out.data(), 1024);
    // A NaN that got into a recursive filter's memory would come back in each later output, so
    // checking the whole block also covers the memories.
    for (const double y : out)
        ASSERT_TRUE(std::isfinite(y));
    // Finite output alone would also be true of a pedal that had gone silent.
    EXPECT_NE(out[1000], 0.0);
}

/** Runs the clipping stage's circuit in tests/src/pedals/reference/dado_clipping_reference.py. */
std::vector<double> clippingReference(double rate, double gainResistor, const std::vector<double>& input,
                                      const std::string& name)
{
    // A folder of this run's own: runs side by side (two checkouts testing at once) must not share the file.
    const PyravinTest::TempFolder folder;
    const std::string path = folder / ("dado_clipping_" + name + ".f64");
    // Raw 8-byte doubles. The stream is a temporary, closed at the end of this statement, so the
    // file is complete before the script opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size() * 8));
    using namespace MaxonApexData;
    std::string arguments;
    // The script takes these by position, with the path last. exactText keeps 17 digits, so both
    // sides solve with the same doubles.
    for (const double v :
         {rate, gainResistor, clippingStage.resistor, clippingStage.capacitor1, clippingStage.capacitor2,
          clippingDiodes.saturationCurrent, clippingDiodes.thermalFactor, clippingDiodes.parallelConductance})
        arguments += exactText(v) + " ";
    const auto arrays = PyravinTest::runPythonScript("tests/src/pedals/reference/dado_clipping_reference.py",
                                                     arguments + path);
    // at() throws if the script returned no array, where plain indexing would be undefined.
    return arrays.at(0);
}

TEST(MaxonApex, ClippingStageAgreesWithANodalSolveOfItsCircuit)
{
    constexpr double rate = 176400.0; // four times 44.1 kHz, as the chain runs the pedal
    // 8820 samples are 50 ms, 22 full cycles of 440 Hz.
    std::vector<double> sine(8820);
    for (size_t n = 0; n < sine.size(); ++n)
        sine[n] = 1.0 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(n) / rate);
    // The render tool's plucked phrase: the held A and the start of the strummed chord.
    const auto phrase = Render::PluckedStringGenerator::render(
        Render::PluckedStringGenerator::getTestPhrase(), 1.2, rate, 0.8);
    const std::vector<double> pluck(phrase.begin() + static_cast<long>(0.09 * rate),
                                    phrase.begin() + static_cast<long>(0.19 * rate));
    std::vector<double> chord(phrase.begin() + static_cast<long>(0.99 * rate),
                              phrase.begin() + static_cast<long>(1.09 * rate));

    struct Case
    {
        const char* name;
        const std::vector<double>* input;
        float overdrive;
    };
    for (const Case& c : {Case{"sine0", &sine, 0.0f}, Case{"sine1", &sine, 1.0f},
                          Case{"pluck5", &pluck, 0.5f}, Case{"chord1", &chord, 1.0f}})
    {
        MaxonApex pedal("Dado", static_cast<float>(rate));
        pedal.setParameterValue(MaxonApex::overdriveParameter, c.overdrive);
        double x = 0.0;
        pedal.processMono(&x, &x, 1); // the stage takes over the gain resistor
        DiodeClippingOpAmpStage& stage = pedal.getStage();
        // The stage is driven directly from here on, without the input buffer or tone network. It
        // must start from rest, as the sample above has already run through it.
        stage.resetMemory();
        const auto expected = clippingReference(rate, pedal.getGainResistor(), *c.input, c.name);
        ASSERT_EQ(expected.size(), c.input->size());
        double largest = 0.0, peak = 0.0;
        for (size_t n = 0; n < expected.size(); ++n)
        {
            largest = std::max(largest, std::abs(stage.process((*c.input)[n]) - expected[n]));
            peak = std::max(peak, std::abs(expected[n]));
        }
        EXPECT_LT(largest, 1e-4) << c.name;
        // Guards against a hollow pass: two nearly silent signals would agree too.
        EXPECT_GT(peak, 0.1) << c.name;
        RecordProperty(std::string("max_error_") + c.name, exactText(largest));
    }
}

// The pedal as the chain runs it (blocks of 256 at 192 kHz), its clipping stage solving by the tabulated
// curve, against the same pedal solving by Newton's method: at the pedal's output, after the tone and
// level network, on the plucked phrase and a loud chord at the least and the most Overdrive.
TEST(MaxonApex, TabulatedClippingMatchesNewtonsMethodAtTheOutput)
{
    constexpr float rate = 192000.0f;
    using Generator = Render::PluckedStringGenerator;
    const auto phrase = Generator::render(Generator::getTestPhrase(), 1.5, rate, 1.0);
    std::vector<Generator::Note> strings;
    for (const double hz : {82.407, 123.471, 164.814, 207.652, 246.942, 329.628})
        strings.push_back({0.0, hz, 1.0, 3.0});
    const auto chord = Generator::render(strings, 0.5, rate, 2.0);

    for (const auto* signal : {&phrase, &chord})
    {
        for (const float overdrive : {0.0f, 1.0f})
        {
            MaxonApex tabulated("Dado", rate), newton("Dado", rate);
            // Only this pedal is switched; the other keeps the method a new pedal starts with, so
            // the test depends on that being the tabulated one.
            newton.getStage().setSolveMethod(DiodeClippingOpAmpStage::SolveMethod::newton);
            for (MaxonApex* pedal : {&tabulated, &newton})
                pedal->setParameterValue(MaxonApex::overdriveParameter, overdrive);
            std::vector<double> in(signal->begin(), signal->end()), a(in.size()), b(in.size());
            constexpr int block = 256;
            // Whole blocks only. Samples left over at the end stay 0 in both a and b and add
            // nothing to the difference.
            for (size_t first = 0; first + block <= in.size(); first += block)
            {
                tabulated.processMono(in.data() + first, a.data() + first, block);
                newton.processMono(in.data() + first, b.data() + first, block);
            }
            double largest = 0.0, peak = 0.0;
            for (size_t n = 0; n < a.size(); ++n)
            {
                largest = std::max(largest, std::abs(a[n] - b[n]));
                peak = std::max(peak, std::abs(b[n]));
            }
            EXPECT_LT(largest, 1e-9) << overdrive;
            EXPECT_GT(peak, 0.05) << overdrive;
            // The key names signal and overdrive so that the four runs do not overwrite each other
            // in the report. The cast to int keeps keys apart only for whole settings: 0.5 would
            // share the key of 0.
            RecordProperty(std::string(signal == &phrase ? "phrase" : "chord") + "_overdrive_" +
                               std::to_string(static_cast<int>(overdrive)) + "_max_difference",
                           exactText(largest));
        }
    }
}

} // namespace
} // namespace Pyravin
