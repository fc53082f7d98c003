// What a loaded bank holds on the heap for presets that are not playing, measured through the allocator's own
// figures (bytes handed out and not given back) around the load the program makes at start.

#include "ProcessMemory.h"
#include "TempFolder.h"
#include "engine/application/KavaroProgramLayout.h"
#include "engine/application/PlayerFiles.h"
#include "engine/application/PluginProperties.h"
#include "pyravin_components/banks/ProgramBank.h"
#include "pyravin_components/banks/ProgramBankPersistenceManager.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace
{
using PyravinTest::heapInUseBytes;
using PyravinTest::statusBytes;

/** Whether the allocator's figures follow what is allocated (a sanitizer's allocator keeps its own). */
bool heapIsMeasurable()
{
    constexpr std::size_t probe = 8u << 20;
    const double before = heapInUseBytes();
    const auto block = std::make_unique<char[]>(probe);
    block[probe - 1] = 1;
    return heapInUseBytes() - before >= static_cast<double>(probe);
}
constexpr int presets = 1000;

/** A bank of presets "Preset 0" to "Preset 999" as the program writes them, each with one parameter moved. */
void addNumberedPresets(Pyravin::ProgramBank& bank, const Pyravin::Program& prototype)
{
    for (int i = 0; i < presets; ++i)
    {
        Pyravin::Program preset =
            Pyravin::Program::buildFromPrototype(("Preset " + std::to_string(i)).c_str(), prototype);
        preset.setParameterValue(i % preset.getNumParameters(), 0.25f);
        bank.addProgram(preset, false);
    }
}

/** The bank file at path loaded the way the program loads its banks at start; null when the load failed. */
std::unique_ptr<Pyravin::ProgramBank> loadedBank(const std::filesystem::path& path,
                                                 const Pyravin::Program& prototype)
{
    auto loaded =
        std::make_unique<Pyravin::ProgramBank>("Default", prototype, &PluginProperties::getInstance());
    Pyravin::JSONProgramBankPersistenceManager persistence(PlayerFiles::storeOf<PlayerFiles::banks>());
    if (!persistence.loadFromFile(Pyravin::File(path.c_str()), *loaded, nullptr).success)
        return nullptr;
    return loaded;
}

/** The text with every blank outside strings left out: one line, as a generator may write a bank. */
std::string compacted(const std::string& text)
{
    std::string out;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString && c == '\\' && i + 1 < text.size())
        {
            out.push_back(c);
            out.push_back(text[++i]);
            continue;
        }
        if (c == '"')
            inString = !inString;
        if (inString || (c != ' ' && c != '\n'))
            out.push_back(c);
    }
    return out;
}

/** A bank file in a folder of its own, with the prototype of its presets; skips where the heap cannot be
    measured. */
class StoredPresetMemoryFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!heapIsMeasurable())
            GTEST_SKIP() << "the allocator does not report the heap it hands out";
    }

    const Pyravin::Program prototype = KavaroProgramLayout::buildPrototype();
    PyravinTest::TempFolder folder;
    const std::filesystem::path path = folder.path() / "Large.bank";
};
} // namespace

// A bank of presets as the program writes them (every parameter and metadata entry): once loaded, the
// presets not playing hold at most twice the bytes of their file. The bank kept each one as a parsed tree of
// about twelve times its bytes before.
TEST_F(StoredPresetMemoryFaults, APresetNotPlayingHoldsAtMostTwiceItsBytesInTheFile)
{
    {
        Pyravin::ProgramBank bank("Large", prototype, &PluginProperties::getInstance());
        addNumberedPresets(bank, prototype);
        Pyravin::JSONProgramBankPersistenceManager persistence(PlayerFiles::storeOf<PlayerFiles::banks>());
        ASSERT_TRUE(persistence.saveToFile(Pyravin::File(path.c_str()), bank).success);
    }
    const auto fileBytes = static_cast<double>(std::filesystem::file_size(path));
    ASSERT_GT(fileBytes, presets * 2000.0) << "presets in the full form the program writes";

    const double before = heapInUseBytes();
    const std::unique_ptr<Pyravin::ProgramBank> loaded = loadedBank(path, prototype);
    const double held = heapInUseBytes() - before;
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->size(), presets + 1);
    EXPECT_LE(held, 2.0 * fileBytes) << "held " << held / fileBytes << " times the file's " << fileBytes
                                     << " bytes";
    EXPECT_EQ(loaded->getProgram(presets).getName().toStdString(), "Preset 999");
}

// The same bank written compactly (one line, as a generator or a hand edit may write it): its presets were
// read whole, the ordinary way, and the load peaked at about fourteen times the file's bytes. Now they cost
// what their bytes cost whatever the layout: at most twice the file once loaded; at the load's peak the
// file's text itself, the presets' own bytes and their outlines come to a little over three times.
TEST_F(StoredPresetMemoryFaults, ACompactlyWrittenBankCostsItsBytesDuringTheLoadToo)
{
    {
        Pyravin::ProgramBank bank("Large", prototype, &PluginProperties::getInstance());
        addNumberedPresets(bank, prototype);
        std::ofstream(path, std::ios::binary) << compacted(bank.toJSONText().toStdString());
    }
    const auto fileBytes = static_cast<double>(std::filesystem::file_size(path));
    ASSERT_GT(fileBytes, presets * 2000.0) << "presets in the full form the program writes";

    // The heap's free pages go back to the system, so that the load's use of them counts; writing 5 there
    // then sets the resident memory's peak back to its level of now.
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const double residentBefore = statusBytes("VmRSS");
    if (statusBytes("VmHWM") > residentBefore + fileBytes)
        GTEST_SKIP() << "the system does not let the resident memory's peak be set back";
    const double before = heapInUseBytes();
    const std::unique_ptr<Pyravin::ProgramBank> loaded = loadedBank(path, prototype);
    const double held = heapInUseBytes() - before;
    const double peak = statusBytes("VmHWM") - residentBefore;
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->size(), presets + 1);
    EXPECT_LE(held, 2.0 * fileBytes) << "held " << held / fileBytes << " times the file's bytes";
    EXPECT_LE(peak, 4.0 * fileBytes) << "peaked at " << peak / fileBytes << " times the file's " << fileBytes
                                     << " bytes";
    EXPECT_EQ(loaded->getProgram(presets).getName().toStdString(), "Preset 999");
}
