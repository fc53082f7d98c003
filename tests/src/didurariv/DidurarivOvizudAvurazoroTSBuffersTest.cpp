#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTSInputBuffer.h"
#include "models/generation4/didurariv/DidurarivOvizudAvurazoroTSOutputBuffer.h"
#include "render/PluckedStringGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace Pyravin
{
namespace
{
using Render::PluckedStringGenerator;

// The closed form is exact up to the Wright omega table's 1e-10 (2.6e-12 V at the emitter), and Newton's
// method stops one step after a step of at most 1e-6 V, so the two agree far inside the 1e-6 V the buffers
// are held to; a difference beyond 1e-9 V is a wrong coefficient, not rounding.
constexpr double tolerance = 1e-6;
constexpr double expectedAgreement = 1e-9;

std::vector<double> phrase(double rate, double peak)
{
    const std::vector<float> x =
        PluckedStringGenerator::render(PluckedStringGenerator::getTestPhrase(), 1.5, rate, peak);
    return {x.begin(), x.end()};
}

/** An open E-major chord, every string struck at once, peak at peak. */
std::vector<double> chord(double rate, double peak)
{
    std::vector<PluckedStringGenerator::Note> notes;
    for (const double frequency : {82.407, 123.471, 164.814, 207.652, 246.942, 329.628})
        notes.push_back({0.0, frequency, 1.0, 3.0});
    const std::vector<float> x = PluckedStringGenerator::render(notes, 0.5, rate, peak);
    return {x.begin(), x.end()};
}

std::string volts(double v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.3g V", v);
    return text;
}

struct Case
{
    std::string name;
    double rate;
    std::vector<double> input;
};

std::vector<Case> cases()
{
    // The phrase and a loud chord at the oversampled rates the amplifier runs at and at 44.1 kHz. The 5 V
    // chord cuts the transistors off on its negative peaks, where the closed form hands over to Newton's
    // method. (Much louder, Newton's method from the cubic guess no longer settles in its 100 steps on the
    // positive peaks, and there is no reference left to compare with.)
    return {{"phrase 192 kHz", 192000.0, phrase(192000.0, 0.5)},
            {"phrase 176.4 kHz", 176400.0, phrase(176400.0, 0.5)},
            {"loud chord 192 kHz", 192000.0, chord(192000.0, 1.0)},
            {"loud chord 44.1 kHz", 44100.0, chord(44100.0, 1.0)},
            {"5 V chord 192 kHz", 192000.0, chord(192000.0, 5.0)}};
}

/** Largest difference between process() and processByNewton() of two buffers fed the same samples. */
template <typename Buffer>
double largestDifference(const Case& c, double offset, double gain)
{
    Buffer closedForm(c.rate), newton(c.rate);
    double largest = 0.0;
    for (const double x : c.input)
    {
        const double v = offset + gain * x;
        const double y = closedForm.process(v);
        const double reference = newton.processByNewton(v);
        EXPECT_TRUE(std::isfinite(y));
        largest = std::max(largest, std::abs(y - reference));
    }
    return largest;
}

TEST(DidurarivOvizudAvurazoroTSBuffers, InputBufferClosedFormAgreesWithNewton)
{
    for (const Case& c : cases())
    {
        const double largest = largestDifference<DidurarivOvizudAvurazoroTSInputBuffer>(c, 0.0, 1.0);
        EXPECT_LE(largest, tolerance) << c.name;
        EXPECT_LE(largest, expectedAgreement) << c.name;
        RecordProperty("input buffer, " + c.name, volts(largest));
    }
}

TEST(DidurarivOvizudAvurazoroTSBuffers, OutputBufferClosedFormAgreesWithNewton)
{
    // The base sits at the 4.5 V bias plus the level network's output, some volts at most.
    for (const Case& c : cases())
    {
        const double largest = largestDifference<DidurarivOvizudAvurazoroTSOutputBuffer>(c, 4.5, 2.0);
        EXPECT_LE(largest, tolerance) << c.name;
        EXPECT_LE(largest, expectedAgreement) << c.name;
        RecordProperty("output buffer, " + c.name, volts(largest));
    }
}

TEST(DidurarivOvizudAvurazoroTSBuffers, RateChangeAndNonFiniteSamplesKeepBothSolversTogether)
{
    const std::vector<double> x = phrase(192000.0, 0.5);
    DidurarivOvizudAvurazoroTSInputBuffer input(192000.0), inputNewton(192000.0);
    DidurarivOvizudAvurazoroTSOutputBuffer output(192000.0), outputNewton(192000.0);
    double largest = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        if (i == 30000)
            for (auto* buffer : {&input, &inputNewton})
                buffer->setSampleRate(96000.0);
        if (i == 31000)
            for (auto* buffer : {&output, &outputNewton})
                buffer->setSampleRate(96000.0);
        double v = x[i];
        if (i == 40000)
            v = std::numeric_limits<double>::quiet_NaN();
        if (i == 50000)
            v = std::numeric_limits<double>::infinity();
        const double y = input.process(v), yNewton = inputNewton.processByNewton(v);
        const double z = output.process(y), zNewton = outputNewton.processByNewton(yNewton);
        ASSERT_TRUE(std::isfinite(y) && std::isfinite(z)) << i;
        largest = std::max({largest, std::abs(y - yNewton), std::abs(z - zNewton)});
        if (i == 40000 || i == 50000)
        {
            EXPECT_EQ(y, DidurarivOvizudAvurazoroTSInputBuffer::bias); // a failed sample rests at the bias
        }
    }
    EXPECT_LE(largest, expectedAgreement);

    // A reset puts both at rest again.
    input.resetMemory();
    inputNewton.resetMemory();
    EXPECT_NEAR(input.process(0.0), inputNewton.processByNewton(0.0), expectedAgreement);
}

} // namespace
} // namespace Pyravin
