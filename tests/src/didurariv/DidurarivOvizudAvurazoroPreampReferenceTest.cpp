/*
 * Compares the amplifier's circuit solvers with a Python reference for four circuits and two input
 * signals. The script receives only the signal's name, the sample count and the rate, so
 * testSignal has to produce the same samples as the script does. simulate then drives the chosen
 * solver, and the test bounds the largest difference between samples of equal index.
 */
#include "PythonScript.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoro.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Pyravin
{
namespace
{
using Amp = DidurarivOvizudAvurazoro;
constexpr float rate = 88200.0f;
// At 88.2 kHz this is about 3.4 ms, or one and a half periods of the 440 Hz sine.
constexpr int numSamples = 300;

/** The reference script's test signals: a 0.3 V, 440 Hz sine and a plucked tone decaying over 5 ms. */
std::vector<double> testSignal(const std::string& kind)
{
    std::vector<double> x(numSamples);
    for (int n = 0; n < numSamples; ++n)
    {
        const double t = n / static_cast<double>(rate);
        if (kind == "sine")
        {
            x[static_cast<size_t>(n)] = 0.3 * std::sin(2.0 * M_PI * 440.0 * t);
            continue;
        }
        double sum = 0.0;
        for (int k = 1; k <= 5; ++k)
            sum += std::sin(2.0 * M_PI * 196.0 * k * t) / k;
        // The tone starts at zero, as every harmonic does, and its envelope is down to about 0.51
        // at the last sample.
        x[static_cast<size_t>(n)] = 0.4 * std::exp(-t / 0.005) * sum;
    }
    return x;
}

std::vector<double> reference(const std::string& circuit, const std::string& kind)
{
    const auto arrays = PyravinTest::runPythonScript("tests/src/didurariv/reference/preamp_reference.py",
                                                     circuit + " " + kind + " " + std::to_string(numSamples) +
                                                         " " + std::to_string(static_cast<int>(rate)));
    // The test indexes the result by the input's length, so a missing or short array has to stop
    // it here.
    if (arrays.size() != 1 || arrays[0].size() != static_cast<size_t>(numSamples))
        throw std::runtime_error("preamp_reference.py gave no result for " + circuit);
    return arrays[0];
}

/** The circuit's output per sample, from the solvers as the amplifier loads them with its defaults. */
std::vector<double> simulate(const std::string& circuit, const std::vector<double>& x)
{
    const auto amp = std::make_unique<Amp>(String("Didurariv Ovizud Avurazoro"), rate);
    std::vector<double> y(x.size());
    if (circuit == "clean")
    {
        Amp::CleanCore1 first = amp->getCleanCore1();
        Amp::CleanCore2 second = amp->getCleanCore2();
        for (size_t i = 0; i < x.size(); ++i)
            y[i] = second.process(first.process(x[i]));
    }
    else if (circuit == "boost")
    {
        amp->setParameterValue(Amp::boostStatusParameter, 1.0f);
        amp->getBoost().processMono(x.data(), y.data(), static_cast<int>(x.size()));
    }
    else
    {
        const bool crunch = circuit == "crunch";
        // Lead and crunch share one core type and differ in the core loaded and in the lane that
        // holds the result.
        auto core = std::make_unique<Amp::LeadCore>(crunch ? amp->getCrunchCore() : amp->getLeadCore());
        const int resultLane = crunch ? 2 : 3;
        for (size_t i = 0; i < x.size(); ++i)
        {
            core->process(x[i]);
            // Each lane's output, rounded to float, becomes the next lane's input only after
            // process has run, so it takes effect at the next sample. The signal thus reaches lane
            // 3 three samples late for lead, and lane 2 two samples late for crunch.
            for (int lane = 0; lane < resultLane; ++lane)
                core->inputs.set(lane + 1, static_cast<double>(static_cast<float>(
                                               core->outputs[core->outputNodeIndex[lane]].get(lane))));
            y[i] = core->outputs[core->outputNodeIndex[resultLane]].get(resultLane);
        }
    }
    return y;
}

TEST(DidurarivOvizudAvurazoroPreampReference, SolversAgreeWithAPlainNodalSolveOfEachCircuit)
{
    // scipy's root finder on each circuit's full netlist (every node unknown), sample by sample.
    for (const char* circuit : {"clean", "lead", "crunch", "boost"})
    {
        for (const char* kind : {"sine", "pluck"})
        {
            const std::vector<double> x = testSignal(kind);
            const std::vector<double> expected = reference(circuit, kind);
            const std::vector<double> actual = simulate(circuit, x);
            double largest = 0.0, swing = 0.0;
            for (size_t i = 0; i < x.size(); ++i)
            {
                largest = std::max(largest, std::abs(actual[i] - expected[i]));
                // Measured from the first sample, so a constant offset does not count as signal.
                // The 0.05 required is 500 times the permitted error.
                swing = std::max(swing, std::abs(expected[i] - expected[0]));
            }
            EXPECT_LE(largest, 1e-4) << circuit << " " << kind;
            EXPECT_GT(swing, 0.05) << circuit << " " << kind << ": the signal reaches the output";
        }
    }
}

} // namespace
} // namespace Pyravin
