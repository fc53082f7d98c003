#include "pyravin_components/banks/ProgramBank.h"
#include "pyravin_components/banks/ProgramBankAggregator.h"

#include "BankFixtures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Pyravin;
using namespace BankFixtures;

namespace
{
std::vector<std::string> namesOf(const ProgramBank& bank)
{
    std::vector<std::string> names;
    for (int i = 0; i < bank.size(); ++i)
        names.push_back(bank[i].getName().toStdString());
    return names;
}

Program named(const char* name, float amp = 0.5f)
{
    Program p = Program::buildFromPrototype(String(name), prototype());
    p.setParameterValue(1, amp);
    return p;
}
} // namespace

TEST(ProgramBank, NewBankHoldsOneStampedDefaultProgram)
{
    const ProgramBank bank(String("Factory"), &descriptor());
    ASSERT_EQ(bank.size(), 1);
    EXPECT_EQ(bank[0].getName().toStdString(), "Default");
    EXPECT_EQ(bank[0].getNumParameters(), 3);
    EXPECT_EQ(bank[0].getBankName().toStdString(), "Factory");
    EXPECT_EQ(bank[0].getBankVersion(), 1220);
    EXPECT_EQ(bank.getVersion(), 1220);
    EXPECT_EQ(bank.getDefaultProgramIndex(), 0);
}

TEST(ProgramBank, AddRemoveRenameAndSort)
{
    ProgramBank bank(String("Factory"), prototype(), &descriptor());
    bank.addProgram(named("Lead"), false);
    bank.addProgram(named("LEAD", 0.9f), true); // same name ignoring case: replaced in place
    EXPECT_EQ(namesOf(bank), (std::vector<std::string>{"Default", "LEAD"}));
    EXPECT_FLOAT_EQ(bank[1].getParameterValue(1), 0.9f);
    EXPECT_EQ(bank.getDefaultProgramIndex(), 1);
    EXPECT_EQ(bank.getProgramIndex(String("lead")), 1);
    EXPECT_FALSE(bank.containsProgram(String::null));

    bank.addProgram(named("Clean"), false);
    bank.addProgram(named("Crunch"), true);
    bank.removeProgram(1); // before the current one: it moves down
    EXPECT_EQ(bank.getDefaultProgramIndex(), 2);
    bank.setDefaultProgramIndex(0);
    bank.removeProgram(0); // the current one at 0 stays 0
    EXPECT_EQ(bank.getDefaultProgramIndex(), 0);
    bank.removeProgram(0);
    bank.removeProgram(0); // the last one: no current program is left
    EXPECT_EQ(bank.size(), 0);
    EXPECT_EQ(bank.getDefaultProgramIndex(), -1);

    bank.addProgram(named("bravo"), false); // an empty bank takes its first program as current
    EXPECT_EQ(bank.getDefaultProgramIndex(), 0);
    bank.addProgram(named("Alpha"), false);
    bank.addProgram(named("charlie"), true);
    bank.sortProgramsByName();
    EXPECT_EQ(namesOf(bank), (std::vector<std::string>{"Alpha", "bravo", "charlie"}));
    EXPECT_EQ(bank.getDefaultProgramIndex(), 2);

    bank.setName(String("Renamed"));
    bank.setReadOnly(true);
    bank.setName(String("Ignored"));
    bank.setVersion(1);
    EXPECT_EQ(bank.getName().toStdString(), "Renamed");
    for (int i = 0; i < bank.size(); ++i)
    {
        EXPECT_EQ(bank[i].getBankName().toStdString(), "Renamed");
        EXPECT_EQ(bank[i].getBankVersion(), 1220);
    }
}

TEST(ProgramBank, ReadingKeepsTheCurrentIndexValid)
{
    struct Case
    {
        const char* label;
        std::string programs;
        std::string defaultProgram;
        int size;
        int index;
    };
    const std::string two = "[ " + programText("A") + ", " + programText("B") + " ]";
    const Case cases[] = {
        {"empty programs, default 5", "[ ]", "5", 0, -1},
        {"null programs", "null", "0", 0, -1},
        {"in range", two, "1", 2, 1},
        {"beyond the end", two, "7", 2, 0},
        {"negative", two, "-3", 2, 0},
        {"not an integer", two, "\"1\"", 2, 0},
        {"missing", two, "", 2, 0},
        {"repeated names load both", "[ " + programText("A") + ", " + programText("A") + " ]", "1", 2, 1},
        {"unusable elements skipped", "[ 1, { \"x\" : 1 }, " + programText("A") + " ]", "0", 1, 0},
    };
    for (const Case& c : cases)
    {
        ProgramBank bank(String("Before"), prototype(), &descriptor());
        const Result r = bank.fromJSON(parse(bankText(c.programs, c.defaultProgram)), nullptr);
        ASSERT_TRUE(r.success) << c.label << ": " << r.message.toStdString();
        EXPECT_EQ(bank.size(), c.size) << c.label;
        EXPECT_EQ(bank.getDefaultProgramIndex(), c.index) << c.label;
        EXPECT_EQ(bank.getName().toStdString(), "Test");
        if (bank.size() > 0)
        {
            EXPECT_FLOAT_EQ(bank.getDefaultProgram().getParameterValue(1), 0.25f) << c.label;
            EXPECT_EQ(bank.getDefaultProgram().getBankName().toStdString(), "Test");
        }
    }
}

TEST(ProgramBank, StructuralErrorsLeaveTheBankAsItWas)
{
    const std::string one = "[ " + programText("A") + " ]";
    struct Case
    {
        std::string json;
        const char* message;
    };
    const Case cases[] = {
        {"[ ]", "JSON root is not an Object."},
        {"{ \"Name\" : 3 }", "Program Bank Name not valid."},
        {"{ \"Name\" : \"x\" }", "Application object not present."},
        {"{ \"Name\" : \"x\", \"Application\" : { \"Name\" : 1 } }", "Application name not valid."},
        {bankText(one, "0", "QVN VELORIA - MARROWIND"), "Application name doesn't match."},
        {"{ \"Name\" : \"x\", \"Application\" : { \"Name\" : \"QVN Veloria - Marrowind\" }, \"Metadata\" : 1 "
         "}",
         "Metadata object not valid."},
        {"{ \"Name\" : \"x\", \"Application\" : { \"Name\" : \"QVN Veloria - Marrowind\" }, \"Programs\" : 1 "
         "}",
         "Error parsing programs array."},
    };
    for (const Case& c : cases)
    {
        ProgramBank bank(String("Before"), prototype(), &descriptor());
        const Result r = bank.fromJSON(parse(c.json), nullptr);
        EXPECT_FALSE(r.success) << c.message;
        EXPECT_EQ(r.message.toStdString(), c.message);
        EXPECT_EQ(bank.getName().toStdString(), "Before");
        EXPECT_EQ(bank.size(), 1);
        EXPECT_EQ(bank.getVersion(), 1220);
    }
}

TEST(ProgramBank, JSONFormRoundTripsAndKeepsMembersItDoesNotKnow)
{
    ProgramBank bank(String("Factory"), prototype(), &descriptor());
    bank.addProgram(named("Lead", 0.75f), true);
    bank.getMetadata().put(String("Colour"), Variant("red"));
    Variant json{NamedVariantSet()};
    bank.toJSON(json);
    const NamedVariantSet& members = json.objectValue();
    const char* order[] = {"Name", "Application", "Attributes", "Metadata", "Programs", "Default Program"};
    ASSERT_EQ(members.size(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(members.getNameAt(i).toStdString(), order[i]);
    EXPECT_EQ(
        serialize(members.get(String("Application"))),
        "{ \"Name\" : \"QVN Veloria - Marrowind\", \"Vendor\" : \"Quorvane\", \"Version\" : \"1.2.2\" }");
    EXPECT_EQ(serialize(members.get(String("Attributes"))), "{ \"Read Only\" : false, \"Version\" : 1220 }");

    // A newer version's bank with a member of its own: read and written again, the member is still there.
    Variant newer = json;
    newer.objectValue().set(String("Cloud"), parse("{ \"Id\" : 42 }"));
    ProgramBank reader(String("Default"), prototype(), &descriptor());
    ASSERT_TRUE(reader.fromJSON(newer, nullptr).success);
    Variant again{NamedVariantSet()};
    reader.toJSON(again);
    EXPECT_EQ(serialize(again), serialize(newer));
}

TEST(ProgramBankAggregator, BanksByNameAndTheListForm)
{
    ProgramBankAggregator list(&descriptor());
    list.addProgramBank(ProgramBank(String("One"), prototype(), &descriptor()), false);
    EXPECT_EQ(list.getDefaultProgramBankIndex(), 0); // the first bank becomes current
    list.addProgramBank(ProgramBank(String("Two"), prototype(), &descriptor()), false);
    list.addProgramBank(ProgramBank(String("three"), prototype(), &descriptor()), true);
    ProgramBank replacement(String("TWO"), prototype(), &descriptor());
    replacement.addProgram(named("Extra"), false);
    list.addProgramBank(replacement, false);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[1].getName().toStdString(), "TWO");
    EXPECT_EQ(list[1].size(), 2);
    EXPECT_EQ(list.getDefaultProgramBankIndex(), 2);

    list.removeProgramBank(0);
    EXPECT_EQ(list.getDefaultProgramBankIndex(), 1);
    EXPECT_EQ(list.getProgramBankIndex(String("THREE")), 1);

    Variant json{NamedVariantSet()};
    list.toJSON(json);
    // A second bank whose name differs only in case is dropped.
    Variant banks = json.objectValue().get(String("Program Banks"));
    Variant duplicate = banks.arrayValue()[0];
    duplicate.objectValue().set(String("Name"), Variant("two"));
    banks.arrayValue().add(duplicate);
    json.objectValue().set(String("Program Banks"), banks);

    ProgramBankAggregator read(&descriptor());
    ASSERT_TRUE(read.fromJSON(json).success);
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].getName().toStdString(), "TWO");
    EXPECT_EQ(read.getDefaultProgramBankIndex(), 1);

    EXPECT_EQ(read.fromJSON(parse("{ }")).message.toStdString(), "Program Banks not found.");
    EXPECT_EQ(read.size(), 2);
    EXPECT_EQ(read.fromJSON(Variant(1)).message.toStdString(), "JSON root is not an Object.");
}

// The bank list reads in name order whatever order the banks came in (folder order, New Bank appending, a
// rename): ignoring case, with the bytes deciding between names equal so; the current bank stays current.
TEST(ProgramBankListFaults, SortsByNameKeepingTheCurrentBank)
{
    struct Case
    {
        std::vector<const char*> added;
        const char* current;
        std::vector<const char*> sorted;
    };
    const Case cases[] = {
        {{"Zed", "mid", "Alpha"}, "mid", {"Alpha", "mid", "Zed"}},
        {{"b", "A", "a2", "B1"}, "b", {"A", "a2", "b", "B1"}},
        {{"Default", "Bank 10", "Bank 2"}, "Default", {"Bank 10", "Bank 2", "Default"}},
        {{"One"}, "One", {"One"}},
    };
    for (const Case& c : cases)
    {
        ProgramBankAggregator list(&descriptor());
        for (const char* name : c.added)
            list.addProgramBank(ProgramBank(name, &descriptor()), false);
        list.setDefaultProgramBankIndex(list.getProgramBankIndex(c.current));
        const ProgramBank* current = &list.getDefaultProgramBank();
        list.sortProgramBanksByName();
        std::vector<std::string> names;
        for (int i = 0; i < list.size(); ++i)
            names.push_back(list.getProgramBank(i).getName().toStdString());
        EXPECT_EQ(names, std::vector<std::string>(c.sorted.begin(), c.sorted.end())) << c.current;
        EXPECT_EQ(&list.getDefaultProgramBank(), current) << c.current;
    }
}

// A bank keeps the file it came from through copies and reading, never through its stored form.
TEST(ProgramBankListFaults, ABankKeepsItsFile)
{
    ProgramBank bank("Alpha", &descriptor());
    EXPECT_TRUE(bank.getFile().isNull());
    bank.setFile(File(String("/banks/zz.bank")));
    const ProgramBank copy(bank);
    ProgramBank assigned("Other", &descriptor());
    assigned = bank;
    EXPECT_EQ(copy.getFile().getFullPath().toStdString(), "/banks/zz.bank");
    EXPECT_EQ(assigned.getFile().getFullPath().toStdString(), "/banks/zz.bank");
    Variant json{NamedVariantSet()};
    bank.toJSON(json);
    EXPECT_FALSE(json.objectValue().contains("File"));
    ASSERT_TRUE(assigned.fromJSON(json, nullptr).success);
    EXPECT_EQ(assigned.getFile().getFullPath().toStdString(), "/banks/zz.bank");
}
