// The cabinet archive generator: its archives read back with Python's zipfile, json and scipy's WAV reader,
// and their responses, measured with numpy's FFT, behave like a miked 4x12 loudspeaker.

#include "cabinets/CabinetArchiveWriter.h"

#include "PythonScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Pyravin::Cabinets;

namespace
{
std::filesystem::path writeArchive(const CabinetArchiveWriter& cabinet)
{
    const auto folder = std::filesystem::path(PYRAVIN_TEST_BINARY_DIR) / "cabinet" /
                        ("generated-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto path = folder / (cabinet.getName() + ".kvc");
    const auto bytes = cabinet.build();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

/** Mean of a response in dB over the bands between lowHz and highHz. */
double bandLevel(const std::vector<double>& frequencies, const std::vector<double>& db, double lowHz,
                 double highHz)
{
    double sum = 0.0;
    int count = 0;
    for (size_t i = 0; i < frequencies.size(); ++i)
        if (frequencies[i] >= lowHz && frequencies[i] <= highHz)
        {
            sum += db[i];
            ++count;
        }
    return sum / count;
}
} // namespace

TEST(CabinetGenerator, EntryNamesCarryTheGridIndexesAtTheirCharacterPositions)
{
    struct Case
    {
        int radius, angle, z, w;
        const char* expected;
    };
    for (const Case& c : {Case{0, 0, 0, 0, "PZ_00_DC00_W00.wav"}, Case{0, 1, 2, 1, "PZ_02_DC00_W01.wav"},
                          Case{4, 0, 1, 2, "PZ_01_DR04_W02.wav"}, Case{3, 1, 2, 0, "PZ_02_DL03_W00.wav"}})
    {
        const std::string name = CabinetArchiveWriter::entryName(c.radius, c.angle, c.z, c.w);
        EXPECT_EQ(name, c.expected);
        EXPECT_EQ(std::stoi(name.substr(3, 2)), c.z);
        EXPECT_EQ(std::stoi(name.substr(8, 2)), c.radius);
        EXPECT_EQ(std::stoi(name.substr(12, 2)), c.w);
        const bool angleZero = name[7] == 'R' || name[7] == 'C';
        EXPECT_EQ(angleZero, c.radius == 0 || c.angle == 0) << name;
    }
}

TEST(CabinetGenerator, IsDeterministicAndNamesEveryCabinetTheViewsExpect)
{
    const auto cabinets = allCabinets();
    std::set<std::string> names;
    for (const auto& cabinet : cabinets)
        names.insert(cabinet.getName());
    for (const char* model :
         {"4x12 Gasoline V30", "4x12 Gasoline K100", "4x12 Brit G12M TL", "4x12 Brit G12M TR",
          "4x12 Cali Rect V30 BR", "4x12 Cali Rect V30 TL", "4x12 Eagle Pro V30 BR", "4x12 Eagle Pro V30 BL"})
        for (const char* microphone : {"Dyn 57", "Dyn 201"})
            EXPECT_EQ(names.count(std::string(model) + " - " + microphone), 1u) << model << microphone;
    EXPECT_EQ(names.size(), cabinets.size());

    const auto first = cabinets.front().build();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, allCabinets().front().build());
}

TEST(CabinetGenerator, ArchivesReadBackAndSoundLikeAMikedSpeaker)
{
    for (const auto& cabinet : allCabinets())
    {
        SCOPED_TRACE(cabinet.getName());
        const auto arrays =
            PyravinTest::runPythonScript("tests/src/cabinet/reference/cabinet_archive_reference.py",
                                         "'" + writeArchive(cabinet).string() + "'");
        ASSERT_EQ(arrays.size(), 7u);
        const auto& facts = arrays[0];
        const std::vector<double> expectedFacts = {1, 82, 81, 5, 2, 3, 3, 2048, 48000, 1};
        for (size_t i = 0; i < expectedFacts.size(); ++i)
            EXPECT_EQ(facts[i], expectedFacts[i]) << "fact " << i;
        EXPECT_LT(facts[10], facts[11]); // zmin < zmax
        EXPECT_EQ(facts[15], 1.0);       // every sample finite
        EXPECT_EQ(facts[16], 1.0);       // every entry mono float at sr with ns frames
        EXPECT_LT(facts[17], 1.0);

        const auto& f = arrays[1];
        const auto& centre = arrays[2];
        const auto& far = arrays[6];
        // A closed-box resonance with the proximity bass above it, and the roll-off below.
        size_t lowPeak = 0;
        for (size_t i = 0; i < f.size(); ++i)
            if (f[i] >= 40.0 && f[i] <= 300.0 && (lowPeak == 0 || centre[i] > centre[lowPeak]))
                lowPeak = i;
        EXPECT_GE(f[lowPeak], 70.0);
        EXPECT_LE(f[lowPeak], 200.0);
        EXPECT_LT(bandLevel(f, centre, 30.0, 40.0), centre[lowPeak] - 15.0);
        // Cone break-up: peaks and dips of several dB between 1.5 and 5 kHz, then the roll-off.
        const auto from = std::find_if(f.begin(), f.end(), [](double x) { return x >= 1500.0; }) - f.begin();
        const auto to = std::find_if(f.begin(), f.end(), [](double x) { return x > 5000.0; }) - f.begin();
        const auto [low, high] = std::minmax_element(centre.begin() + from, centre.begin() + to);
        EXPECT_GT(*high - *low, 5.0);
        EXPECT_LT(bandLevel(f, centre, 8000.0, 12000.0), bandLevel(f, centre, 1000.0, 3000.0) - 15.0);
        // Towards the surround on either side, and off axis, the highs fall.
        const double centreHighs = bandLevel(f, centre, 3000.0, 6000.0);
        EXPECT_LT(bandLevel(f, arrays[3], 3000.0, 6000.0), centreHighs - 6.0);
        EXPECT_LT(bandLevel(f, arrays[4], 3000.0, 6000.0), centreHighs - 6.0);
        EXPECT_LT(bandLevel(f, arrays[5], 3000.0, 6000.0), centreHighs - 3.0);
        // Farther away the proximity bass goes.
        const double nearBass = bandLevel(f, centre, 80.0, 200.0) - bandLevel(f, centre, 1000.0, 3000.0);
        const double farBass = bandLevel(f, far, 80.0, 200.0) - bandLevel(f, far, 1000.0, 3000.0);
        EXPECT_LT(farBass, nearBass - 1.5);
    }
}
