// The cabinet archive reader, over archives written by Python's zipfile, json and scipy's WAV writer
// (tests/Source/cabinet/reference/make_cabinet_archives.py).

#include "cabinet/KavaroCabinet.h"
#include "cabinet/KavaroCabinetManager.h"

#include "pyravin_core/containers/HeapBlock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Pyravin;

namespace
{
// Reads archives straight from the folder the script wrote them to. The tests do not change them,
// so one set serves the whole suite.
class KavaroCabinetTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The name differs from the folder used by the library tests and carries the process id,
        // so suites running side by side do not remove each other's files.
        folder = std::filesystem::path(PYRAVIN_TEST_BINARY_DIR) / "cabinet" /
                 ("archives-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        const std::string command = "/usr/bin/python3 " PYRAVIN_TEST_SOURCE_DIR
                                    "/tests/Source/cabinet/reference/make_cabinet_archives.py '" +
                                    folder.string() + "'";
        generated = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }
    void SetUp() override { ASSERT_TRUE(generated) << "the archive writer failed"; }

    /** Reads the archive the way the cabinet library does: whole into memory, then opened from there. */
    static std::unique_ptr<KavaroCabinet> read(const std::string& name)
    {
        // A name that does not exist is not reported here: the stream yields nothing and the
        // archive is opened over an empty block.
        std::ifstream in(folder / name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The block and the archive both end with this function, while the cabinet is returned.
        // What the tests read from it must therefore not depend on either of them.
        HeapBlock<unsigned char> block(static_cast<int64_t>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), block.data);
        const ZipFile archive(block);
        return std::make_unique<KavaroCabinet>(archive);
    }

    static inline std::filesystem::path folder;
    static inline bool generated = false;
};

// Gives the sample expected at a place in the grid. The four indexes form a number from 0 to 15
// and k adds hundredths: r = 1, a = 0, z = 1, w = 1, k = 3 gives 11.03. With two points on each
// axis and eight samples no two places share a value, so a swapped axis or a shifted sample shows
// up.
float codedSample(int r, int a, int z, int w, int k)
{
    return static_cast<float>(((r * 2 + a) * 2 + z) * 2 + w + k / 100.0);
}
} // namespace

TEST_F(KavaroCabinetTest, AGoodArchiveFillsTheGridAndTakesItsSettings)
{
    const auto cabinet = read("good.kvc");
    EXPECT_TRUE(cabinet->result.success);
    // A cabinet that loaded still carries this text, and its code is 0 just as in the failing
    // cases below. Success is told by the flag alone.
    EXPECT_EQ(cabinet->result.message.toStdString(), "Not initialized");
    EXPECT_EQ(cabinet->result.code, 0);
    ASSERT_NE(cabinet->irHandler, nullptr);
    const auto& grid = *cabinet->irHandler;
    EXPECT_EQ(grid.radiusCount, 2);
    EXPECT_EQ(grid.angleCount, 2);
    EXPECT_EQ(grid.zCount, 2);
    EXPECT_EQ(grid.wCount, 2);
    EXPECT_EQ(grid.irLength, 8);
    EXPECT_EQ(grid.irSampleRate, 48000.0f);
    EXPECT_TRUE(grid.sdd);
    // The expected value needs the f suffix: 0.1f and 0.1 are different numbers, and the
    // comparison is exact.
    EXPECT_EQ(grid.zmin, 0.1f);
    EXPECT_EQ(grid.zmax, 1.1f);
    EXPECT_EQ(grid.rgl, 6.0f);
    EXPECT_EQ(grid.zgl, 3.0f);
    EXPECT_EQ(grid.wgl, 1.5f);
    EXPECT_EQ(grid.gainOffset, 0.0f);
    // The grid has 16 cells but 12 files fill it: the centre needs 4, one for each z and w, and
    // serves both directions with them, while the outer radius needs all 8.
    EXPECT_EQ(cabinet->irFiles.size(), 12);

    const SpeakerReactiveLoad& load = cabinet->speakerLoad;
    // Both lists must keep the same order, since they are compared by position. The comparison is
    // exact, so a value such as 0.0031 must not have been rounded to float on its way.
    const double expectedLoad[] = {31.0, 1.5, 60.0, 8.0, 3.5, 14000.0, 0.01, 0.0004, 0.0005, 0.0025, 0.0031};
    const double actualLoad[] = {load.R0, load.R1, load.R2, load.R3, load.R4, load.RP,
                                 load.RX, load.C1, load.L1, load.L2, load.L3};
    for (int k = 0; k < 11; ++k)
        EXPECT_EQ(actualLoad[k], expectedLoad[k]) << k;

    for (int r = 0; r < 2; ++r)
        for (int a = 0; a < 2; ++a)
            for (int z = 0; z < 2; ++z)
                for (int w = 0; w < 2; ++w)
                {
                    const float* ir = grid.getIR(r, a, z, w);
                    ASSERT_NE(ir, nullptr);
                    // At radius 0 the expected direction is set to 0 whatever a is, which checks
                    // that the centre was copied to the second direction.
                    for (int k = 0; k < 8; ++k) // the centre holds direction 0's response for both directions
                        EXPECT_FLOAT_EQ(ir[k], codedSample(r, r == 0 ? 0 : a, z, w, k)) << r << a << z << w;
                }
}

TEST_F(KavaroCabinetTest, OtherNamesAreIgnoredAndALaterEntryForACellWins)
{
    const auto cabinet = read("extras.kvc");
    ASSERT_TRUE(cabinet->result.success) << cabinet->result.message.toStdString();
    // The coded value of this cell would be 15, so 100 can come only from the entry that replaced
    // it. The next check shows that another cell kept its coded value.
    EXPECT_FLOAT_EQ(cabinet->irHandler->getIR(1, 1, 1, 1)[0], 100.0f);
    EXPECT_FLOAT_EQ(cabinet->irHandler->getIR(1, 0, 0, 0)[0], codedSample(1, 0, 0, 0, 0));
    EXPECT_EQ(cabinet->irFiles.size(), 13);
}

TEST_F(KavaroCabinetTest, ValuesReadAsTheirJsonKindsAllow)
{
    const auto withoutRp = read("load_without_rp.kvc");
    ASSERT_TRUE(withoutRp->result.success);
    EXPECT_EQ(withoutRp->speakerLoad.RP, 0.0); // an absent key reads 0, not the default
    const auto pointRate = read("rate_with_point.kvc");
    ASSERT_TRUE(pointRate->result.success);
    EXPECT_EQ(pointRate->irHandler->irSampleRate, 48000.0f);
}

TEST_F(KavaroCabinetTest, BadArchivesFailWithTheirMessage)
{
    // The messages are held as strings so that the table can refer to them and the comparison
    // below is made on text, not on pointers.
    const std::string noConfig = KavaroCabinet::noConfigMessage;
    const std::string unreadable = KavaroCabinet::unreadableConfigMessage;
    const std::string badConfig = KavaroCabinet::badConfigMessage;
    const std::string incomplete = KavaroCabinet::incompleteConfigMessage;
    const std::string unreadableIR = KavaroCabinet::unreadableIRMessage;
    const std::string badIR = KavaroCabinet::badIRMessage;
    struct Case
    {
        const char* archive;
        const std::string& message;
        // Tells how far the reading came. A cabinet refused over its description has no grid,
        // while one refused over an entry or an empty cell keeps the grid it had begun to fill.
        bool hasGrid;
    };
    const Case cases[] = {
        {"no_config.kvc", noConfig, false},
        {"config_in_folder.kvc", noConfig, false},
        {"not_zip.kvc", noConfig, false},
        {"config_bad_crc.kvc", unreadable, false},
        {"config_empty.kvc", badConfig, false},
        {"config_blank.kvc", badConfig, false},
        {"config_array.kvc", badConfig, false},
        {"config_broken.kvc", badConfig, false},
        {"count_as_double.kvc", badConfig, false},
        {"no_render.kvc", incomplete, false},
        {"irs_not_object.kvc", incomplete, false},
        // Grids the processors cannot interpolate: refused before the grid is made.
        {"one_radius.kvc", incomplete, false},
        {"three_directions.kvc", incomplete, false},
        {"no_length.kvc", incomplete, false},
        {"rate_as_text.kvc", incomplete, false},
        {"ir_bad_crc.kvc", unreadableIR, true},
        {"ir_not_audio.kvc", badIR, true},
        // Entries that cannot be placed or played, and a grid left with an empty cell.
        {"ir_too_short.kvc", badIR, true},
        {"ir_not_finite.kvc", badIR, true},
        {"index_outside.kvc", badIR, true},
        {"index_negative.kvc", badIR, true},
        {"name_too_short.kvc", badIR, true},
        {"direction_beyond_count.kvc", badIR, true},
        {"cell_missing.kvc", badIR, true},
    };
    for (const Case& c : cases)
    {
        const auto cabinet = read(c.archive);
        EXPECT_FALSE(cabinet->result.success) << c.archive;
        EXPECT_EQ(cabinet->result.code, 0) << c.archive;
        EXPECT_EQ(cabinet->result.message.toStdString(), c.message) << c.archive;
        // The pointer is the sign of which stage failed, so it is checked together with the
        // message.
        EXPECT_EQ(cabinet->irHandler != nullptr, c.hasGrid) << c.archive;
        if (cabinet->irHandler != nullptr)
        {
            EXPECT_FALSE(cabinet->irHandler->sdd) << c.archive; // render settings are copied only at the end
        }
        else
        {
            // Without a grid the speaker load was never taken over and keeps its default. This
            // differs from a description that loads but lacks the key, where RP reads 0.
            EXPECT_EQ(cabinet->speakerLoad.RP, 14382.0) << c.archive;
        }
    }
}

TEST(KavaroCabinet, EntryNamesGiveTheirCellByCharacterPosition)
{
    struct Case
    {
        const char* name;
        int radius, angle, z, w;
    };
    // Characters 3 and 4 give z, character 7 the side, 8 and 9 the radius, 12 and 13 w. L gives
    // angle 1, while R and C give 0. Numbers may start with a space or a sign and end at the first
    // other character: " 7" is 7, "7x" is 7, "-1" is -1 and "x7" is 0.
    const Case cases[] = {
        {"Pxx03xxL05xx02.wav", 5, 1, 3, 2}, {"Pxx03xxR00xx02.wav", 0, 0, 3, 2},
        {"Pxx03xxC05xx02.wav", 5, 0, 3, 2}, {"Pxx 7xxL7xxx-1.wav", 7, 1, 7, -1},
        {"Pxxx7xxRx7xx05.wav", 0, 0, 0, 5},
    };
    // The transparent cabinet serves here as an object to call resolveIndexes on, so no archive is
    // needed.
    const KavaroCabinet* transparent = KavaroCabinet::getTransparentCabinet();
    for (const Case& c : cases)
    {
        // Starting at -1 shows that an expected 0 was really written and not simply left in place.
        int radius = -1, angle = -1, z = -1, w = -1;
        transparent->resolveIndexes(String(c.name), radius, angle, z, w);
        EXPECT_EQ(radius, c.radius) << c.name;
        EXPECT_EQ(angle, c.angle) << c.name;
        EXPECT_EQ(z, c.z) << c.name;
        EXPECT_EQ(w, c.w) << c.name;
    }
}

// The transparent cabinet stands in for any cabinet that failed, so it must be one shared object
// with a complete grid: the library tests recognise it by its address.
TEST(KavaroCabinet, TheTransparentCabinetIsOneNeutralGrid)
{
    KavaroCabinet* transparent = KavaroCabinet::getTransparentCabinet();
    EXPECT_EQ(transparent, KavaroCabinet::getTransparentCabinet());
    EXPECT_TRUE(transparent->result.success);
    EXPECT_EQ(transparent->result.message.toStdString(), "Transparent Cabinet");
    EXPECT_EQ(transparent->speakerLoad.R1, 4.0);
    EXPECT_EQ(transparent->speakerLoad.C1, 1e-12);
    ASSERT_NE(transparent->irHandler, nullptr);
    const auto& grid = *transparent->irHandler;
    EXPECT_EQ(grid.irLength, 64);
    EXPECT_EQ(grid.irSampleRate, 44100.0f);
    EXPECT_FALSE(grid.sdd);
    EXPECT_TRUE(grid.isComplete());
    // A first sample of 1 followed by zeros is a unit impulse, and convolution with it returns the
    // signal unchanged.
    const float* impulse = grid.getIR(1, 1, 1, 1);
    EXPECT_EQ(impulse[0], 1.0f);
    for (int i = 1; i < 64; ++i)
        EXPECT_EQ(impulse[i], 0.0f);
}

TEST_F(KavaroCabinetTest, TheEdgesOfTheAcceptedRatesAndValuesLoad)
{
    // These are the last accepted values. Their counterparts just beyond, rate_7999, rate_384001
    // and ir_beyond_1000, are in the list of refused archives further down, so moving a limit in
    // either direction makes one of the two tests fail.
    for (const char* archive : {"rate_8000.kvc", "rate_384000.kvc", "ir_of_1000.kvc"})
    {
        const auto cabinet = read(archive);
        EXPECT_TRUE(cabinet->result.success) << archive << ": " << cabinet->result.message.toStdString();
    }
}

namespace
{
/** Archives that once exhausted memory or time or played non-finite output
    (make_cabinet_archives.py ... hostile). */
class HostileCabinetTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The extra argument makes the script write the other set of archives, which therefore
        // gets a folder of its own.
        folder = std::filesystem::path(PYRAVIN_TEST_BINARY_DIR) / "cabinet" /
                 ("hostile-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        const std::string command = "/usr/bin/python3 " PYRAVIN_TEST_SOURCE_DIR
                                    "/tests/Source/cabinet/reference/make_cabinet_archives.py '" +
                                    folder.string() + "' hostile";
        generated = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder); }
    void SetUp() override { ASSERT_TRUE(generated) << "the archive writer failed"; }

    struct Case
    {
        const char* archive;
        const char* message;
    };
    // Both tests below take their archives from this list, so a new row is checked in each of
    // them. The second test copies by file name, which means that names must be unique.
    static std::vector<Case> cases()
    {
        const char* incomplete = KavaroCabinet::incompleteConfigMessage;
        // Several rows lie one step past a limit: 2 s at 48 kHz is 96000 samples, so 96001 is
        // refused. For the products, 2^49 is a multiple of 2^32 and would look like 0 cells in 32
        // bits, which is why a check on the truncated product would not catch it.
        return {
            {"counts_thousand.kvc", incomplete},    // 2e9 cells: 8 GB once allocated before the check
            {"counts_near_2_31.kvc", incomplete},   // a cell count that overflows 32 bits
            {"counts_wrapping.kvc", incomplete},    // 2^49 cells, 0 modulo 2^32
            {"cells_beyond_limit.kvc", incomplete}, // 2^18 cells
            {"axis_beyond_limit.kvc", incomplete},  // 257 points on an axis
            {"negative_counts.kvc", incomplete},    // a positive product of negative counts
            {"length_near_2_31.kvc", incomplete},   // 2^31 - 1 samples
            {"length_beyond_2s.kvc", incomplete},   // 96001 samples at 48 kHz
            {"rate_milli.kvc", incomplete},         // threw std::length_error while building kernels
            {"rate_20.kvc", incomplete},            // cost 8 s per second of audio
            {"rate_7999.kvc", incomplete},          // below 8 kHz
            {"rate_384001.kvc", incomplete},        // above 384 kHz
            {"rate_1e30.kvc", incomplete},          // never returned from the resampler
            {"rate_negative.kvc", incomplete},
            {"load_beyond_double.kvc", KavaroCabinet::badConfigMessage},  // an infinite speaker-load value
            {"render_beyond_float.kvc", KavaroCabinet::badConfigMessage}, // zmax infinite as a float
            {"ir_huge_values.kvc", KavaroCabinet::badIRMessage},          // finite 3e38: non-finite output
            {"ir_beyond_1000.kvc", KavaroCabinet::badIRMessage},
            {"config_bomb.kvc", KavaroCabinet::unreadableConfigMessage}, // 2 MB description
            {"entry_bomb.kvc", KavaroCabinet::unreadableIRMessage},      // 2 MB entry for 8 samples
            {"entries_bomb.kvc", KavaroCabinet::unreadableIRMessage},    // 300 MB to inflate in all
        };
    }

    static inline std::filesystem::path folder;
    static inline bool generated = false;
};
} // namespace

TEST_F(HostileCabinetTest, EveryHostileArchiveIsRefusedWithItsMessage)
{
    for (const Case& c : cases())
    {
        std::ifstream in(folder / c.archive, std::ios::binary);
        // Without this check a misspelt or unwritten archive could be refused for being empty and
        // be mistaken for the refusal under test.
        ASSERT_TRUE(in.good()) << c.archive;
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        HeapBlock<unsigned char> block(static_cast<int64_t>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), block.data);
        ZipFile archive(block);
        // The limit has to be in place before the cabinet is constructed, because the constructor
        // does the reading and its result is final afterwards.
        archive.setMaximumEntrySize(KavaroCabinetManager::maximumEntrySize);
        const KavaroCabinet cabinet(archive);
        EXPECT_FALSE(cabinet.result.success) << c.archive;
        EXPECT_EQ(cabinet.result.message.toStdString(), c.message) << c.archive;
    }
}

// The cabinet library in a child process limited to 1 GiB of address space: every hostile archive is refused
// within 2 s of processor time and nothing is thrown. (Under the sanitizers, whose shadow memory needs far
// more address space, the limit is left out and the time bound is wider.)
TEST_F(HostileCabinetTest, TheLibraryRefusesEveryHostileArchiveWithinBoundedMemoryAndTime)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr bool limitMemory = false;
    constexpr double secondsPerArchive = 20.0;
#else
    constexpr bool limitMemory = true;
    constexpr double secondsPerArchive = 2.0;
#endif
    // The path is made before the fork, so parent and child use the same folder even though their
    // process ids differ.
    const auto library = std::filesystem::path(PYRAVIN_TEST_BINARY_DIR) / "cabinet" /
                         ("hostile-library-" + std::to_string(::getpid()));
    std::filesystem::remove_all(library);
    std::filesystem::create_directories(library);
    for (const Case& c : cases())
        std::filesystem::copy_file(folder / c.archive, library / c.archive);
    // The count is taken in the parent, so the child can tell whether the scan listed every
    // archive copied.
    const int archiveCount = static_cast<int>(cases().size());

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // A failed assertion in the child would be recorded only in the child's copy of the test
    // state, so the child reports through its exit code. It leaves by _exit, which skips the
    // destructors, the rest of the test run and the suite's teardown that would delete the shared
    // folder.
    if (child == 0)
    {
        // Exit codes: 0 all refused in time; 10 + k archive k loaded; 100 + k too slow; 3 an exception.
        if (limitMemory)
        {
            // Both the soft and the hard limit are 2^30 bytes. The limit is set after the fork and
            // so does not touch the test process itself. If it cannot be set, the child ends with
            // code 2 and does not go on unlimited.
            const rlimit limit{rlim_t(1) << 30, rlim_t(1) << 30};
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                ::_exit(2);
        }
        // Running out of address space normally appears as std::bad_alloc, which ends as code 3
        // like any other exception.
        try
        {
            KavaroCabinetManager manager(File(String(library.string())), String("kvc"));
            // Code 4 means that the scan did not list all the archives, in which case the loop
            // would have covered too few.
            if (manager.getCabinetReferences().size() != archiveCount)
                ::_exit(4);
            // k follows the manager's sorted order and not the order of cases(): index 0 is
            // axis_beyond_limit.kvc, 1 is cells_beyond_limit.kvc and 2 is config_bomb.kvc.
            for (int k = 0; k < archiveCount; ++k)
            {
                // The bound is on the processor time the reading takes (a loaded machine must not make
                // the test fail); a hang shows in the wall-clock time as well.
                const std::clock_t cpuStarted = std::clock();
                const auto started = std::chrono::steady_clock::now();
                const Result result = manager.loadCabinet(k);
                const double cpu = static_cast<double>(std::clock() - cpuStarted) / CLOCKS_PER_SEC;
                const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
                // Both the returned result and the stored state must say that the load failed, as
                // later calls go by the state.
                if (result.success || !manager.getCabinetReferences()[k].isFailed())
                    ::_exit(10 + k);
                // The wall-clock bound is 15 times the processor bound, 30 s in a normal build, so
                // it reacts to a load that sleeps or blocks and not to a busy machine.
                if (cpu > secondsPerArchive || took.count() > 15.0 * secondsPerArchive)
                {
                    // stderr is unbuffered, so the line gets out even though _exit flushes
                    // nothing.
                    std::fprintf(stderr, "archive %d: %.2f s of processor time, %.2f s in all\n", k, cpu,
                                 took.count());
                    ::_exit(100 + k);
                }
                // A refused archive must be answered with the transparent cabinet. A failure here
                // shares the code 10 + k with an archive that loaded.
                if (manager.getCabinet(k) != manager.getTransparentCabinet())
                    ::_exit(10 + k);
            }
        }
        catch (...)
        {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The copies are removed before the assertions, so they do not stay behind when one of them
    // ends the test.
    std::filesystem::remove_all(library);
    // The exit code has a meaning only if the child ended by itself. A crash ends it by a signal
    // and is reported here by number.
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    const int code = WEXITSTATUS(status);
    // The larger range is tested first: 112 means that index 12 was too slow, 13 that index 3
    // loaded, and 3 is shown as a plain failure. An exit status has 8 bits, and 10 + k must stay
    // below 100, so the scheme holds for up to 90 archives; the list has 21.
    EXPECT_EQ(code, 0) << (code >= 100  ? "too slow: archive index " + std::to_string(code - 100)
                           : code >= 10 ? "loaded: archive index " + std::to_string(code - 10)
                                        : "failure " + std::to_string(code));
}
