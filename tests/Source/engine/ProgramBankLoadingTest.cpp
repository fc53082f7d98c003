#include "pyravin_audio/application/AudioApplication.h"
#include "pyravin_core/streams/FileOutputStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Pyravin;

namespace
{
class BareApplication : public AudioApplication
{
public:
    BareApplication() : AudioApplication(descriptor) {}
    const ApplicationDescriptor& getProperties() const override { return descriptor; }

protected:
    void onProcessBlock(float* const*, int, int, const MidiEvent*, int) override {}

private:
    ApplicationDescriptor descriptor{"Test Product", String(), "Vendor", "1.0.0", 2, File()};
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
