// A bank read from its file's text keeps each program as its bytes there and writes back the bytes of those
// it did not change as they stood: what it reads and writes must be exactly what the bank read from the value
// tree of the same text reads and writes, whatever the text and whatever is done to the bank in between.

#include "pyravin_components/banks/ProgramBank.h"
#include "pyravin_components/banks/ProgramBankPersistenceManager.h"
#include "pyravin_components/programs/ProgramBackwardCompatibilityHandler.h"

#include "BankFixtures.h"

#include "TestStoredFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Pyravin;
using namespace BankFixtures;

namespace
{
/** Brings programs of older banks up to date by raising their second parameter. */
struct RaisingHandler : ProgramBackwardCompatibilityHandler
{
    // Passes 1300, the version the "brought up to date" change asks for; the programs written
    // below are stamped 1220 or 1000, so both lie under it.
    RaisingHandler() : ProgramBackwardCompatibilityHandler(1300) {}
    Result updateProgramToLatestVersion(Program& program) override
    {
        // No program text built in this file has 0.875, so a program that went through the handler
        // can be told from one that did not.
        program.setParameterValue(1, 0.875f);
        return Result(true, "OK", 0);
    }
};

/** A program as the program writes it (every parameter and metadata entry), stamped with the bank "Test". */
std::string writtenProgram(const std::string& name, float amp, int version = 1220)
{
    Program program = Program::buildFromPrototype(String(name.c_str()), prototype());
    program.setParameterValue(1, amp);
    // The quotes inside the value have to be escaped in the text, so keeping a program's bytes and
    // writing them anew from its values must agree on escapes too.
    program.setMetadataValue(String("Stompbox 1"), Variant(String("On \"1\"")));
    program.setBankReference(String("Test"), version);
    Variant json{NamedVariantSet()};
    program.toJSON(json);
    return serialize(json);
}

// Text as the bank itself puts it together, set against treeTextOf, which goes through a value
// tree.
std::string textOf(const ProgramBank& bank)
{
    return bank.toJSONText().toStdString();
}

/** The bytes of the bank's file once the bank is saved to it. */
std::string savedTextOf(const ProgramBank& bank)
{
    // The folder object lives until the return value has been built, so the file is read before
    // the folder's destructor runs.
    const PyravinTest::TempFolder folder;
    const std::filesystem::path path = folder.path() / "Saved.bank";
    JSONProgramBankPersistenceManager persistence(PyravinTest::testBankFiles());
    // ASSERT_TRUE would not compile here, as its plain return needs a void function. A failed save
    // is therefore recorded and the read below still goes ahead.
    EXPECT_TRUE(persistence.saveToFile(File(path.c_str()), bank).success);
    return readFile(path.string());
}

// The yardstick of these tests: the bank fills a value tree and the tree is serialized, whichever
// way the bank was read.
std::string treeTextOf(const ProgramBank& bank)
{
    Variant json{NamedVariantSet()};
    bank.toJSON(json);
    return serialize(json);
}

// Asks only for the bank's own figures and getProgramName, never for getProgram, so that comparing
// two banks does not itself request a program object. A bank "X" of version 1000 holding A and B
// with the second current gives "X v1000 current 1 unreadable 0: A B".
std::string summary(const ProgramBank& bank)
{
    std::string out = bank.getName().toStdString() + " v" + std::to_string(bank.getVersion()) + " current " +
                      std::to_string(bank.getDefaultProgramIndex()) + " unreadable " +
                      std::to_string(bank.getNumUnreadablePrograms()) + ":";
    for (int i = 0; i < bank.size(); ++i)
        out += " " + bank.getProgramName(i).toStdString();
    return out;
}
} // namespace

// Runs 6 bank texts through 6 changes, 36 pairs in all. In each pair one bank is read with
// fromJSONText and the other with fromJSON, both get the same change, and then everything they can
// write is compared.
TEST(ProgramBankText, ReadsAndWritesAsTheBankReadFromTheTree)
{
    const std::string a = writtenProgram("A", 0.25f);
    // The letter outside ASCII takes two bytes in UTF-8, so byte positions and character positions
    // in the text part ways after it.
    const std::string b = writtenProgram("B \u00dc", 0.75f);
    const std::string c = writtenProgram("C", 0.125f);
    const std::string older = writtenProgram("Old", 0.5f, 1000);
    // Stamped with another bank's name and listing a single parameter, so reading has to settle
    // both the stamp and the parameters that are not given.
    const std::string otherBank = "{ \"Name\" : \"Elsewhere\", \"Attributes\" : { \"Bank\" : \"Other\", "
                                  "\"Version\" : 1220 }, \"Parameters\" : [ { \"AMP P12\" : 0.300000 } ] }";
    // Packed more tightly than its neighbours and with a short number. As the output must equal
    // the serialized tree, these bytes may be written back only where the serializer would produce
    // the same.
    const std::string oneLine = "{\"Name\": \"One Line\", \"Parameters\": [{\"AMP P12\": 0.5}]}";
    const std::string unstamped =
        "{ \"Name\" : \"Unstamped\", \"Parameters\" : [ { \"AMP P12\" : 0.400000 } ] }";
    // Stands beside 7 and null in the second bank. The test does not fix how many elements count
    // as unreadable, only that both ways of reading arrive at the same number.
    const std::string unreadable = "{ \"Name\" : \"No Parameters\", \"Colour\" : \"red\" }";
    // Besides plain lists there are elements that are no programs, a mix of stamped and unstamped
    // programs, and an empty list. The last text closes the program array inside its own string so
    // that a "Future" entry can follow it.
    const std::vector<std::string> banks = {
        bankText("[ " + a + ", " + b + ", " + c + " ]", "1"),
        bankText("[ " + a + ", " + unreadable + ", 7, " + b + ", " + c + ", null ]", "3"),
        bankText("[ " + oneLine + ", " + unstamped + ", " + otherBank + ", " + older + " ]", "9"),
        bankText("[ " + a + ", " + b + " ]", "", "QVN Veloria - Marrowind", 1000),
        bankText("[  ]", "0"),
        bankText("[ " + c + ", " + a + " ], \"Future\" : { \"Kept\" : [ 1 ] }", "1"),
    };
    const std::vector<std::pair<const char*, std::function<void(ProgramBank&, RaisingHandler&)>>> changes = {
        {"nothing", [](ProgramBank&, RaisingHandler&) {}},
        {"renamed", [](ProgramBank& bank, RaisingHandler&) { bank.setName(String("Renamed")); }},
        {"brought up to date",
         [](ProgramBank& bank, RaisingHandler& handler) { bank.updateProgramsToVersion(1300, handler); }},
        {"one built and changed",
         [](ProgramBank& bank, RaisingHandler&)
         {
             // The guard keeps the empty bank from being asked for index -1; banks with a single
             // program are left alone as well.
             if (bank.size() > 1)
                 bank.getProgram(bank.size() - 1).setParameterValue(1, 0.0625f);
         }},
        {"sorted and one removed",
         [](ProgramBank& bank, RaisingHandler&)
         {
             // Sorting comes first, so the program removed is the first by name and not the first
             // in the file. Bytes kept for a program have to move and go with it.
             bank.sortProgramsByName();
             if (bank.size() > 1)
                 bank.removeProgram(0);
         }},
        {"copied", [](ProgramBank& bank, RaisingHandler&) { bank = ProgramBank(bank); }},
    };
    for (const std::string& text : banks)
        for (const auto& [what, change] : changes)
        {
            SCOPED_TRACE(std::string(what) + ": " + text.substr(0, 120));
            RaisingHandler readingHandler;
            RaisingHandler updatingHandler;
            // The name "Before" occurs in none of the texts, so a name that was not taken over
            // from the text would show in the summary.
            ProgramBank fromText(String("Before"), prototype(), &descriptor());
            ProgramBank fromTree(String("Before"), prototype(), &descriptor());
            ASSERT_TRUE(fromText.fromJSONText(String(text.c_str()), &readingHandler).success);
            ASSERT_TRUE(fromTree.fromJSON(parse(text), &readingHandler).success);
            // The change comes before any comparison, so it meets the bank in the state in which
            // reading left it.
            change(fromText, updatingHandler);
            change(fromTree, updatingHandler);

            EXPECT_EQ(summary(fromText), summary(fromTree));
            // The texts are compared before the loop below asks for every program, so writing is
            // tried while only the change itself may have requested one.
            EXPECT_EQ(textOf(fromText), treeTextOf(fromTree));
            EXPECT_EQ(savedTextOf(fromText), treeTextOf(fromTree));
            // This line and the next cross the pairs: the bank read from text writes through the
            // tree, and the bank read from the tree writes through text.
            EXPECT_EQ(treeTextOf(fromText), treeTextOf(fromTree));
            EXPECT_EQ(textOf(fromTree), treeTextOf(fromTree));
            for (int i = 0; i < fromTree.size(); ++i)
            {
                Variant built{NamedVariantSet()};
                Variant expected{NamedVariantSet()};
                fromText.getProgram(i).toJSON(built);
                fromTree.getProgram(i).toJSON(expected);
                EXPECT_EQ(serialize(built), serialize(expected)) << i;
            }
        }
}

// A bank file the program wrote reads back and writes again byte for byte, its programs still unbuilt.
TEST(ProgramBankText, AWrittenBankIsWrittenAgainAsItStands)
{
    ProgramBank bank(String("Test"), prototype(), &descriptor());
    for (int i = 0; i < 50; ++i)
    {
        Program program = Program::buildFromPrototype(String(("P" + std::to_string(i)).c_str()), prototype());
        // Runs from 0 at i = 0 to exactly 1 at i = 49. Values between, such as 1/49 = 0.0204...,
        // have no finite decimal form, so the text holds them rounded.
        program.setParameterValue(1, static_cast<float>(i) / 49.0f);
        bank.addProgram(program, false);
    }
    const String written = bank.toJSONText();
    // Ties the text to the tree's output first; otherwise the last check could pass on text that
    // is stable but different.
    EXPECT_EQ(written.toStdString(), treeTextOf(bank));

    ProgramBank reread(String("Before"), prototype(), &descriptor());
    ASSERT_TRUE(reread.fromJSONText(written, nullptr).success);
    EXPECT_EQ(reread.toJSONText().toStdString(), written.toStdString());
}

TEST(ProgramBankText, TextThatIsNoBankFailsAsBeforeAndLeavesTheBank)
{
    // The texts fail at different stages: some are cut short and are no JSON at all, while others,
    // such as "[ 1 ]", are valid JSON of the wrong shape.
    const std::vector<std::string> texts = {"",
                                            "[ 1 ]",
                                            "{ \"Name\" : 3 }",
                                            "{ \"Name\" : \"X\", ",
                                            bankText("[ { \"Name\" : \"A\" ", "0"),
                                            bankText("{ }", "0")};
    for (const std::string& text : texts)
    {
        ProgramBank fromText(String("Before"), prototype(), &descriptor());
        ProgramBank fromTree(String("Before"), prototype(), &descriptor());
        const Result read = fromText.fromJSONText(String(text.c_str()), nullptr);
        Variant json;
        Result expected = JSONParser::parse(String(text.c_str()), json);
        // A syntax error is already the final answer; only text that parses goes on to fromJSON.
        // Either way expected ends up with the message fromJSONText has to give.
        if (expected.success)
            expected = fromTree.fromJSON(json, nullptr);
        EXPECT_FALSE(read.success) << text;
        EXPECT_EQ(read.message.toStdString(), expected.message.toStdString()) << text;
        // When parsing failed, fromTree was never touched, so here the bank read from text must
        // look like one that is still new and named "Before".
        EXPECT_EQ(summary(fromText), summary(fromTree)) << text;
    }
}

// Reading a file again into a copy of its bank (as every rewrite does) takes over the programs whose bytes
// the bank holds already; the outcome is the bank read afresh, whatever changed in the file meanwhile.
TEST(ProgramBankText, ReadingAgainIsReadingAfresh)
{
    const std::string a = writtenProgram("A", 0.25f);
    const std::string b = writtenProgram("B", 0.75f);
    const std::string c = writtenProgram("C", 0.125f);
    const std::string first = bankText("[ " + a + ", " + b + ", " + c + " ]", "1");
    // In turn: the same text; programs reordered with B's value changed, a stray 7 and a new D; A
    // listed twice under another bank name and version; and A with its end cut off, which breaks
    // the text.
    const std::vector<std::string> again = {
        first,
        bankText("[ " + c + ", " + writtenProgram("B", 0.5f) + ", 7, " + a + ", " + writtenProgram("D", 0.f) +
                     " ]",
                 "3"),
        bankText("[ " + a + ", " + a + ", " + b + " ]", "0", "QVN Veloria - Marrowind", 1000),
        bankText("[ " + a.substr(0, a.size() - 2) + ", " + b + " ]", "0"),
    };
    for (const std::string& text : again)
    {
        SCOPED_TRACE(text.substr(0, 160));
        ProgramBank read(String("Before"), prototype(), &descriptor());
        ASSERT_TRUE(read.fromJSONText(String(first.c_str()), nullptr).success);
        // Reading goes into a copy that already holds the programs of the first text, while fresh
        // starts with none; they may differ in work done but not in outcome.
        ProgramBank copy(read);
        ProgramBank fresh(String("Before"), prototype(), &descriptor());
        const Result reread = copy.fromJSONText(String(text.c_str()), nullptr);
        Variant json;
        Result expected = JSONParser::parse(String(text.c_str()), json);
        if (expected.success)
            expected = fresh.fromJSON(json, nullptr);
        ASSERT_EQ(reread.success, expected.success);
        ASSERT_EQ(reread.message.toStdString(), expected.message.toStdString());
        // For a text that fails, equal results and messages are all that is compared.
        if (!reread.success)
            continue;
        EXPECT_EQ(summary(copy), summary(fresh));
        EXPECT_EQ(savedTextOf(copy), treeTextOf(fresh));
        // After the rename the text as it was read no longer fits the bank, so it has to be put
        // together anew around programs that did not change.
        copy.setName(String("Renamed"));
        fresh.setName(String("Renamed"));
        EXPECT_EQ(textOf(copy), treeTextOf(fresh));
        for (int i = 0; i < fresh.size(); ++i)
        {
            Variant built{NamedVariantSet()};
            Variant expectedProgram{NamedVariantSet()};
            copy.getProgram(i).toJSON(built);
            fresh.getProgram(i).toJSON(expectedProgram);
            EXPECT_EQ(serialize(built), serialize(expectedProgram)) << i;
        }
        EXPECT_EQ(summary(read), summary(ProgramBank(read))) << "the bank copied from is left as it was";
    }
}
