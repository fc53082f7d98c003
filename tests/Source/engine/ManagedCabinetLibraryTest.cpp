#include "engine/cabinet/ManagedCabinetLibrary.h"
#include "ChainFixtures.h"
#include "engine/chain/KavaroAudioProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

// A cabinet model named in the metadata hands its archive's loudspeaker load (written by Python's zipfile and
// json) to the amplifier; an unknown name gives the transparent cabinet's load.
TEST(ManagedCabinetLibrary, CabinetModelsFeedTheirSpeakerLoadToTheAmplifier)
{
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const fs::path folder =
        fs::path(PYRAVIN_TEST_BINARY_DIR) / ("engine-cabinets-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    const std::string command = "/usr/bin/python3 " PYRAVIN_TEST_SOURCE_DIR
                                "/tests/Source/cabinet/reference/make_cabinet_archives.py '" +
                                folder.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    fs::create_directories(folder / "library");
    // The file name without its extension is the name the metadata asks for below.
    fs::copy_file(folder / "good.kvc", folder / "library" / "Cali 4x12.kvc");

    KavaroCabinetManager manager(Pyravin::File(Pyravin::String((folder / "library").string())), "kvc");
    ManagedCabinetLibrary library(manager);
    auto amplifier = KavaroTest::makeInstance(Kavaro::Model::MarshallJCM800HotModV2);
    KavaroAudioProcessor chain(library, 44100.0f);
    chain.setProcessor(4, amplifier.get());
    // A reference, so each check below reads the load as the latest change left it.
    auto& received = KavaroTest::standIn(*amplifier, 0).lastLoad;

    chain.setParameterValue(22, 0.0f); // cabinet 1 alone
    chain.setMetadataValue("Cab1Model", Pyravin::Variant("Cali 4x12"));
    EXPECT_EQ(received.R0, 31.0);
    EXPECT_EQ(received.RP, 14000.0);
    chain.setParameterValue(22, 0.5f);
    // At 0.5 both cabinets count half: 15.5 from the archive's 31.0, plus half the default load's
    // R0 for cabinet 2.
    EXPECT_DOUBLE_EQ(received.R0, 0.5 * 31.0 + 0.5 * KavaroCabinetLibrary::getDefaultSpeakerLoad().R0);
    chain.setMetadataValue("Cab1Model", Pyravin::Variant("No Such Cabinet"));
    EXPECT_EQ(received.R1, KavaroCabinetLibrary::getDefaultSpeakerLoad().R1);
    chain.removeProcessor(4);
    fs::remove_all(folder);
}
