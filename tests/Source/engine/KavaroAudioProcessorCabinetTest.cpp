/*
 * Runs the chain against a cabinet library on disk and checks which impulse-response grid each
 * built-in cabinet plays and which loudspeaker load reaches the amplifier in slot 4. A Python
 * script writes the archives into a temporary folder, two of them are copied under the names the
 * metadata asks for, and a manager over that folder feeds the chain. The steps share one chain and
 * build on each other's metadata and balance, so their order matters.
 */
#include "ChainFixtures.h"
#include "engine/chain/KavaroAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using Pyravin::Variant;

// Cabinet models named in the metadata are read from the cabinet library (archives written by Python's
// zipfile and json): a good one hands its grid to both built-in cabinets of that cabinet and its loudspeaker
// load to the amplifier; an unknown name or a damaged archive leaves the cabinet not loaded, playing the
// transparent cabinet with the default load, and the other cabinet keeps its model.
TEST(KavaroAudioProcessorCabinets, ModelsHandTheirGridAndSpeakerLoadOver)
{
    // The process id keeps test runs that execute side by side out of each other's folder.
    const fs::path folder =
        fs::path(PYRAVIN_TEST_BINARY_DIR) / ("engine-cabinets-" + std::to_string(::getpid()));
    // A failed ASSERT returns before the clean-up at the end, and process ids are reused;
    // copy_file throws when its target already exists.
    fs::remove_all(folder);
    const std::string command = "/usr/bin/python3 " PYRAVIN_TEST_SOURCE_DIR
                                "/tests/Source/cabinet/reference/make_cabinet_archives.py '" +
                                folder.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    fs::create_directories(folder / "library");
    fs::copy_file(folder / "good.kvc", folder / "library" / "Cali 4x12.kvc");
    fs::copy_file(folder / "ir_not_finite.kvc", folder / "library" / "Damaged.kvc");

    // Manager and amplifier are declared before the chain, which works on both without owning
    // them, so they are destroyed after it.
    KavaroCabinetManager manager(Pyravin::File(Pyravin::String((folder / "library").string())), "kvc");
    const int cali = manager.getCabinetIndex("Cali 4x12");
    ASSERT_GE(cali, 0);
    auto amplifier = KavaroTest::makeInstance(Kavaro::Model::MarshallJCM800HotModV2);
    KavaroAudioProcessor chain(manager, 44100.0f);
    chain.setProcessor(4, amplifier.get());
    // A reference, so each later check sees the newest load handed over without fetching it again.
    auto& received = KavaroTest::standIn(*amplifier, 0).lastLoad;
    const auto defaultLoad = KavaroAudioProcessor::getDefaultSpeakerLoad();
    const auto* transparentGrid = KavaroCabinet::getTransparentCabinet()->irHandler.get();

    auto gridOf = [&](int cabinet, int channel)
    { return chain.getBuiltInCabinet(cabinet, channel).getActiveCore().getRadialCabinet().getIRHandler(); };
    EXPECT_EQ(chain.getLoadedCabinetIndex(0), -1);
    EXPECT_EQ(gridOf(0, 0), transparentGrid);

    // With the balance at 0 the load comes from cabinet 1 only, so R0 can be compared exactly even
    // though cabinet 2 has a model as well.
    chain.setParameterValue(22, 0.0f); // cabinet 1 alone
    chain.setMetadataValue("Cab2Model", Variant("Cali 4x12"));
    struct Case
    {
        Variant model;
        int loadedIndex;
        double r0;
    };
    // The good model comes first, so the unknown name after it has to drop a loaded grid and load,
    // not merely leave the defaults in place. A number and a null end in the same state as an
    // unknown name.
    const Case cases[] = {{Variant("Cali 4x12"), cali, 31.0},
                          {Variant("No Such Cabinet"), -1, defaultLoad.R0},
                          {Variant("Damaged"), -1, defaultLoad.R0},
                          {Variant(12.0), -1, defaultLoad.R0},
                          {Variant(), -1, defaultLoad.R0}};
    for (const Case& c : cases)
    {
        chain.setMetadataValue("Cab1Model", c.model);
        const std::string what = c.model.isString() ? c.model.stringValue().toStdString() : "not a name";
        EXPECT_EQ(chain.getLoadedCabinetIndex(0), c.loadedIndex) << what;
        const auto* grid =
            c.loadedIndex >= 0 ? manager.getCabinet(c.loadedIndex)->irHandler.get() : transparentGrid;
        // Each core of both channels is checked, as a switch of the active core would otherwise
        // bring back an old grid.
        for (int channel = 0; channel < 2; ++channel)
            for (int core = 0; core < Pyravin::Vevizu4::numCores; ++core)
                EXPECT_EQ(chain.getBuiltInCabinet(0, channel).getCore(core).getRadialCabinet().getIRHandler(),
                          grid)
                    << what;
        EXPECT_EQ(received.R0, c.r0) << what;
        EXPECT_EQ(chain.getLoadedCabinetIndex(1), cali) << what;
        EXPECT_EQ(gridOf(1, 1), manager.getCabinet(cali)->irHandler.get()) << what;
    }
    chain.setMetadataValue("Cab1Model", Variant("Cali 4x12"));
    EXPECT_EQ(received.RP, 14000.0);
    // Both cabinets now hold the same model, so an even blend gives 0.5 * 31 + 0.5 * 31 = 31.
    chain.setParameterValue(22, 0.5f);
    EXPECT_DOUBLE_EQ(received.R0, 31.0);
    chain.setMetadataValue("Cab1Model", Variant());
    // Clearing cabinet 1 must send a new load by itself: half from the model still in cabinet 2,
    // half from the default.
    EXPECT_DOUBLE_EQ(received.R0, 0.5 * 31.0 + 0.5 * defaultLoad.R0);
    chain.removeProcessor(4);
    fs::remove_all(folder);
}
