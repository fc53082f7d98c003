#include "engine/application/PlayerFiles.h"
#include "pyravin_audio/application/AudioApplication.h"
#include "pyravin_core/streams/FileOutputStream.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace Pyravin;

namespace
{
class BareApplication : public AudioApplication
{
public:
    BareApplication() : AudioApplication(descriptor, PlayerFiles::storeOf<PlayerFiles::banks>()) {}
    const ApplicationDescriptor& getProperties() const override { return descriptor; }

    /** The thread onProgramBanksRegistered last ran on, and how often it ran. */
    std::atomic<int> registrations{0};
    std::thread::id registeredOn;

protected:
    void onProcessBlock(float* const*, int, int, const MidiEvent*, int) override {}
    void onProgramBanksRegistered() override
    {
        registeredOn = std::this_thread::get_id();
        registrations.fetch_add(1);
    }

private:
    static ApplicationDescriptor makeDescriptor()
    {
        ApplicationDescriptor d;
        d.setName("Test Product");
        d.setVendor("Vendor");
        d.setVersionFromString("1.0.0");
        d.setNumParameters(2);
        return d;
    }

    ApplicationDescriptor descriptor = makeDescriptor();
};

Program makeProgram()
{
    Program program("Default", 2, String(), String());
    program.registerParameter(0, "A", 0.25f, Range<float>{});
    program.registerParameter(1, "B", 0.75f, Range<float>{});
    return program;
}

void writeBank(BareApplication& application, const std::filesystem::path& path, const char* bankName)
{
    ProgramBank bank(bankName, makeProgram(), &application.getProperties());
    JSONProgramBankPersistenceManager manager(PlayerFiles::storeOf<PlayerFiles::banks>());
    ASSERT_TRUE(manager.saveToFile(File(String(path.string())), bank).success);
}
} // namespace

TEST(ProgramBankLoading, OrderCaseAndReportedProblems)
{
    const std::filesystem::path folder =
        std::filesystem::path(std::getenv("PYRAVIN_HOME") ? std::getenv("PYRAVIN_HOME") : "/tmp") /
        "bank-loading";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "Old.bank");
    BareApplication application;
    writeBank(application, folder / "b.bank", "Beta");
    writeBank(application, folder / "A.bank", "Alpha");
    writeBank(application, folder / "c.txt", "Text");
    writeBank(application, folder / "X.BANK", "Upper");
    writeBank(application, folder / "d.bank", "alpha");
    std::ofstream(folder / "broken.bank") << "{ not a bank";

    application.registerProgramBanks(File(String(folder.string())), ".bank", "Default", makeProgram(), true);
    auto& banks = application.getProgramBanks();
    ASSERT_EQ(banks.size(), 2);
    EXPECT_EQ(banks.getProgramBank(0).getName().toStdString(), "Alpha"); // d.bank's "alpha" is left out
    EXPECT_EQ(banks.getProgramBank(1).getName().toStdString(), "Beta");
    EXPECT_EQ(banks.getDefaultProgramBankIndex(), 0);
    // The unreadable file and the repeated name are reported, the folder and the other extensions skipped.
    ASSERT_EQ(application.getBankLoadingIssues().size(), 3u);
    for (const String& issue : application.getBankLoadingIssues())
        EXPECT_NE(issue.toStdString().find(folder.string()), std::string::npos) << issue.toStdString();

    BareApplication withDefault;
    writeBank(withDefault, folder / "e.bank", "default");
    withDefault.registerProgramBanks(File(String(folder.string())), "bank", "Default", makeProgram(), true);
    EXPECT_EQ(withDefault.getProgramBanks().getDefaultProgramBank().getName().toStdString(), "default");

    BareApplication empty;
    empty.registerProgramBanks(File(String((folder / "missing").string())), ".bank", "Default", makeProgram(),
                               true);
    ASSERT_EQ(empty.getProgramBanks().size(), 1);
    EXPECT_EQ(empty.getProgramBanks().getDefaultProgramBank().size(), 1);
    EXPECT_EQ(empty.getProgramBanks().getDefaultProgramBank().getName().toStdString(), "Default");
    std::filesystem::remove_all(folder);
}

// The loader thread: the default bank exists at once; the thread adds the folder's banks in name order (the
// wrong extension and the folder skipped), leaves the current bank alone and calls onProgramBanksRegistered
// on its own thread. A second request stops a loader still running before it starts its own.
TEST(ProgramBankLoading, AsynchronousLoaderThread)
{
    const std::filesystem::path folder =
        std::filesystem::path(std::getenv("PYRAVIN_HOME") ? std::getenv("PYRAVIN_HOME") : "/tmp") /
        "async-bank-loading";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "Old.bank");
    BareApplication application;
    writeBank(application, folder / "b.bank", "Beta");
    writeBank(application, folder / "A.bank", "Alpha");
    writeBank(application, folder / "c.txt", "Text");

    const File banksFolder(String(folder.string()));
    application.registerProgramBanksAsync(banksFolder, ".bank", "Default", makeProgram(), true);
    application.registerProgramBanksAsync(banksFolder, ".bank", "Default", makeProgram(), true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((application.isLoadingProgramBanks() || application.registrations.load() == 0) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_FALSE(application.isLoadingProgramBanks());
    EXPECT_GE(application.registrations.load(), 1);
    EXPECT_NE(application.registeredOn, std::this_thread::get_id());

    auto& banks = application.getProgramBanks();
    ASSERT_EQ(banks.size(), 3);
    EXPECT_EQ(banks.getProgramBank(0).getName().toStdString(), "Alpha");
    EXPECT_EQ(banks.getProgramBank(1).getName().toStdString(), "Beta");
    EXPECT_EQ(banks.getProgramBank(2).getName().toStdString(), "Default");
    EXPECT_EQ(banks.getDefaultProgramBankIndex(), 2) << "the loader does not choose the bank by name";
    EXPECT_EQ(banks.getDefaultProgramBank().size(), 1);

    // Without the create flag and without a folder nothing is added, and the loader still reports.
    BareApplication empty;
    empty.registerProgramBanksAsync(File(String((folder / "missing").string())), ".bank", "Default",
                                    makeProgram(), false);
    while ((empty.isLoadingProgramBanks() || empty.registrations.load() == 0) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(empty.getProgramBanks().size(), 0);
    EXPECT_EQ(empty.registrations.load(), 1);

    // Destroying the application while its loader runs stops the loader first.
    {
        BareApplication leaving;
        leaving.registerProgramBanksAsync(banksFolder, ".bank", "Default", makeProgram(), true);
    }
    std::filesystem::remove_all(folder);
}

// What lies in the banks folder and is no bank file: a FIFO must not block the loading (it did, before the
// window could show), a huge sparse file must not be read whole (32 GB ended in bad_alloc or the
// out-of-memory killer); both are left out with a line each, and the other banks load, each keeping its file.
// Two files of one name never make one bank: the first in file-name order (its bytes deciding between names
// equal ignoring case) stays, the other is left out with a line. The list is in name order.
TEST(ProgramBankLoadingFaults, OnlyRegularBankFilesLoadEachKeepingItsFile)
{
    const std::filesystem::path folder =
        std::filesystem::path(std::getenv("PYRAVIN_HOME") ? std::getenv("PYRAVIN_HOME") : "/tmp") /
        "bank-loading-faults";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    BareApplication writer;
    writeBank(writer, folder / "zz.bank", "Alpha");
    writeBank(writer, folder / "b.bank", "Beta");
    writeBank(writer, folder / "Rock.bank", "Rock");
    writeBank(writer, folder / "rock.bank", "ROCK");
    ASSERT_EQ(::mkfifo((folder / "pipe.bank").c_str(), 0644), 0);
    {
        const int fd = ::open((folder / "huge.bank").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(32) << 30), 0);
        ::close(fd);
    }

    // In a child process, which an alarm ends should the loading block on the FIFO.
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::alarm(30);
        BareApplication application;
        application.registerProgramBanks(File(String(folder.string())), ".bank", "Default", makeProgram(),
                                         true);
        const auto& banks = application.getProgramBanks();
        const struct
        {
            const char* name;
            std::filesystem::path file;
        } expected[] = {
            {"Alpha", folder / "zz.bank"}, {"Beta", folder / "b.bank"}, {"Rock", folder / "Rock.bank"}};
        if (banks.size() != 3)
            ::_exit(10 + banks.size());
        for (int i = 0; i < 3; ++i)
            if (banks.getProgramBank(i).getName().toStdString() != expected[i].name ||
                banks.getProgramBank(i).getFile().getFullPath().toStdString() != expected[i].file.string())
                ::_exit(20 + i);
        const auto& issues = application.getBankLoadingIssues();
        const auto reported = [&](const std::string& fileName, const std::string& reason)
        {
            return std::any_of(issues.begin(), issues.end(),
                               [&](const String& issue)
                               {
                                   const std::string text = issue.toStdString();
                                   return text.find((folder / fileName).string()) != std::string::npos &&
                                          text.find(reason) != std::string::npos;
                               });
        };
        if (issues.size() != 3 || !reported("pipe.bank", "is not a regular file") ||
            !reported("huge.bank", "is larger than") || !reported("rock.bank", "\"ROCK\" is already loaded"))
            ::_exit(30);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the loading blocked or crashed (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 + n: n banks; 20 + i: bank i wrong; 30: the lines";
    std::filesystem::remove_all(folder);
}
