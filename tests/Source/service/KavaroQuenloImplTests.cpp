/*
 * Tests the bridge that turns presets from the service into programs, saves them into bank files
 * and auditions them, and the reporter that stores usage rows in a database. The fixture joins a
 * temporary banks folder, a test host with two banks and the bridge itself; a preset travels as
 * JSON text through a memory block into the bridge, and the results are read back from the host,
 * the bank files or the returned message. The client's sessions are static and shared by the
 * tests, so they are invalidated before each one. The fault tests make writing or locking fail and
 * check that the banks stay as they were.
 */
#include "engine/application/PluginProperties.h"
#include "integrations/quenlo/usage_reporting/AutoLoginManager.h"
#include "integrations/quenlo/usage_reporting/ReportHandler.h"
#include "integrations/quenlo/utils/QuenloSettings.h"
#include "services/KavaroQuenloImpl.h"
#include "services/KavaroUsageReportManager.h"
#include "services/QuenloProgram.h"

#include "FailingWrites.h"
#include "QuenloTestDoubles.h"
#include "TempFolder.h"

#include "pyravin_components/banks/ProgramBank.h"
#include "pyravin_core/platform/PlatformFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

namespace
{
using nlohmann::json;

// A preset as the service sends it. "name" and "Name" are two different members, because JSON keys
// are case-sensitive: the program's name is the capitalised one, while "name" and "userId" belong
// to the service and are what the tests look for to see them replaced or left out.
json presetJson(const std::string& programName)
{
    return json{{"name", "Service name"},
                {"Name", programName},
                {"Model", "Kavaro"},
                {"Author", "someone"},
                {"Parameters", json::array()},
                {"Attributes", {{"Read Only", false}, {"Copyable", true}, {"Bank", ""}, {"Version", 1}}},
                {"Metadata", json::object()},
                {"userId", "theirs"}};
}

// The order of the members matters: the host is built from the folder and the provider, and the
// bridge from the host, so each must be declared after what it uses. Destruction runs the other
// way round.
struct BridgeFixture : testing::Test
{
    PyravinTest::TempFolder folder;
    NoAccountProvider provider;
    PyravinTest::TestServiceHost host{PluginProperties::getInstance(), folder.path(), provider};
    KavaroQuenloImpl bridge{host};

    void SetUp() override
    {
        // An identity set by an earlier test in the same process would otherwise show up in the
        // presets loaded here.
        QuenloClient::sSessionAnon.invalidate();
        QuenloClient::sSessionUser.invalidate();
        auto& banks = host.getProgramBanks();
        // One program serves as the content of both banks, so each starts with a single program
        // named "First".
        Pyravin::Program first = Pyravin::Program::buildFromJSON(Pyravin::Variant());
        first.setName("First");
        banks.addProgramBank(Pyravin::ProgramBank("My Bank", first, &PluginProperties::getInstance()), true);
        // The read-only bank is there to show that it is not offered as a place to save; it still
        // counts in the number of banks.
        Pyravin::ProgramBank readOnly("Factory", first, &PluginProperties::getInstance());
        readOnly.setReadOnly(true);
        banks.addProgramBank(readOnly, false);
    }

    // Serialises the JSON and loads it as a full signal chain, the type that the bridge accepts.
    // The memory block copies the bytes, so the text need not outlive the call.
    std::shared_ptr<QuenloPluginInterface::ProgramInterface> load(const json& preset)
    {
        const std::string text = preset.dump();
        return bridge.loadProgramFromMemoryBlock(juce::MemoryBlock(text.data(), text.size()),
                                                 "full_signal_chain");
    }

    // Reads the bank from disk, so it shows what was really stored and not what the host holds in
    // memory. A missing file gives an empty string, which json::parse then rejects with an
    // exception.
    std::string bankFileText(const std::string& name) const
    {
        return juce::File(folder.file(name + ".bank")).loadFileAsString().toStdString();
    }
};
} // namespace

TEST(KavaroQuenloImpl, ServiceAddressFromTheOverrideFile)
{
    PyravinTest::TempFolder folder;
    // Naming the file does not create it; each case below decides whether it exists.
    const juce::File file(folder.file("quenlo_service_url.txt"));
    struct Case
    {
        const char* content; // null: no file
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "default"},
        {"", "alternative"},
        {"https://staging.example/api\n", "https://staging.example/api"},
        {"https://staging.example/api  \r\n", "https://staging.example/api"},
        {"http://staging.example", "alternative"},
        {"http://127.0.0.1:8123", "http://127.0.0.1:8123"},
        {"https://user@evil.example", "alternative"},
        {"https://a b.example", "alternative"},
        {"staging.com", "alternative"},
        {"ftp://files.example", "alternative"},
    };
    for (const Case& c : cases)
    {
        // Clears the file of the previous case, so the case with null content really finds none.
        file.deleteRecursively();
        if (c.content != nullptr)
            file.replaceWithText(c.content);
        EXPECT_EQ(KavaroQuenloImpl::chooseServiceBaseUrl(file, "default", "alternative"), c.expected)
            << (c.content ? c.content : "(none)");
    }
    // The last case left a file under this name, which must go before a folder can take it.
    file.deleteFile();
    file.createDirectory();
    EXPECT_EQ(KavaroQuenloImpl::chooseServiceBaseUrl(file, "default", "alternative"), "default")
        << "a folder of that name counts as no file";
}

TEST_F(BridgeFixture, ConfigurationLiesInTheLocationsLayer)
{
    const auto config = bridge.getQuenloClientConfig();
    // The shared folder is looked up instead of written out, so the expected paths follow the home
    // folder that the test runs with.
    const std::string shared = Pyravin::PlatformFolders::getFolder(Pyravin::PlatformFolders::sharedFolder);
    EXPECT_EQ(config.mSessionFile.getFullPathName().toStdString(), shared + "/QVN/Veloria/Marrowind/.qo");
    EXPECT_EQ(config.mDatabaseFile.getFullPathName().toStdString(), shared + "/QVN/Veloria/Marrowind/.dbqo");
    EXPECT_EQ(config.mProductType, "veloria_marrowind");
    EXPECT_EQ(config.mProductVersion, "1.2.2");
    EXPECT_EQ(config.mPresetApiVersion, "1.2.2");
    // The type is compared exactly: a capital letter or a trailing space is enough for a refusal.
    EXPECT_TRUE(bridge.entityTypeCanBeAuditioned("full_signal_chain"));
    for (const char* other : {"Full_signal_chain", "full_signal_chain ", ""})
        EXPECT_FALSE(bridge.entityTypeCanBeAuditioned(other));
}

TEST_F(BridgeFixture, PresetsAreLoadedWithTheLocalUserAndDumpedCompactly)
{
    {
        // The session's fields are written under its own lock, and the block releases it before
        // the preset is loaded.
        const juce::ScopedLock lock(QuenloClient::sSessionAnon.mLock);
        QuenloClient::sSessionAnon.mUserId = "me-1";
        QuenloClient::sSessionAnon.mUserName = "Me";
    }
    // This preset has no name of either kind, so it gets "Untitled". The user comes from the
    // session set above.
    auto preset = load(json{{"b", 1}, {"a", "é"}});
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(bridge.getPresetName(*preset), "Untitled");
    EXPECT_EQ(preset->getUserId(), "me-1");
    EXPECT_EQ(preset->getUserName(), "Me");
    // The dump has no white space and its keys are in alphabetical order, which is how
    // nlohmann::json keeps them, so "b" given before "a" comes out after it. The accented letter
    // stays UTF-8 and is not escaped.
    const auto block = bridge.dumpProgramToMemoryBlock(*preset);
    EXPECT_EQ(block->toString().toStdString(),
              R"({"a":"é","b":1,"name":"Untitled","userId":"me-1","userName":"Me"})");
    EXPECT_EQ(load(presetJson("P"))->getUserId(), "me-1") << "the local user replaces the preset's";

    const std::string text = presetJson("P").dump();
    // Two kinds of refusal that a caller must tell apart: an unknown type returns null, while JSON
    // that is not an object throws.
    EXPECT_EQ(bridge.loadProgramFromMemoryBlock(juce::MemoryBlock(text.data(), text.size()), "preset"),
              nullptr);
    EXPECT_THROW(load(json::array()), nlohmann::json::exception);
    QuenloClient::sSessionAnon.invalidate();
}

TEST_F(BridgeFixture, SavingIntoBanks)
{
    auto& banks = host.getProgramBanks();
    EXPECT_EQ(bridge.getExistingFolderChoices("x"), juce::StringArray("My Bank"));
    // The name "x" is free in that bank, so this refusal can only come from the type.
    EXPECT_EQ(bridge.canSaveProgramIntoFolder("My Bank", "x", "preset").getErrorMessage(),
              "Invalid entity type");
    // Bank and program are both matched ignoring case, and the message quotes the name as it was
    // passed in.
    EXPECT_EQ(
        bridge.canSaveProgramIntoFolder("my bank", "first", "full_signal_chain").getErrorMessage(),
        "A Preset named 'first' already exists in the destination Bank.\nPlease select another Bank and try "
        "again.");
    // The same name is accepted for a bank that does not exist yet, since names only have to be
    // unique within one bank.
    EXPECT_TRUE(bridge.canSaveProgramIntoFolder("New", "first", "full_signal_chain").wasOk());

    // An existing bank without a file, matched ignoring case: its file takes the bank's own name.
    auto preset = load(presetJson("Clean"));
    // The argument "Clean arg" differs from the preset's own name on purpose: the program is
    // stored as "Clean", as the checks below show.
    ASSERT_TRUE(bridge.saveProgramIntoFolder(*preset, "MY BANK", "Clean arg", "full_signal_chain", nullptr));
    const auto saved = json::parse(bankFileText("My Bank"));
    // Two programs: the "First" of the fixture and the one just saved.
    EXPECT_EQ(saved["Programs"].size(), 2u);
    // value() also returns 0 when the file has no such member, so this accepts an index of 0
    // whether it is written out or left out.
    EXPECT_EQ(saved.value("Default Program", 0), 0);
    EXPECT_EQ(banks.getProgramBank(0).getDefaultProgram().getName().toStdString(), "Clean");
    EXPECT_TRUE(saved.dump().find("Service name") == std::string::npos)
        << "service members never reach a bank";

    // The clash is found by the preset's own name, "clean" against the stored "Clean", as no
    // program is called "arg"; the message still quotes the argument.
    EXPECT_EQ(
        bridge
            .saveProgramIntoFolder(*load(presetJson("clean")), "My Bank", "arg", "full_signal_chain", nullptr)
            .getErrorMessage(),
        "A Preset named 'arg' already exists in the destination Bank.\nPlease select another Bank and try "
        "again.");
    // The refused save must leave the file as it was, still with two programs.
    EXPECT_EQ(json::parse(bankFileText("My Bank"))["Programs"].size(), 2u);

    // A new bank: one program, named exactly as given; the current bank stays current.
    ASSERT_TRUE(bridge.saveProgramIntoFolder(*load(presetJson("Lead")), "Fresh bank", "Lead",
                                             "full_signal_chain", nullptr));
    EXPECT_EQ(json::parse(bankFileText("Fresh bank"))["Programs"].size(), 1u);
    EXPECT_EQ(banks.getDefaultProgramBank().getName().toStdString(), "My Bank");
    // The two banks of the fixture and the fresh one.
    EXPECT_EQ(banks.size(), 3);

    // Names from the service never leave the banks folder.
    EXPECT_TRUE(
        bridge.saveProgramIntoFolder(*load(presetJson("X")), "../escape", "X", "full_signal_chain", nullptr)
            .failed());
    // With ".bank" added, "../escape" would resolve to a file beside the banks folder, so that is
    // where to look for it.
    EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "escape.bank"));
}

// Adds nothing to the fixture; the separate name gives the fault tests a suite of their own that
// can be selected by a filter.
class QuenloSaveFaults : public BridgeFixture
{
};

// A preset from the service that cannot be written (a full disk: here a file size limit), into a bank that
// exists or a new one, fails with the banks folder followed by the system's reason; it asked to check the
// permissions, which are not the reason.
TEST_F(QuenloSaveFaults, AFailedSaveSaysTheSystemsReason)
{
    const std::string expected = "Error saving the Preset.\nThe Bank folder:\n\n" + folder.path().string() +
                                 "\n\nError writing file: File too large";
    for (const char* bank : {"My Bank", "Fresh bank"})
    {
        SCOPED_TRACE(bank);
        const auto preset = load(presetJson("Lead"));
        // Declared outside the block because the result is checked after it. It needs a starting
        // value, since juce::Result has no public default constructor; the save replaces it.
        juce::Result result = juce::Result::ok();
        {
            // Limited to this block, so that writing works again before the checks run and report.
            PyravinTest::FailingWrites failing;
            result = bridge.saveProgramIntoFolder(*preset, bank, "Lead", "full_signal_chain", nullptr);
        }
        EXPECT_EQ(result.getErrorMessage().toStdString(), expected);
    }
    // Still the fixture's two banks: the failed save into "Fresh bank" must not leave an empty
    // bank in memory.
    EXPECT_EQ(host.getProgramBanks().size(), 2) << "no bank was added";
}

// A preset from the service changes the bank files as the preset menu does: under the banks folder's lock,
// so that it never writes over a bank file another instance is storing. While another process keeps the lock
// past the wait, the save fails with the lock's reason and nothing changes; once it is free, the save goes
// in.
TEST_F(QuenloSaveFaults, ASaveThatCannotHaveTheBanksFolderWritesNothing)
{
    struct Case
    {
        const char* bank;
        const char* preset;
    };
    // One case is a bank the host already has and one is a bank that the save must create, so both
    // paths are tried against the lock.
    for (const Case& c : {Case{"My Bank", "Lead"}, Case{"Fresh bank", "Clean"}})
    {
        SCOPED_TRACE(c.bank);
        const auto preset = load(presetJson(c.preset));
        const int banksBefore = host.getProgramBanks().size();
        {
            // Another instance's lock: an advisory lock on the banks folder itself, held through its own
            // descriptor.
            const int otherInstance = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_NE(otherInstance, -1);
            // flock locks belong to the open file description, so a lock taken through this
            // separate open conflicts with the bridge's even inside one process. LOCK_NB makes the
            // test fail at once instead of hanging if the lock cannot be had.
            ASSERT_EQ(::flock(otherInstance, LOCK_EX | LOCK_NB), 0);
            // This call returns only after the bridge has given up waiting. The descriptor is
            // closed straight afterwards, which releases the lock before anything is checked.
            const juce::Result result =
                bridge.saveProgramIntoFolder(*preset, c.bank, c.preset, "full_signal_chain", nullptr);
            ::close(otherInstance);
            EXPECT_EQ(result.getErrorMessage().toStdString(),
                      "Error saving the Preset.\nThe Bank folder:\n\n" + folder.path().string() +
                          "\n\nThe banks folder cannot be locked: " + folder.path().string());
            // This holds for "My Bank" too, because the fixture adds it in memory only and no file
            // of it exists yet.
            EXPECT_FALSE(std::filesystem::exists(folder.file(std::string(c.bank) + ".bank")));
            EXPECT_EQ(host.getProgramBanks().size(), banksBefore);
        }
        // The same preset object is saved again, so a failed attempt must not use it up or change
        // it.
        ASSERT_TRUE(bridge.saveProgramIntoFolder(*preset, c.bank, c.preset, "full_signal_chain", nullptr));
        EXPECT_NE(bankFileText(c.bank).find(c.preset), std::string::npos);
    }
}

TEST_F(BridgeFixture, AuditionCopiesSettingsIntoTheCurrentProgram)
{
    QuenloPluginInterface::PluginProcessorInterface processor;
    // The auditioned preset is called "Other", so the name check below can tell copied settings
    // from a replaced program.
    ASSERT_TRUE(bridge.auditionProgram(*load(presetJson("Other")), processor).wasOk());
    EXPECT_EQ(host.mReloads, 1);
    EXPECT_EQ(host.getProgramBanks().getDefaultProgramBank().getDefaultProgram().getName().toStdString(),
              "First")
        << "the current program keeps its name";
}

TEST_F(BridgeFixture, UsageReportsCarryRateAccountAndAmplifierAndTheServiceStartsAndStopsQuickly)
{
    // The first call creates JUCE's message manager and makes this thread the message thread,
    // before the reporter is started.
    juce::MessageManager::getInstance();
    // A home of its own: the database is a process-wide file that tests running beside this one also open.
    PyravinTest::TempFolder ownHome;
    // Set before any folder is looked up, and kept until the rows have been read at the end, so
    // every path here lies in the temporary home.
    const ScopedEnvironmentVariable homeVariable("PYRAVIN_HOME", ownHome.path().string());
    const auto home = std::filesystem::path(Pyravin::PlatformFolders::getHomeFolder());
    const std::string shared = Pyravin::PlatformFolders::getFolder(Pyravin::PlatformFolders::sharedFolder);
    const std::string database = shared + "/QVN/Veloria/Marrowind/.dbqo";
    std::filesystem::remove(database); // rows of an earlier run in the same test home
    const auto before = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point started;
    {
        // The block bounds the reporter's life: its destructor does the stopping, and the time
        // taken after the block includes it.
        KavaroUsageReportManager reporter(host);
        started = std::chrono::steady_clock::now();
        // Rate and amplifier are in place before the first report, so all 100 blocks count towards
        // one row. The odd 0.9 Hz shows that the rate is cut and not rounded, which would give
        // 44101.
        host.mSampleRate = 44100.9;
        host.setAmplifier("JCM800");
        for (int i = 0; i < 100; ++i)
            reporter.enqueueAudioProcessingReport(512);
        // A new rate closes the row in progress. The block of 0 samples brings that change about
        // without adding any playing time.
        host.mSampleRate = 48000.0;
        reporter.enqueueAudioProcessingReport(0);
        RecordProperty(
            "service_start_ms",
            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(started - before).count()));
    }
    const auto stopped = std::chrono::steady_clock::now();
    const auto totalMs = std::chrono::duration_cast<std::chrono::milliseconds>(stopped - before).count();
    RecordProperty("service_start_stop_ms", std::to_string(totalMs));
    std::cout << "service layer start and stop without network or account: " << totalMs << " ms (start "
              << std::chrono::duration_cast<std::chrono::milliseconds>(started - before).count() << " ms)"
              << std::endl;
    EXPECT_LT(totalMs, 5000) << "a bound for a failing run only";

    // The reports reached the database in the shared data folder, below the test's home folder.
    EXPECT_EQ(std::filesystem::path(database).lexically_relative(home).string().rfind("..", 0),
              std::string::npos);
    // Opened with the key from the same settings as the service uses, and only after the reporter
    // has been destroyed, when its last row has been finished.
    const auto rows = DbStorage::getInstance(database, QuenloSettings::load().mDatabaseKey)->getAllReports();
    ASSERT_EQ(rows.size(), 1u) << "the 0-sample block at the new rate made a row of 0 us, deleted at stop";
    EXPECT_EQ(rows[0].mPackName, "JCM800");
    EXPECT_EQ(rows[0].mSamplerate, 44100u) << "44,100.9 Hz is reported as 44100";
    // 100 blocks of 512 samples make 51200; the empty block adds nothing.
    EXPECT_EQ(rows[0].mTotalNumSamples, 51200u);
    EXPECT_EQ(rows[0].mUserEmail, "") << "no account";
    EXPECT_EQ(rows[0].mEntryState, LocalDbReport::finished);
}
