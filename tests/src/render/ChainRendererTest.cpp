/*
 * Renders a plucked phrase through the whole chain in several routings and parses short MIDI
 * scripts from a text file. Each routing case builds its own renderer, inserts the amplifier if
 * asked, sets the routing and only then renders, so no state carries over between cases.
 */
#include "render/ChainRenderer.h"
#include "render/PluckedStringGenerator.h"

#include "engine/application/KavaroAudioApplication.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

using Pyravin::Render::ChainRenderer;
using Pyravin::Render::PluckedStringGenerator;

namespace
{
// std::max keeps the old peak when the sample is NaN, so the finiteness check is what makes a NaN
// fail the test.
double peakOf(const std::vector<float>& samples)
{
    double peak = 0.0;
    for (float sample : samples)
    {
        EXPECT_TRUE(std::isfinite(sample));
        peak = std::max(peak, static_cast<double>(std::abs(sample)));
    }
    return peak;
}
} // namespace

TEST(ChainRenderer, PlaysTheFactoryPresetAndTheJCM800InEveryRouting)
{
    const auto phrase =
        PluckedStringGenerator::render(PluckedStringGenerator::getTestPhrase(), 1.5, 48000.0, 0.5);
    struct Case
    {
        const char* routing;
        bool amplifier;
        bool rightFollowsLeft;
    };
    // The first case leaves the preset without the amplifier. Only the Stereo case drops the
    // demand that both sides be identical.
    for (const Case& c : {Case{"Mono", false, true}, Case{"Mono", true, true},
                          Case{"Mono/Stereo", true, true}, Case{"Stereo", true, false}})
    {
        ChainRenderer renderer(48000.0, 64);
        std::string error;
        if (c.amplifier)
        {
            ASSERT_TRUE(renderer.insertModel(4, "Vere Ruzirir", error)) << error;
        }
        ASSERT_TRUE(renderer.setRouting(c.routing, error)) << error;
        const auto result = renderer.render(phrase, {});
        EXPECT_EQ(result.guardTrips, 0) << c.routing;
        EXPECT_GT(peakOf(result.left), 0.01) << c.routing;
        if (c.rightFollowsLeft)
        {
            EXPECT_EQ(result.left, result.right) << c.routing;
        }
        else
        {
            EXPECT_GT(peakOf(result.right), 0.01) << c.routing; // a mono guitar feeds both inputs
        }
    }
}

TEST(ChainRenderer, ReadsMidiScripts)
{
    const std::string path = std::string(PYRAVIN_TEST_BINARY_DIR) + "/script.mid.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read. The later event comes first, so the checks below also prove sorting by offset; 7F is
    // 127.
    std::ofstream(path) << "# tempo tap\n96000 B0 40 7F\n\n48000 c0 05\n";
    std::vector<ChainRenderer::ScriptedMidi> script;
    std::string error;
    ASSERT_TRUE(ChainRenderer::readMidiScript(path, script, error)) << error;
    ASSERT_EQ(script.size(), 2u);
    EXPECT_EQ(script[0].sampleOffset, 48000);
    EXPECT_TRUE(script[0].event.isProgramChange());
    EXPECT_EQ(script[1].event.getControllerValue(), 127);

    // zz is not hexadecimal, so the read has to fail.
    std::ofstream(path) << "10 B0 zz 7F\n";
    script.clear();
    EXPECT_FALSE(ChainRenderer::readMidiScript(path, script, error));
}
