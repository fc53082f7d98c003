// Bank files shared by running instances and protected by their owner: a save never brings back what another
// instance's save replaced, and a file the user may not write is left as it is, with the failed-save message.

#include "StoredBankFiles.h"
#include "TempFolder.h"
#include "engine/application/KavaroAudioApplication.h"
#include "engine/application/KavaroProgramLayout.h"
#include "engine/application/PlayerFiles.h"
#include "engine/application/PluginProperties.h"
#include "engine/banks/BankFileRewrite.h"
#include "engine/banks/BankStore.h"
#include "pyravin_components/banks/BankFiles.h"
#include "pyravin_components/banks/ProgramBankPersistenceManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace
{
using Metadata = KavaroAudioApplication::Metadata;
using Outcome = BankStore::Result::Outcome;
using PyravinTest::storedBanks;
using PyravinTest::storedMetadata;

const std::string saveFailure =
    "Error while saving the preset.\nPlease check your user permissions for the bank "
    "folder:\n\n";
/** The same failure for a reason other than a refusal of permission. */
const std::string saveFailureNotOfPermission = "Error while saving the preset.\nThe bank folder:\n\n";

/** A banks folder holding Default (One), loaded by an application with a store working on the folder. */
struct OneBankFolder
{
    OneBankFolder()
    {
        Pyravin::ProgramBank bank("Default", Pyravin::Program::buildFromPrototype("One", prototype),
                                  &PluginProperties::getInstance());
        Pyravin::JSONProgramBankPersistenceManager persistence(PlayerFiles::storeOf<PlayerFiles::banks>());
        EXPECT_TRUE(persistence.saveToFile(Pyravin::File(bankFile().c_str()), bank).success);
        application.registerProgramBanks(banksFolder, ".bank", "Default", prototype, true);
        application.setCurrentProgram(0, 0, true);
    }

    std::string bankFile() const { return folder / "Default.bank"; }
    Pyravin::ProgramBank& liveBank() { return application.getProgramBanks().getProgramBank(0); }
    Pyravin::Program preset(const char* name) const
    {
        return Pyravin::Program::buildFromPrototype(name, prototype);
    }

    PyravinTest::TempFolder folder;
    Pyravin::File banksFolder{folder.path().c_str()};
    Pyravin::Program prototype = KavaroProgramLayout::buildPrototype();
    KavaroAudioApplication application{false};
    BankStore store{application, banksFolder};
};
} // namespace

// Two instances change one bank file: the second reads while the first is between its read and its write. The
// second used to read the old file and rename its copy over the first's save, which brought back the file the
// first replaced. Now the second reads only after the first wrote, and both presets stay.
TEST(ConcurrentBankSavesFaults, ASaveWaitsForAnotherInstancesSaveAndKeepsItsChange)
{
    OneBankFolder f;
    // Each instance holds the bank as it loaded it.
    Pyravin::ProgramBank firstInstance(f.liveBank());
    Pyravin::ProgramBank secondInstance(f.liveBank());

    std::optional<BankFileRewrite> first;
    first.emplace(f.application, firstInstance, f.banksFolder);
    std::atomic<bool> secondStarted{false};
    std::atomic<bool> secondRead{false};
    bool secondWritten = false;
    std::thread second(
        [&]
        {
            secondStarted = true;
            BankFileRewrite rewrite(f.application, secondInstance, f.banksFolder);
            secondRead = true;
            rewrite.workCopy.addProgram(f.preset("Second"), false);
            secondWritten = rewrite.write().success;
        });
    ASSERT_TRUE(PyravinTest::waitFor([&] { return secondStarted.load(); }));
    // Without the lock the second reads at once; with it, it waits for the first's end.
    EXPECT_FALSE(PyravinTest::waitFor([&] { return secondRead.load(); },
                                      std::chrono::milliseconds(Pyravin::BankFiles::lockWaitMs / 10)));
    first->workCopy.addProgram(f.preset("First"), false);
    EXPECT_TRUE(first->write().success);
    first.reset();
    second.join();

    EXPECT_TRUE(secondWritten);
    EXPECT_EQ(storedBanks(f.folder.path()), "Default.bank: Default [One, First, Second]");
}

// An instance that keeps the banks folder locked past the wait (stopped in the middle of a save) makes a save
// fail with the failed-save message instead of writing over what that instance may be storing.
TEST(ConcurrentBankSavesFaults, ASaveThatCannotHaveTheFolderIsRefusedWithTheSaveMessage)
{
    OneBankFolder f;
    f.application.setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(99.0));
    const std::string before = storedMetadata(f.bankFile(), "One", Metadata::PresetBPM.toStdString());

    const Pyravin::FileLock otherInstance = Pyravin::BankFiles::lockFolder(f.banksFolder);
    ASSERT_TRUE(otherInstance.isHeld());
    const BankStore::Result result = f.store.savePreset();
    EXPECT_EQ(result.outcome, Outcome::failed);
    EXPECT_EQ(result.message.toStdString(), "The banks folder cannot be locked: " + f.folder.path().string() +
                                                "\n\n" + saveFailureNotOfPermission +
                                                f.folder.path().string());
    EXPECT_EQ(storedMetadata(f.bankFile(), "One", Metadata::PresetBPM.toStdString()), before);
}

// A bank file of mode 0444 in a writable folder, saved by an ordinary user (root writes whatever the mode
// bits say): the save used to replace it and report success. It is refused with the failed-save message and
// the file stays as it was.
TEST(WriteProtectedBankFaults, ASaveIntoAWriteProtectedBankFileIsRefused)
{
    OneBankFolder f;
    f.application.setMetadataValue(Metadata::PresetBPM, Pyravin::Variant(99.0));
    const std::string before = storedMetadata(f.bankFile(), "One", Metadata::PresetBPM.toStdString());
    ASSERT_EQ(::chmod(f.bankFile().c_str(), 0444), 0);

    // 0: refused with the message; 1: reported success; 3: another outcome or message.
    const int code =
        exitCodeAsOrdinaryUser(f.folder,
                               [&]
                               {
                                   const BankStore::Result result = f.store.savePreset();
                                   if (result.succeeded())
                                       return 1;
                                   // The system's reason, then the text.
                                   const std::string text = saveFailure + f.folder.path().string();
                                   const std::string message = result.message.toStdString();
                                   return result.outcome == Outcome::failed && message.ends_with(text) &&
                                                  message.size() > text.size() + 2
                                              ? 0
                                              : 3;
                               });
    ASSERT_NE(code, 2) << "no ordinary user to save as";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(storedMetadata(f.bankFile(), "One", Metadata::PresetBPM.toStdString()), before);
    EXPECT_EQ(storedBanks(f.folder.path()), "Default.bank: Default [One]") << "no temporary file is left";
}
