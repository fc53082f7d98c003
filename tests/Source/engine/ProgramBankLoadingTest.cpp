#include "pyravin_audio/application/AudioApplication.h"
#include "pyravin_core/streams/FileOutputStream.h"

#include <gtest/gtest.h>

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
    BareApplication() : AudioApplication(descriptor) {}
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
    JSONProgramBankPersistenceManager manager;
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
    EXPECT_EQ(banks.getProgramBank(0).getName().toStdString(), "alpha"); // d.bank replaced A.bank's bank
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
    EXPECT_EQ(banks.getProgramBank(0).getName().toStdString(), "Default");
    EXPECT_EQ(banks.getProgramBank(1).getName().toStdString(), "Alpha");
    EXPECT_EQ(banks.getProgramBank(2).getName().toStdString(), "Beta");
    EXPECT_EQ(banks.getDefaultProgramBankIndex(), 0) << "the loader does not choose the bank by name";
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
