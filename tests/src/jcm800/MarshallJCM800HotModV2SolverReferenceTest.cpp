// The JCM800 preamp against stored output of its solver as first built (tests/src/jcm800/reference/
// jcm800_solver_reference.txt, written once by make_jcm800_solver_reference.sh): faster solves may stop the
// Newton iteration at another iterate that passes the same convergence test, but the preamp output must stay
// within 1e-4 V of that output on the playing phrase and on 1 kHz sines at three levels, at Gain 0, 0.5
// and 1.
//
// With PYRAVIN_WRITE_JCM800_SOLVER_REFERENCE set to a file path, the test writes that file instead.

#include "models/generation4/jcm800/MarshallJCM800HotModV2.h"

#include "render/PluckedStringGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace Pyravin
{
namespace
{
using Amp = MarshallJCM800HotModV2;

constexpr float rate = 192000.0f;
constexpr double toleranceVolts = 1e-4;

struct Case
{
    std::string name;
    float gain;
    double sineVolts; // 0: the plucked-string phrase
    double seconds;
    int stride; // every stride-th output sample is stored
};

std::vector<Case> cases()
{
    std::vector<Case> list;
    for (const float gain : {0.0f, 0.5f, 1.0f})
    {
        const std::string g = std::to_string(gain).substr(0, 3);
        list.push_back({"phrase gain " + g, gain, 0.0, 2.0, 64});
        for (const double volts : {0.05, 0.2, 1.0})
            list.push_back(
                {"sine " + std::to_string(volts).substr(0, 4) + " V gain " + g, gain, volts, 0.05, 16});
    }
    return list;
}

/** The preamp's output in volts (circuit mode "preamp", output divided by its scaling), every stride-th. */
std::vector<double> render(const Case& c)
{
    std::vector<double> input;
    if (c.sineVolts == 0.0)
    {
        const auto phrase = Render::PluckedStringGenerator::render(
            Render::PluckedStringGenerator::getTestPhrase(), c.seconds, rate, 0.5);
        input.assign(phrase.begin(), phrase.end());
    }
    else
    {
        input.resize(static_cast<size_t>(c.seconds * rate));
        for (size_t n = 0; n < input.size(); ++n)
            input[n] =
                c.sineVolts * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(n) / rate);
    }
    auto amp = std::make_unique<Amp>(String("Amplifier"), rate);
    amp->setParameterValue(Amp::circuitModeParameter, 0.5f);
    amp->setParameterValue(Amp::gainParameter, c.gain);
    amp->resetMemory();
    const double scaling = amp->getOutputScalingFactor(Amp::CircuitMode::Preamp);

    std::vector<double> output(input.size());
    constexpr int blockSize = 256;
    for (size_t start = 0; start < input.size(); start += blockSize)
    {
        const int count = static_cast<int>(std::min<size_t>(blockSize, input.size() - start));
        amp->processMono(input.data() + start, output.data() + start, count);
    }
    std::vector<double> stored;
    for (size_t n = 0; n < output.size(); n += static_cast<size_t>(c.stride))
        stored.push_back(output[n] / scaling);
    return stored;
}

const char* const referencePath =
    PYRAVIN_TEST_SOURCE_DIR "/tests/src/jcm800/reference/jcm800_solver_reference.txt";

/** The stored file: per case a line "# name count", then count values one per line. */
std::vector<std::vector<double>> readReference()
{
    std::ifstream file(referencePath);
    std::vector<std::vector<double>> blocks;
    std::string line;
    while (std::getline(file, line))
    {
        if (line.rfind("# ", 0) != 0)
            continue;
        const size_t count = std::stoul(line.substr(line.rfind(' ') + 1));
        std::vector<double> values(count);
        for (double& v : values)
            file >> v;
        blocks.push_back(std::move(values));
    }
    return blocks;
}

TEST(MarshallJCM800HotModV2SolverReference, PreampOutputStaysWithinToleranceOfStoredSolve)
{
    const std::vector<Case> list = cases();
    if (const char* path = std::getenv("PYRAVIN_WRITE_JCM800_SOLVER_REFERENCE"))
    {
        std::ofstream file(path);
        for (const Case& c : list)
        {
            const auto values = render(c);
            file << "# " << c.name << ' ' << values.size() << '\n';
            char text[64];
            for (const double v : values)
            {
                std::snprintf(text, sizeof(text), "%.7f\n", v);
                file << text;
            }
        }
        GTEST_SKIP() << "reference written to " << path;
    }

    const auto reference = readReference();
    ASSERT_EQ(reference.size(), list.size()) << referencePath;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const auto values = render(list[i]);
        ASSERT_EQ(values.size(), reference[i].size()) << list[i].name;
        double worst = 0.0, peak = 0.0;
        size_t worstAt = 0;
        for (size_t n = 0; n < values.size(); ++n)
        {
            const double difference = std::abs(values[n] - reference[i][n]);
            ASSERT_TRUE(std::isfinite(values[n])) << list[i].name << " at " << n;
            peak = std::max(peak, std::abs(reference[i][n]));
            if (difference > worst)
            {
                worst = difference;
                worstAt = n;
            }
        }
        EXPECT_LE(worst, toleranceVolts) << list[i].name << ": stored sample " << worstAt << " of "
                                         << values.size() << ", output peak " << peak << " V";
        // The cases must drive the preamp: a silent render would pass against a silent reference.
        EXPECT_GT(peak, 0.01) << list[i].name;
    }
}

} // namespace
} // namespace Pyravin
