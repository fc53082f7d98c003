// Damaged input and damaged stored values through the whole application: a NaN or an infinity in the input
// costs the samples it replaces and nothing more, stored values are held to their ranges before they are
// applied, and a stored value of the wrong type is refused and not kept.

#include "render/ChainRenderer.h"
#include "render/PluckedStringGenerator.h"
#include "render/WavFile.h"

#include "TempFolder.h"

#include "engine/application/KavaroAudioApplication.h"
#include "engine/application/KavaroProgramLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using Pyravin::String;
using Pyravin::Variant;
using Pyravin::Render::ChainRenderer;
using Pyravin::Render::PluckedStringGenerator;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 64;
constexpr float nanValue = std::numeric_limits<float>::quiet_NaN();
constexpr float infValue = std::numeric_limits<float>::infinity();

struct Stereo
{
    std::vector<float> left, right;
};

/** Plays both channels through the application in blocks, two input channels, after a fresh preparation. */
Stereo play(ChainRenderer& renderer, const std::vector<float>& left, const std::vector<float>& right)
{
    KavaroAudioApplication& application = renderer.getApplication();
    application.prepareToPlay(rate, block);
    application.resetMemory();
    application.dispatchPostedCalls();
    Stereo out{left, right};
    for (size_t start = 0; start < left.size(); start += block)
    {
        const int n = static_cast<int>(std::min<size_t>(block, left.size() - start));
        float* channels[2] = {out.left.data() + start, out.right.data() + start};
        application.processBlock(channels, 2, 2, n, nullptr, 0);
    }
    return out;
}

/** A damage: from sample start on, count samples replaced by value (alternating sign for infinities). */
struct Damage
{
    const char* name;
    int start;
    int count;
    float value;
};

void damage(std::vector<float>& signal, const Damage& d)
{
    for (int i = 0; i < d.count; ++i)
        signal[static_cast<size_t>(d.start + i)] = (i % 2 == 0) ? d.value : -d.value;
}

void silence(std::vector<float>& signal, const Damage& d)
{
    std::fill_n(signal.begin() + d.start, d.count, 0.0f);
}

struct Slotted
{
    const char* model;
    int slot;
};

// Every model of the catalogue in a slot of its kind: the stompboxes before the amplifier (the overdrive runs
// oversampled, the other two at the base rate), the three amplifiers, the three effects.
const Slotted everyModel[] = {{"Divu Vu R7", 0},
                              {"Vezidozu Vovizeviz", 0},
                              {"Zuv Edode Vuviri", 0},
                              {"Dodud-Oridud", 4},
                              {"Didurariv Ovizud Avurazoro", 4},
                              {"Vere Ruzirir", 4},
                              {"Graphic Eq", 6},
                              {"Digital Delay", 6},
                              {"Digital Reverb", 6}};
} // namespace

// One NaN burst, one burst of infinities and one single NaN in both inputs of the Mono and the Stereo
// routing, with every model in the chain. The guard at the chain's entry lets them in as silence: from 50 ms
// after each damage the output is within 1e-3 of a clean run of the same guitar with that stretch silent (a
// dropout; nothing can restore the lost samples), every sample is finite, and the output guard never trips.
// Where the chain's memory is short (the stompboxes and the amplifiers), the output is also back within 1e-3
// of the undamaged guitar's.
TEST(ChainHostileInput, NonFiniteInputCostsOnlyTheSamplesItReplaces)
{
    const int length = static_cast<int>(rate * 0.45);
    const std::vector<float> guitar = PluckedStringGenerator::render(
        {{0.0, 110.0, 1.0, 3.0}, {0.05, 164.8, 0.8, 3.0}, {0.2, 246.9, 0.8, 3.0}}, 0.45, rate, 0.5);
    const Damage damages[] = {{"NaN burst", 4800, 256, nanValue},
                              {"Inf burst", 10560, 256, infValue},
                              {"single NaN", 16320, 1, nanValue}};
    const int settle = static_cast<int>(rate * 0.05);

    std::vector<float> damagedInput = guitar, dropoutInput = guitar;
    for (const Damage& d : damages)
    {
        damage(damagedInput, d);
        silence(dropoutInput, d);
    }

    for (const Slotted& m : everyModel)
        for (const char* routing : {"Mono", "Stereo"})
        {
            ChainRenderer renderer(rate, block);
            std::string error;
            ASSERT_TRUE(renderer.insertModel(m.slot, m.model, error)) << error;
            ASSERT_TRUE(renderer.setRouting(routing, error)) << error;
            const int tripsBefore = renderer.getApplication().getGuardTrips();
            const Stereo damaged = play(renderer, damagedInput, damagedInput);
            EXPECT_EQ(renderer.getApplication().getGuardTrips(), tripsBefore) << m.model << " " << routing;
            const Stereo dropout = play(renderer, dropoutInput, dropoutInput);
            const Stereo clean = play(renderer, guitar, guitar);

            for (size_t k = 0; k < std::size(damages); ++k)
            {
                const int from = damages[k].start + damages[k].count + settle;
                const int to = k + 1 < std::size(damages) ? damages[k + 1].start : length;
                double fromDropout = 0.0, fromClean = 0.0, peak = 0.0;
                for (int i = from; i < to; ++i)
                    for (int channel = 0; channel < 2; ++channel)
                    {
                        const auto pick = [&](const Stereo& s)
                        { return double((channel == 0 ? s.left : s.right)[static_cast<size_t>(i)]); };
                        const double y = pick(damaged);
                        ASSERT_TRUE(std::isfinite(y)) << m.model << " " << routing << " sample " << i;
                        fromDropout = std::max(fromDropout, std::abs(y - pick(dropout)));
                        fromClean = std::max(fromClean, std::abs(y - pick(clean)));
                        peak = std::max(peak, std::abs(pick(clean)));
                    }
                EXPECT_LE(fromDropout, 1e-3) << m.model << " " << routing << " " << damages[k].name;
                EXPECT_GT(peak, 1e-3) << m.model << " " << routing << " plays nothing to compare";
                if (m.slot <= 4)
                {
                    EXPECT_LE(fromClean, 1e-3) << m.model << " " << routing << " " << damages[k].name;
                }
            }
        }
}

namespace
{
using Layout = KavaroProgramLayout;

/** The factory preset's first 0.2 s of the test phrase, mono; the output's left channel. */
std::vector<float> playFactoryPreset(ChainRenderer& renderer)
{
    static const std::vector<float> phrase =
        PluckedStringGenerator::render(PluckedStringGenerator::getTestPhrase(), 0.3, rate, 0.5);
    return renderer.render(phrase, {}).left;
}

double peakOf(const std::vector<float>& samples)
{
    double peak = 0.0;
    for (float sample : samples)
        peak = std::max(peak, std::isfinite(sample) ? std::abs(double(sample)) : infValue);
    return peak;
}

/** Stores raw values in the current program, as a bank or a state read from disk holds them, and reloads. */
void storeAndReload(KavaroAudioApplication& application, int index, float value)
{
    Pyravin::Program& program = application.getCurrentProgram();
    for (int i = 0; i < program.getNumParameters(); ++i)
        if (index < 0 || i == index)
            program.setParameterValue(i, value);
    application.reloadCurrentProgram();
    application.dispatchPostedCalls();
}
} // namespace

// Stored values outside 0 to 1 reach the engine held to the range, a NaN as the parameter's default: each
// case plays exactly what the held value plays, far below the peaks the raw values gave (400 for "Output
// Level" 2, 8.8e4 for every parameter at 2, silence from a guard tripping on every block for 1e30).
TEST(ChainHostileInput, StoredParameterValuesAreHeldToTheirRange)
{
    struct Case
    {
        const char* name;
        int index; // -1: every parameter of the program
        float stored;
        float held; // NaN: the parameter's default
    };
    const Case cases[] = {{"Output Level 2", Layout::Index::outputLevel, 2.0f, 1.0f},
                          {"Output Level 1e30", Layout::Index::outputLevel, 1e30f, 1.0f},
                          {"Output Level -1e30", Layout::Index::outputLevel, -1e30f, 0.0f},
                          {"Output Level NaN", Layout::Index::outputLevel, nanValue, nanValue},
                          {"Output Level infValue", Layout::Index::outputLevel, infValue, 1.0f},
                          {"every parameter 2", -1, 2.0f, 1.0f},
                          {"every parameter -1e30", -1, -1e30f, 0.0f},
                          {"every parameter NaN", -1, nanValue, nanValue}};
    for (const Case& c : cases)
    {
        ChainRenderer stored(rate, block), held(rate, block);
        storeAndReload(stored.getApplication(), c.index, c.stored);
        if (std::isnan(c.held))
        {
            Pyravin::Program& program = held.getApplication().getCurrentProgram();
            for (int i = 0; i < program.getNumParameters(); ++i)
                if (c.index < 0 || i == c.index)
                    program.setParameterValue(i, program.getParameterDefaultValue(i));
            held.getApplication().reloadCurrentProgram();
            held.getApplication().dispatchPostedCalls();
        }
        else
            storeAndReload(held.getApplication(), c.index, c.held);

        const int tripsBefore = stored.getApplication().getGuardTrips();
        const std::vector<float> out = playFactoryPreset(stored);
        EXPECT_EQ(stored.getApplication().getGuardTrips(), tripsBefore) << c.name;
        EXPECT_EQ(out, playFactoryPreset(held)) << c.name;
        EXPECT_LT(peakOf(out), 64.0) << c.name;
        if (c.index >= 0 && c.index < stored.getApplication().getNumHostParameters() && !std::isnan(c.held))
        {
            EXPECT_EQ(stored.getApplication().getHostParameterValue(c.index), c.held) << c.name;
        }
    }
}

// The session's "InputLevel" and "TunerSensitivity" are held to 0 to 1 the same way; a NaN, an infinity or
// a text applies the default 0.5. 1e308 used to give an infinite gain and a NaN that then stayed.
TEST(ChainHostileInput, StoredSessionLevelsAreHeldToTheirRange)
{
    struct Case
    {
        const char* name;
        Variant stored;
        double held;
    };
    const Case cases[] = {{"1e308", Variant(1e308), 1.0},
                          {"-1e30", Variant(-1e30), 0.0},
                          {"2", Variant(2), 1.0},
                          {"-7", Variant(-7), 0.0},
                          {"NaN", Variant(std::numeric_limits<double>::quiet_NaN()), 0.5},
                          {"infinity", Variant(std::numeric_limits<double>::infinity()), 0.5},
                          {"text", Variant(String("loud")), 0.5}};
    for (const Case& c : cases)
    {
        ChainRenderer stored(rate, block), held(rate, block);
        stored.getApplication().setSessionMetadataValue(Layout::Metadata::Session::InputLevel, c.stored);
        stored.getApplication().setSessionMetadataValue(Layout::Metadata::Session::TunerSensitivity,
                                                        c.stored);
        held.getApplication().setSessionMetadataValue(Layout::Metadata::Session::InputLevel, Variant(c.held));
        const int tripsBefore = stored.getApplication().getGuardTrips();
        const std::vector<float> out = playFactoryPreset(stored);
        EXPECT_EQ(stored.getApplication().getGuardTrips(), tripsBefore) << c.name;
        EXPECT_EQ(out, playFactoryPreset(held)) << c.name;
        EXPECT_LT(peakOf(out), 64.0) << c.name;
        EXPECT_GT(peakOf(out), c.held > 0.0 ? 1e-3 : 0.0) << c.name;
        EXPECT_FLOAT_EQ(stored.getApplication().getTuner().getParameterValue(2), static_cast<float>(c.held))
            << c.name;
    }
}

// A stored value of the wrong type is refused and not kept: the entry falls back to its default, so nothing
// that reads the program later meets it (the render tool's chain description called stringValue() on a
// numeric "Cab1Model" and crashed). A value refused only because the session locks it stays stored.
TEST(ChainHostileInput, RefusedStoredValuesAreNotKept)
{
    struct Case
    {
        const String* key;
        Variant stored;
    };
    const Case cases[] = {{&Layout::Metadata::Cab1Model, Variant(5)},
                          {&Layout::Metadata::Cab2Model, Variant(2.5)},
                          {&Layout::Metadata::Cab1Type, Variant(1)},
                          {&Layout::Metadata::Cab2Type, Variant(String("Cab2TypeSomewhere"))},
                          {&Layout::Metadata::Routing, Variant(2)},
                          {&Layout::Metadata::CabsLinkHPF, Variant(String("yes"))},
                          {&Layout::Metadata::PresetBPM, Variant(String("fast"))},
                          {&Layout::Metadata::PresetBPM, Variant(std::numeric_limits<double>::quiet_NaN())}};
    for (const Case& c : cases)
    {
        ChainRenderer renderer(rate, block);
        KavaroAudioApplication& application = renderer.getApplication();
        Pyravin::Program& program = application.getCurrentProgram();
        const Variant fallback = program.getMetadata(*c.key).defaultValue;
        ASSERT_FALSE(application.setMetadataValue(*c.key, c.stored).success) << c.key->toStdString();

        program.setMetadataValue(*c.key, c.stored);
        application.reloadCurrentProgram();
        application.dispatchPostedCalls();
        EXPECT_TRUE(application.getCurrentProgram().getMetadataValue(*c.key) == fallback)
            << c.key->toStdString();
        for (const std::string& line : renderer.describeChain())
            EXPECT_FALSE(line.empty());
        const std::vector<float> out = playFactoryPreset(renderer);
        EXPECT_GT(peakOf(out), 1e-3) << c.key->toStdString();
        EXPECT_LT(peakOf(out), 64.0) << c.key->toStdString();
    }

    // Locked by the session, a stored routing is refused whatever it is, and stays as the preset has it.
    ChainRenderer renderer(rate, block);
    KavaroAudioApplication& application = renderer.getApplication();
    ASSERT_TRUE(application
                    .setSessionMetadataValue(Layout::Metadata::Session::RoutingLocked,
                                             Variant(Layout::Metadata::Value::RoutingMono))
                    .success);
    application.getCurrentProgram().setMetadataValue(Layout::Metadata::Routing,
                                                     Variant(Layout::Metadata::Value::RoutingStereo));
    application.reloadCurrentProgram();
    EXPECT_TRUE(application.getCurrentProgram().getMetadataValue(Layout::Metadata::Routing) ==
                Variant(Layout::Metadata::Value::RoutingStereo));
    EXPECT_EQ(application.getRouting(), 0);
}

namespace
{
/** Runs the render tool; its exit status and its report. */
int runTool(const std::string& arguments, std::string& report)
{
#ifdef KAVARO_RENDER_TOOL
    const std::string command = std::string("'") + KAVARO_RENDER_TOOL + "' " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        report += buffer;
    return ::pclose(pipe);
#else
    (void)arguments;
    (void)report;
    return -1;
#endif
}

void writeState(KavaroAudioApplication& application, const std::string& path)
{
    std::vector<uint8_t> state;
    application.getStateInformation(state);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(state.data()), static_cast<std::streamsize>(state.size()));
}
} // namespace

// Through the render tool's --chain, every damaged input and every damaged state of the cases above: the tool
// ends normally, and the output is finite, below a sane peak (64; every control at its top, output level +24
// dB, peaks at 23) and playing in the last 100 ms (it recovered: no silence for good).
TEST(ChainHostileInput, TheRenderToolsChainStaysFiniteAndRecovers)
{
#ifndef KAVARO_RENDER_TOOL
    GTEST_SKIP() << "the render tool runs in builds without sanitizers";
#else
    PyravinTest::TempFolder work;
    Pyravin::Render::AudioData guitar;
    guitar.sampleRate = rate;
    guitar.channels.push_back(PluckedStringGenerator::render(
        {{0.0, 110.0, 1.0, 3.0}, {0.3, 164.8, 0.8, 3.0}, {0.6, 246.9, 0.8, 3.0}}, 1.0, rate, 0.5));
    std::string error;
    ASSERT_TRUE(Pyravin::Render::WavFile::write(work / "guitar.wav", guitar, error)) << error;

    struct Case
    {
        const char* name;
        const char* input; // the WAV file played
        const char* state; // a state written by prepare, or nothing
        std::function<void(KavaroAudioApplication&)> prepare;
        const char* cabinets = ""; // a cabinet folder below the work folder, or the tool's default
    };
    using Layout = KavaroProgramLayout;
    // Cabinet archives that once exhausted memory or time or played non-finite output, and impulse responses
    // that once poisoned the kernel: the chain refuses them and plays on.
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + std::string(PYRAVIN_TEST_SOURCE_DIR) +
                           "/tests/Source/cabinet/reference/make_cabinet_archives.py' '" + work / "hostile" +
                           "' hostile")
                              .c_str()),
              0);
    for (const auto& [file, value] : {std::pair<const char*, float>{"subnormal.wav", 1e-39f}, {"huge.wav", 3e38f}})
    {
        Pyravin::Render::AudioData ir;
        ir.sampleRate = rate;
        ir.channels.push_back(std::vector<float>(4800, value));
        ASSERT_TRUE(Pyravin::Render::WavFile::write(work / file, ir, error)) << error;
    }
    const auto hostileCabinet = [](const char* name)
    {
        return [name](KavaroAudioApplication& a)
        {
            a.getCurrentProgram().setMetadataValue(Layout::Metadata::Cab1Model, Variant(name));
            a.getCurrentProgram().setMetadataValue(Layout::Metadata::Cab2Model, Variant(name));
        };
    };
    const auto hostileImpulseResponse = [&work](const char* file)
    {
        return [path = work / file](KavaroAudioApplication& a)
        {
            a.getCurrentProgram().setMetadataValue(Layout::Metadata::Cab1Type, Variant("Cab1TypeExternal"));
            a.getCurrentProgram().setMetadataValue(Layout::Metadata::Cab1IRPath, Variant(path.c_str()));
        };
    };
    const auto everyParameter = [](float value)
    {
        return [value](KavaroAudioApplication& application)
        {
            // All but the noise gate's threshold, which at its top (0 dBFS, where 2 and 1e30 are held) would
            // rightly gate the whole signal and leave nothing to hear recover.
            Pyravin::Program& program = application.getCurrentProgram();
            for (int i = 0; i < program.getNumParameters(); ++i)
                if (i != Layout::Index::noiseGateThreshold)
                    program.setParameterValue(i, value);
        };
    };
    const Case cases[] = {
        {"NaN burst", "nan.wav", "", {}},
        {"Inf burst", "inf.wav", "", {}},
        {"single NaN", "single.wav", "", {}},
        {"Output Level 2", "guitar.wav", "output2.json",
         [](KavaroAudioApplication& a)
         { a.getCurrentProgram().setParameterValue(Layout::Index::outputLevel, 2.0f); }},
        {"every parameter 2", "guitar.wav", "all2.json", everyParameter(2.0f)},
        {"every parameter 1e30", "guitar.wav", "all1e30.json", everyParameter(1e30f)},
        {"every parameter -1e30", "guitar.wav", "allminus.json", everyParameter(-1e30f)},
        {"every parameter NaN", "guitar.wav", "allnan.json", everyParameter(nanValue)},
        {"InputLevel 1e308", "guitar.wav", "input.json",
         [](KavaroAudioApplication& a)
         { a.setSessionMetadataValue(Layout::Metadata::Session::InputLevel, Variant(1e308)); }},
        {"Cab1Model a number", "guitar.wav", "cab.json",
         [](KavaroAudioApplication& a)
         { a.getCurrentProgram().setMetadataValue(Layout::Metadata::Cab1Model, Variant(5)); }},
        {"archive counts of a thousand", "guitar.wav", "counts.json", hostileCabinet("counts_thousand"), "hostile"},
        {"archive rate of 1e30", "guitar.wav", "rate.json", hostileCabinet("rate_1e30"), "hostile"},
        {"archive of 3e38 samples", "guitar.wav", "huge-archive.json", hostileCabinet("ir_huge_values"), "hostile"},
        {"subnormal impulse response", "guitar.wav", "subnormal.json", hostileImpulseResponse("subnormal.wav")},
        {"impulse response of 3e38", "guitar.wav", "huge-ir.json", hostileImpulseResponse("huge.wav")},
    };
    for (const Case& c : cases)
    {
        if (std::string(c.input) != "guitar.wav")
        {
            Pyravin::Render::AudioData damaged = guitar;
            const std::string input = c.input;
            const int count = input == "single.wav" ? 1 : 512;
            const float value = input == "inf.wav" ? infValue : nanValue;
            damage(damaged.channels[0], Damage{"", 24000, count, value});
            ASSERT_TRUE(Pyravin::Render::WavFile::write(work / c.input, damaged, error)) << error;
        }
        std::string arguments =
            "--chain --input '" + work / c.input + "' --output '" + work / "out.wav" + "'";
        if (c.prepare)
        {
            ChainRenderer renderer(rate, block);
            c.prepare(renderer.getApplication());
            writeState(renderer.getApplication(), work / c.state);
            arguments += " --state '" + work / c.state + "'";
        }
        if (*c.cabinets != 0)
            arguments += " --cabinets '" + work / c.cabinets + "'";
        std::string report;
        ASSERT_EQ(runTool(arguments, report), 0) << c.name << "\n" << report;
        Pyravin::Render::AudioData out;
        ASSERT_TRUE(Pyravin::Render::WavFile::read(work / "out.wav", out, error)) << c.name << ": " << error;
        double peak = 0.0, tail = 0.0;
        const int n = out.getNumSamples();
        for (const auto& channel : out.channels)
            for (int i = 0; i < n; ++i)
            {
                const float y = channel[static_cast<size_t>(i)];
                ASSERT_TRUE(std::isfinite(y)) << c.name << " sample " << i;
                peak = std::max(peak, std::abs(double(y)));
                if (i >= n - static_cast<int>(rate * 0.1))
                    tail = std::max(tail, std::abs(double(y)));
            }
        EXPECT_LT(peak, 64.0) << c.name;
        EXPECT_GT(tail, 1e-3) << c.name << ": silent at the end\n" << report;
        EXPECT_NE(report.find("guard trips     0\n"), std::string::npos) << c.name << "\n" << report;
    }
#endif
}
