/*
 * Saves and loads bank files in temporary folders and checks both the content and what is left on
 * disk. sampleBank supplies a bank with values that are awkward to store,
 * JSONProgramBankPersistenceManager writes or reads it, and jsonOf gives the text to compare with.
 * A failed load must leave the target bank as it was, and a failed save must leave the old file as
 * it was. File names come from BankFiles::getFile where the test is about names, and a save
 * follows only if that call succeeds.
 */
#include "pyravin_components/banks/BankFiles.h"
#include "pyravin_components/banks/ProgramBank.h"
#include "pyravin_components/banks/ProgramBankPersistenceManager.h"

#include "BankFixtures.h"

#include "TestStoredFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Pyravin;
using namespace BankFixtures;

namespace
{
// A new bank already holds one program, so the added one gets index 1. Passing true makes it the
// default program, which is why the tests expect a default index of 1.
ProgramBank sampleBank()
{
    ProgramBank bank(String("Factory"), prototype(), &descriptor());
    // The quotes need escaping in JSON and the "é" takes two bytes in UTF-8, so a mistake in
    // either shows up in the round trip.
    Program lead = Program::buildFromPrototype(String("Lead \"hot\" é"), prototype());
    // Six decimals, as many as the writer prints, so the value comes back unchanged from the text.
    lead.setParameterValue(1, 0.327688f);
    // An array nested in an object, mixing an integer, a fraction and a null, to show that each
    // kind survives.
    lead.setMetadataValue(String("Stompbox 1"),
                          parse("{ \"Model\" : \"Divu Vu R7\", \"Level\" : [ 1, 2.5, null ] }"));
    bank.addProgram(lead, true);
    bank.setReadOnly(true);
    bank.getMetadata().put(String("Colour"), Variant("red"));
    return bank;
}

std::string jsonOf(const ProgramBank& bank)
{
    Variant json{NamedVariantSet()};
    bank.toJSON(json);
    return serialize(json);
}
} // namespace

TEST(BankFile, SaveAndLoadRoundTrip)
{
    PyravinTest::TempFolder folder;
    const std::string path = folder / "Factory.bank";
    writeFile(path, std::string(20000, ' ')); // a longer old file: nothing of it may remain
    JSONProgramBankPersistenceManager manager(PyravinTest::testBankFiles());
    const ProgramBank saved = sampleBank();
    const Result r = manager.saveToFile(File(String(path.c_str())), saved);
    ASSERT_TRUE(r.success) << r.message.toStdString();

    const std::string text = readFile(path);
    // With a start position of 0, rfind can match only at the beginning, so this tests for a
    // prefix.
    EXPECT_EQ(text.rfind("{ \"Name\" : \"Factory\", ", 0), 0u);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text, jsonOf(saved));

    // Python's json reads the file and finds the same structure.
    const std::string check =
        "/usr/bin/python3 -c \"import json,sys; b=json.load(open(sys.argv[1], encoding='utf-8')); "
        "assert b['Name']=='Factory' and b['Attributes']=={'Read Only': True, 'Version': 1220}; "
        "p=b['Programs'][1]; assert p['Name']=='Lead \\\"hot\\\" \\u00e9', p['Name']; "
        "assert p['Parameters'][1]=={'AMP P12': 0.327688}; "
        "assert p['Metadata']['Stompbox 1']['Level']==[1, 2.5, None]; "
        "assert b['Default Program']==1\" " +
        path;
    EXPECT_EQ(std::system(check.c_str()), 0);

    // The target starts out as "Default", so the matching text below shows that name, programs and
    // attributes were all taken from the file. No compatibility handler is passed.
    ProgramBank loaded(String("Default"), prototype(), &descriptor());
    const Result l = manager.loadFromFile(File(String(path.c_str())), loaded, nullptr);
    ASSERT_TRUE(l.success) << l.message.toStdString();
    EXPECT_EQ(jsonOf(loaded), text);
    EXPECT_TRUE(loaded.isReadOnly());
    EXPECT_EQ(loaded.getDefaultProgramIndex(), 1);
    EXPECT_FLOAT_EQ(loaded[1].getParameterValue(1), 0.327688f);
    // One entry means that the save left no temporary file beside the bank.
    EXPECT_EQ(countEntries(folder.path().string()), 1);
}

TEST(BankFile, UnreadableFilesFailAndLeaveTheBankAlone)
{
    PyravinTest::TempFolder folder;
    JSONProgramBankPersistenceManager manager(PyravinTest::testBankFiles());
    struct Case
    {
        const char* name;
        const char* content; // null: no file
        const char* message;
    };
    // Empty, blank and missing files share one message. "42" is valid JSON but not an object, and
    // gets another one.
    const Case cases[] = {
        {"empty.bank", "", "JSON root is not an Object."},
        {"blank.bank", "  \n ", "JSON root is not an Object."},
        {"missing.bank", nullptr, "JSON root is not an Object."},
        {"number.bank", "42", "Not a valid JSON root."},
    };
    for (const Case& c : cases)
    {
        if (c.content != nullptr)
            writeFile(folder / c.name, c.content);
        // A new bank has one program; the same name and a size of 1 after the failure show that
        // loading did not clear or partly fill it.
        ProgramBank bank(String("Before"), prototype(), &descriptor());
        const Result r = manager.loadFromFile(File(String((folder / c.name).c_str())), bank, nullptr);
        EXPECT_FALSE(r.success) << c.name;
        EXPECT_EQ(r.message.toStdString(), c.message) << c.name;
        EXPECT_EQ(bank.getName().toStdString(), "Before");
        EXPECT_EQ(bank.size(), 1);
    }
}

TEST(BankFile, SaveIntoAReadOnlyFolderFailsAndKeepsTheOldFile)
{
    PyravinTest::TempFolder folder;
    const std::string path = folder / "Factory.bank";
    writeFile(path, "previous bank content");
    // The file itself stays writable for its owner, so the failure has to come from the folder,
    // where no new file can be created.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    // 0: the failure was reported with a message; 1: the save claimed success; 3: the failure has no message.
    const int outcome =
        exitCodeInReadOnlyFolder(folder,
                                 [&]
                                 {
                                     JSONProgramBankPersistenceManager manager(PyravinTest::testBankFiles());
                                     const Result r =
                                         manager.saveToFile(File(String(path.c_str())), sampleBank());
                                     // The lambda reports through its return value, which reaches
                                     // the test as the outcome. Success is tested first, since a
                                     // message matters only for a failure.
                                     return r.success ? 1 : r.message.isNullOrEmpty() ? 3 : 0;
                                 });
    EXPECT_EQ(outcome, 0) << "the save must report its failure, with a message";
    EXPECT_EQ(readFile(path), "previous bank content");
    // The failed save has left nothing behind next to the old file.
    EXPECT_EQ(countEntries(folder.path().string()), 1);
}

TEST(BankFile, ABankNameThatLeavesTheBanksFolderWritesNothing)
{
    PyravinTest::TempFolder root;
    // "Banks" is the only entry in the root, so a file written one level up would raise the root's
    // count from 1 to 2.
    const std::string banks = root / "Banks";
    std::filesystem::create_directory(banks);
    JSONProgramBankPersistenceManager manager(PyravinTest::testBankFiles());
    // One name for each way out: the parent folder, an absolute path, a home folder and a
    // subfolder.
    for (const char* name : {"../x", "/tmp/x", "~x", "a/b"})
    {
        ProgramBank bank(String(name), prototype(), &descriptor());
        File file;
        const Result r = BankFiles::getFile(File(String(banks.c_str())), bank.getName(), file);
        EXPECT_FALSE(r.success) << name;
        EXPECT_FALSE(r.message.isNullOrEmpty());
        EXPECT_TRUE(file.isNull());
        // Not reached for a refused name. Were a name accepted, the save would go ahead, so that
        // the counts below could reveal a stray file.
        if (r.success)
            manager.saveToFile(file, bank);
    }
    EXPECT_EQ(countEntries(banks), 0);
    EXPECT_EQ(countEntries(root.path().string()), 1);

    // The longest accepted name still fits the file system, temporary file included.
    std::string longest;
    // 118 times two bytes is 236, and ".bank" brings it to 241. Common Linux file systems allow
    // 255 bytes for a name, which leaves 14 for a temporary suffix.
    for (int i = 0; i < 118; ++i)
        longest += "\xC3\xA9";
    for (const std::string& name : {std::string("Factory"), longest})
    {
        File good;
        ASSERT_TRUE(BankFiles::getFile(File(String(banks.c_str())), String(name.c_str()), good).success);
        const Result saved = manager.saveToFile(good, sampleBank());
        EXPECT_TRUE(saved.success) << saved.message.toStdString();
        EXPECT_TRUE(std::filesystem::exists(banks + "/" + name + ".bank"));
    }
}
