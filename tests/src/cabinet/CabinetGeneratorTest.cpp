// The cabinet archive generator: its archives read back with Python's zipfile, json and scipy's WAV reader,
// and their responses, measured with numpy's FFT, behave like a miked 4x12 loudspeaker.

#include "cabinets/CabinetArchiveWriter.h"

#include "PythonScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

namespace
{
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

/** The cabinet family: the model's name without its speaker position ("Brit G12M" of "4x12 Brit G12M TL"). */
std::string familyOf(const std::string& model)
{
    std::string family = model;
    for (const char* position : {" TL", " TR", " BR", " BL"})
        if (family.size() > 3 && family.compare(family.size() - 3, 3, position) == 0)
            family.resize(family.size() - 3);
    return family;
}

std::string speakerTypeOf(const std::string& model)
{
    for (const char* type : {"V30", "G12M", "K100"})
        if (model.find(type) != std::string::npos)
            return type;
    return {};
}
} // namespace

// How far apart two cabinets sound: the RMS of the dB difference of their centre responses, smoothed to
// 1/6 octave from 80 Hz to 8 kHz, after the best level match. Real close-miked 4x12 cabinets of different
// makes differ by about 5 dB on this measure.
TEST(CabinetGenerator, CabinetsAndMicrophonesHaveVoicesOfTheirOwn)
{
    const auto cabinets = allCabinets();
    std::string arguments;
    std::vector<std::string> models, microphones;
    for (const auto& cabinet : cabinets)
    {
        arguments += " '" + writeArchive(cabinet).string() + "'";
        const std::string name = cabinet.getName();
        const auto separator = name.find(" - ");
        models.push_back(name.substr(0, separator));
        microphones.push_back(name.substr(separator + 3));
    }
    const auto arrays =
        PyravinTest::runPythonScript("tests/src/cabinet/reference/cabinet_voice_reference.py", arguments);
    ASSERT_EQ(arrays.size(), 3u);
    const size_t n = cabinets.size();
    ASSERT_EQ(arrays[0].size(), n * n);
    const auto distance = [&](size_t a, size_t b) { return arrays[0][a * n + b]; };

    // Between cabinets, one microphone at a time.
    for (const std::string microphone : {"Dyn 57", "Dyn 201"})
    {
        SCOPED_TRACE(microphone);
        std::vector<double> families, types;
        for (size_t a = 0; a < n; ++a)
            for (size_t b = a + 1; b < n; ++b)
            {
                if (microphones[a] != microphone || microphones[b] != microphone)
                    continue;
                const std::string familyA = familyOf(models[a]), familyB = familyOf(models[b]);
                if (familyA == familyB)
                    EXPECT_GE(distance(a, b), 1.5) << models[a] << " and " << models[b];
                else
                    families.push_back(distance(a, b));
                if (speakerTypeOf(models[a]) != speakerTypeOf(models[b]))
                    types.push_back(distance(a, b));
            }
        EXPECT_GE(median(families), 4.0);
        EXPECT_GE(median(types), 5.0);
    }

    // Between the two microphones on each cabinet, and the microphone's difference is not one fixed filter:
    // its distance from the cone's acoustic centre and its reflections depend on the speaker.
    const auto& curves = arrays[2];
    const size_t points = curves.size() / n;
    std::vector<std::vector<double>> differences;
    for (size_t a = 0; a < n; ++a)
        for (size_t b = 0; b < n; ++b)
            if (models[a] == models[b] && microphones[a] == "Dyn 57" && microphones[b] == "Dyn 201")
            {
                EXPECT_GE(distance(a, b), 2.5) << models[a];
                std::vector<double> difference(points);
                for (size_t i = 0; i < points; ++i)
                    difference[i] = curves[a * points + i] - curves[b * points + i];
                differences.push_back(difference);
            }
    ASSERT_EQ(differences.size(), n / 2);
    double largestSpread = 0.0;
    for (size_t a = 0; a < differences.size(); ++a)
        for (size_t b = a + 1; b < differences.size(); ++b)
        {
            std::vector<double> d(points);
            for (size_t i = 0; i < points; ++i)
                d[i] = differences[a][i] - differences[b][i];
            const double mean = std::accumulate(d.begin(), d.end(), 0.0) / points;
            double sum = 0.0;
            for (double x : d)
                sum += (x - mean) * (x - mean);
            largestSpread = std::max(largestSpread, std::sqrt(sum / points));
        }
    EXPECT_GE(largestSpread, 0.5);

    // Cone break-up as fine structure: between 1 and 3 dB of 1/6-octave detail over the 1-octave trend.
    for (size_t a = 0; a < n; ++a)
    {
        EXPECT_GE(arrays[1][a], 1.0) << models[a] << " - " << microphones[a];
        EXPECT_LE(arrays[1][a], 3.0) << models[a] << " - " << microphones[a];
    }
}
