// The rigs of the speed figures: each sets what its name says on the factory preset, and the render tool
// plays each over the committed DI phrase with the generated cabinets without the audio thread allocating or
// locking.

#include "GeneratedCabinetFolder.h"
#include "engine/application/KavaroAudioApplication.h"
#include "render/ChainRenderer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using Pyravin::Render::ChainRenderer;

namespace
{
/** The normalised value of a parameter of the model in a slot, or -1 when there is none. */
float slotParameter(ChainRenderer& renderer, int slot, const char* name)
{
    // A slot without an instance is reported as -1 instead of being dereferenced.
    const auto* instance = renderer.getApplication().getController().getInstance(slot);
    if (instance == nullptr)
        return -1.0f;
    const auto& processor = instance->getProcessor(0);
    // The name is turned into an index through the prototype, and the value is then read from the
    // processor itself. The -1 for an unknown name equals neither 0 nor 1, so a renamed parameter
    // fails the checks below instead of passing as switched off.
    const int index = processor.getPrototype().indexOfParameter(Pyravin::String(name));
    return index < 0 ? -1.0f : processor.getParameterValue(index);
}
} // namespace

TEST(SpeedRigs, EachRigSetsWhatItsNameSays)
{
    // The rigs are matched with the table below by position. The size check keeps expected[r] in
    // range, and a new or reordered rig needs its row changed too.
    const auto rigs = ChainRenderer::getSpeedRigs();
    ASSERT_EQ(rigs.size(), 4u);
    struct Expected
    {
        bool pedals, boost, effects;
        int routing;
    };
    // Each row reads pedals, boost, effects, routing. The second row, for example, wants the boost
    // alone, and only the last wants routing 1.
    const Expected expected[] = {
        {false, false, false, 0}, {false, true, false, 0}, {true, false, false, 0}, {true, true, true, 1}};
    for (size_t r = 0; r < rigs.size(); ++r)
    {
        SCOPED_TRACE(rigs[r].name);
        // A new renderer for each rig, so nothing set by the previous one can carry over.
        ChainRenderer renderer(48000.0, 64);
        // The built-in boost's switch is host parameter 55.
        EXPECT_EQ(renderer.getApplication().getCurrentProgram().indexOfParameter(Pyravin::String("AMP P3")),
                  55);
        std::string error;
        ASSERT_TRUE(renderer.applyRig(rigs[r], error)) << error;
        const Expected& e = expected[r];
        for (int slot : {0, 1, 2})
            EXPECT_EQ(slotParameter(renderer, slot, "Status"), e.pedals ? 1.0f : 0.0f) << "slot " << slot;
        // Slot 4 must be on in every rig; only its boost switch varies.
        EXPECT_EQ(slotParameter(renderer, 4, "Status"), 1.0f);
        EXPECT_EQ(slotParameter(renderer, 4, "Boost Status"), e.boost ? 1.0f : 0.0f);
        for (int slot : {6, 7, 8})
            EXPECT_EQ(slotParameter(renderer, slot, "Status"), e.effects ? 1.0f : 0.0f) << "slot " << slot;
        EXPECT_EQ(renderer.getApplication().getRouting(), e.routing);
    }
}

TEST(SpeedRigs, TheAudioThreadNeitherAllocatesNorLocksInAnyRig)
{
#if !defined(KAVARO_RENDER_TOOL)
    GTEST_SKIP() << "the tool counts only in builds without sanitizers";
#else
    // The output file and the report are written to this folder as well, beside the cabinets.
    PyravinTest::GeneratedCabinetFolder cabinets(PyravinTest::factoryPresetCabinets());
    ASSERT_EQ(cabinets.written, 2);
    const std::string phrase =
        std::string(PYRAVIN_TEST_SOURCE_DIR) + "/tests/src/render/assets/di-phrase.wav";
    for (const ChainRenderer::Rig& rig : ChainRenderer::getSpeedRigs())
    {
        SCOPED_TRACE(rig.name);
        // The command goes through a shell, so the single quotes keep paths with spaces in one
        // piece.
        std::string command = std::string("'") + KAVARO_RENDER_TOOL + "' --chain --input '" + phrase +
                              "' --output '" + (cabinets / "out.wav") + "' --cabinets '" +
                              cabinets.path().string() + "'";
        for (const auto& [name, value] : rig.hostSettings)
            command += " --host '" + name + "=" + std::to_string(value) + "'";
        // A rig without a routing leaves the option out instead of passing an empty value.
        if (!rig.routing.empty())
            command += " --routing '" + rig.routing + "'";
        const std::string report = cabinets / "report.txt";
        // Standard output becomes the report and error output is dropped. A non-zero exit status
        // ends the test, since the report would then say nothing reliable.
        ASSERT_EQ(std::system((command + " >'" + report + "' 2>/dev/null").c_str()), 0) << command;
        std::stringstream text;
        text << std::ifstream(report).rdbuf();
        // The searched text includes the column spacing, so a change to the layout of the tool's
        // report must be made here too.
        EXPECT_NE(text.str().find("audio thread    0 allocations, 0 lock acquisitions"), std::string::npos)
            << text.str();
        EXPECT_NE(text.str().find("guard trips     0"), std::string::npos) << text.str();
        EXPECT_EQ(text.str().find("not loaded"), std::string::npos) << text.str();
        // The other rigs leave modules off on purpose, so only this one may be required to show
        // none as off.
        if (rig.name == "EverythingMonoStereo")
        {
            EXPECT_EQ(text.str().find("(status off)"), std::string::npos) << text.str();
        }
    }
#endif
}
