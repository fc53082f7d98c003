/*
 * Checks how a bank keeps its programs and its current index consistent, and how banks and lists
 * of banks are read from and written to JSON. Programs carry the name and version of the bank they
 * belong to. A read that fails reports it in its Result and leaves the bank or list as it was,
 * while single program elements that cannot be read do not fail the read and are kept for writing.
 * Stored programs are built when they are first asked for, so the handler given to fromJSON can
 * still be called after that call has returned.
 */
#include "pyravin_components/banks/ProgramBank.h"
#include "pyravin_components/banks/ProgramBankAggregator.h"
#include "pyravin_components/programs/ProgramBackwardCompatibilityHandler.h"

#include "BankFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Pyravin;
using namespace BankFixtures;

namespace
{
// Names in bank order, as standard strings so that a whole list can be compared in one
// expectation. It goes through bank[i], which builds a stored program that has not been built yet,
// so it does not suit a test that counts builds.
std::vector<std::string> namesOf(const ProgramBank& bank)
{
    std::vector<std::string> names;
    for (int i = 0; i < bank.size(); ++i)
        names.push_back(bank[i].getName().toStdString());
    return names;
}

// amp goes to parameter 1, which lets a test tell two programs of the same name apart, as when
// "LEAD" with 0.9 takes the place of "Lead" with 0.5.
Program named(const char* name, float amp = 0.5f)
{
    Program p = Program::buildFromPrototype(String(name), prototype());
    p.setParameterValue(1, amp);
    return p;
}
} // namespace

TEST(ProgramBank, NewBankHoldsOneStampedDefaultProgram)
{
    // No prototype is passed in: the bank makes its first program from the descriptor alone.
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
    // The flag says whether the added program becomes current. Default stays current here; the
    // replacement that follows passes true and moves the index to 1.
    bank.addProgram(named("Lead"), false);
    bank.addProgram(named("LEAD", 0.9f), true); // same name ignoring case: replaced in place
    EXPECT_EQ(namesOf(bank), (std::vector<std::string>{"Default", "LEAD"}));
    EXPECT_FLOAT_EQ(bank[1].getParameterValue(1), 0.9f);
    EXPECT_EQ(bank.getDefaultProgramIndex(), 1);
    EXPECT_EQ(bank.getProgramIndex(String("lead")), 1);
    EXPECT_FALSE(bank.containsProgram(String::null));

    // With these two the list is Default, LEAD, Clean, Crunch, and Crunch is current at 3.
    // Removing index 1 shifts the later programs down, so the index has to follow to 2 to keep
    // pointing at Crunch.
    bank.addProgram(named("Clean"), false);
    bank.addProgram(named("Crunch"), true);
    bank.removeProgram(1); // before the current one: it moves down
    EXPECT_EQ(bank.getDefaultProgramIndex(), 2);
    bank.setDefaultProgramIndex(0);
    bank.removeProgram(0); // the current one at 0 stays 0
    EXPECT_EQ(bank.getDefaultProgramIndex(), 0);
    // Clean and Crunch are left. Removing both takes the index from 0 to -1, the value for a bank
    // without a current program.
    bank.removeProgram(0);
    bank.removeProgram(0); // the last one: no current program is left
    EXPECT_EQ(bank.size(), 0);
    EXPECT_EQ(bank.getDefaultProgramIndex(), -1);

    bank.addProgram(named("bravo"), false); // an empty bank takes its first program as current
    EXPECT_EQ(bank.getDefaultProgramIndex(), 0);
    bank.addProgram(named("Alpha"), false);
    bank.addProgram(named("charlie"), true);
    // Before sorting the order is bravo, Alpha, charlie. The first two change places, and charlie
    // stays current at 2.
    bank.sortProgramsByName();
    EXPECT_EQ(namesOf(bank), (std::vector<std::string>{"Alpha", "bravo", "charlie"}));
    EXPECT_EQ(bank.getDefaultProgramIndex(), 2);

    bank.setName(String("Renamed"));
    // Once read-only, the bank ignores setName and setVersion without an error. The loop then
    // shows that the earlier rename reached the programs and the refused changes did not.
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
        // Goes into the JSON as text: 7 is an integer there, while "1" with its quotes is a string
        // and does not count as an index.
        std::string defaultProgram;
        int size;
        int index;
    };
    const std::string two = "[ " + programText("A") + ", " + programText("B") + " ]";
    // An index that cannot be used falls back to 0 if there are programs and to -1 if there are
    // none: 7 and -3 with two programs both give 0. In the last case the stored 0 points at the
    // element 1, which is no program, and the one readable program becomes current. Repeated names
    // are both loaded, whereas addProgram would replace the first.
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
        // An empty bank has index -1, so there is no default program to ask for.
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
    // The application name is compared with its case, unlike the names of programs: capitals alone
    // make it a mismatch. A missing Application object is an error of its own, told apart from one
    // whose name is not text.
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
        // The later cases carry a valid Name "x" ahead of the part that fails. Still finding
        // "Before" means that the name is not taken over until the rest of the structure has been
        // checked.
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
    // Members are compared by position, so a change in the order of writing fails here even if all
    // six are present.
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
    // Comparing the full text also covers the place of the unknown member: Cloud was added after
    // the six known ones and has to come out there again.
    EXPECT_EQ(serialize(again), serialize(newer));
}

TEST(ProgramBankAggregator, BanksByNameAndTheListForm)
{
    ProgramBankAggregator list(&descriptor());
    list.addProgramBank(ProgramBank(String("One"), prototype(), &descriptor()), false);
    EXPECT_EQ(list.getDefaultProgramBankIndex(), 0); // the first bank becomes current
    list.addProgramBank(ProgramBank(String("Two"), prototype(), &descriptor()), false);
    list.addProgramBank(ProgramBank(String("three"), prototype(), &descriptor()), true);
    // Bank names match ignoring case, as program names do, so TWO replaces Two at index 1. The
    // list stays at three banks and the bank three stays current at 2.
    ProgramBank replacement(String("TWO"), prototype(), &descriptor());
    replacement.addProgram(named("Extra"), false);
    list.addProgramBank(replacement, false);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[1].getName().toStdString(), "TWO");
    EXPECT_EQ(list[1].size(), 2);
    EXPECT_EQ(list.getDefaultProgramBankIndex(), 2);

    // TWO and three move to 0 and 1, so the current index drops from 2 to 1 along with its bank.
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
    // Three elements were stored: TWO, three and the copy named two. The first of a name wins, so
    // the copy is left out and the current index 1 still means three. Programs within a bank are
    // treated otherwise: there, reading keeps both of a repeated name.
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].getName().toStdString(), "TWO");
    EXPECT_EQ(read.getDefaultProgramBankIndex(), 1);

    EXPECT_EQ(read.fromJSON(parse("{ }")).message.toStdString(), "Program Banks not found.");
    // The failed read leaves the two banks loaded before in place.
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
    // The second row tells the orders apart: plain byte order would give A, B1, a2, b. The third
    // shows that digits are compared as characters, so Bank 10 comes before Bank 2.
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
        // The banks were added with false, which leaves the first one current; the one the case
        // names is chosen here.
        list.setDefaultProgramBankIndex(list.getProgramBankIndex(c.current));
        // The address is kept, not the name: after sorting, the same bank object has to be
        // current, with the index changed to fit, as from 0 to 2 for b. Sorting must therefore not
        // move the current bank in memory.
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
    // Assignment has to bring the file along just as the copy constructor does; until here
    // assigned is a bank of another name without a file.
    assigned = bank;
    EXPECT_EQ(copy.getFile().getFullPath().toStdString(), "/banks/zz.bank");
    EXPECT_EQ(assigned.getFile().getFullPath().toStdString(), "/banks/zz.bank");
    Variant json{NamedVariantSet()};
    bank.toJSON(json);
    EXPECT_FALSE(json.objectValue().contains("File"));
    // The JSON says nothing about a file, so reading has to leave the one already set and not
    // reset it.
    ASSERT_TRUE(assigned.fromJSON(json, nullptr).success);
    EXPECT_EQ(assigned.getFile().getFullPath().toStdString(), "/banks/zz.bank");
}

// Stored programs the bank cannot read (no "Parameters" array, "Metadata" a list, not an object) are kept as
// they stood and written back in their places, before the program that followed them; the stored current
// index designates an element of the stored list, unreadable ones included.
TEST(ProgramBankFaults, KeepsStoredProgramsItCannotReadWhereTheyStood)
{
    const std::string noParameters = "{ \"Name\" : \"No Parameters\", \"Colour\" : \"red\" }";
    const std::string listedMetadata =
        "{ \"Name\" : \"Listed\", \"Parameters\" : [ ], \"Metadata\" : [ 1, 2 ] }";
    // Six elements: A, the one without parameters, B, the one with listed metadata, 7, and C. The
    // stored index 2 counts them all and so means B, which is program 1 in the bank.
    const std::string programs = "[ " + programText("A") + ", " + noParameters + ", " + programText("B") +
                                 ", " + listedMetadata + ", 7, " + programText("C") + " ]";
    ProgramBank bank(String("Before"), prototype(), &descriptor());
    ASSERT_TRUE(bank.fromJSON(parse(bankText(programs, "2")), nullptr).success);
    EXPECT_EQ(namesOf(bank), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(bank.getDefaultProgram().getName().toStdString(), "B");

    // Writes the bank as it is at the time of the call and sums up the list: readable programs by
    // name, the others by their full text, so that a change to a kept element shows. The written
    // index follows as a last string.
    const auto writtenList = [&bank]
    {
        Variant json{NamedVariantSet()};
        bank.toJSON(json);
        std::vector<std::string> elements;
        for (const Variant& element : json.objectValue().get(String("Programs")).arrayValue())
            elements.push_back(element.isObject() &&
                                       element.objectValue().get(String("Parameters")).isArray() &&
                                       !element.objectValue().get(String("Metadata")).isArray()
                                   ? element.objectValue().get(String("Name")).stringValue().toStdString()
                                   : serialize(element));
        elements.push_back("current " + serialize(json.objectValue().get(String("Default Program"))));
        return elements;
    };
    // Parsing and serializing brings the expected text into the serializer's own spacing, so the
    // comparison is about content.
    const std::string noParametersText = serialize(parse(noParameters));
    const std::string listedText = serialize(parse(listedMetadata));
    EXPECT_EQ(writtenList(),
              (std::vector<std::string>{"A", noParametersText, "B", listedText, "7", "C", "current 2"}));

    // Removing the program after them: they stay before the next one.
    bank.removeProgram(1);
    // B was current as program 1. With it gone the program before it, A, is current and is written
    // as element 0; the kept elements on both sides of B are all still there.
    EXPECT_EQ(writtenList(),
              (std::vector<std::string>{"A", noParametersText, listedText, "7", "C", "current 0"}));
}

namespace
{
/** Counts the stored parameters it hears about that the program being read lacks: one per program read. */
struct CountingHandler : ProgramBackwardCompatibilityHandler
{
    CountingHandler() : ProgramBackwardCompatibilityHandler(1220) {}
    void onParameterMissing(Program&, const ParametricComponent::Parameter&) override { ++programsRead; }
    int programsRead = 0;
};
} // namespace

// A bank of many stored programs builds only the program asked for (and the current one): reading, copying
// and writing the bank leave the others in their stored form, which is written back stamped with the bank's
// reference and reads as the same programs.
TEST(ProgramBankFaults, BuildsOnlyTheProgramsAskedFor)
{
    constexpr int count = 1000;
    std::string programs = "[ ";
    // Program i stores i / 2000.0 for AMP P12, so the expected value can be worked out from the
    // name. "Gone" is a parameter the prototype lacks, which makes the handler count once for each
    // program built.
    for (int i = 0; i < count; ++i)
        programs += std::string(i > 0 ? ", " : "") + "{ \"Name\" : \"P" + std::to_string(i) +
                    "\", \"Parameters\" : [ { \"AMP P12\" : " + std::to_string(i / 2000.0) +
                    " }, { \"Gone\" : 1 } ] }";
    // Declared before the bank so that it outlives it: a program built long after fromJSON
    // returned, such as bank[700] below, still reports to this handler.
    CountingHandler handler;
    ProgramBank bank(String("Before"), prototype(), &descriptor());
    ASSERT_TRUE(bank.fromJSON(parse(bankText(programs + " ]", "3")), &handler).success);
    ASSERT_EQ(bank.size(), count);
    EXPECT_EQ(handler.programsRead, 1) << "only the current program is built";

    ProgramBank copy(bank);
    copy.setName(String("Renamed"));
    copy.sortProgramsByName();
    // Names are compared character by character, giving P0, P1, P10, P100 and so on, so P10 is at
    // 2 and P999 comes last.
    EXPECT_EQ(copy.getProgramIndex(String("P0")), 0);
    EXPECT_EQ(copy.getProgramIndex(String("P10")), 2);
    EXPECT_EQ(copy.getDefaultProgram().getName().toStdString(), "P3");
    EXPECT_EQ(copy.getProgramIndex(String("p999")), count - 1);
    Variant written{NamedVariantSet()};
    copy.toJSON(written);
    EXPECT_EQ(handler.programsRead, 1);

    // 700 / 2000 = 0.35. The first access builds the program and the two after it use the built
    // one, so the count rises by one in all. Being built does not count as a modification, and the
    // bank name Test shows that renaming the copy left this bank alone.
    EXPECT_FLOAT_EQ(bank[700].getParameterValue(1), 0.35f);
    EXPECT_EQ(bank[700].getBankName().toStdString(), "Test");
    EXPECT_FALSE(bank[700].isModified());
    EXPECT_EQ(handler.programsRead, 2);

    ProgramBank reread(String("Default"), prototype(), &descriptor());
    ASSERT_TRUE(reread.fromJSON(written, nullptr).success);
    ASSERT_EQ(reread.size(), count);
    // After the sort an index is no longer the program's number: index 2 holds P10 with 10 / 2000
    // = 0.005. The number is therefore taken from the name.
    for (const int i : {0, 1, 2, 500, count - 1})
    {
        const Program& program = reread[i];
        const int number = std::stoi(program.getName().toStdString().substr(1));
        EXPECT_FLOAT_EQ(program.getParameterValue(1), static_cast<float>(number / 2000.0)) << i;
        EXPECT_EQ(program.getBankName().toStdString(), "Renamed") << i;
        // The stored text had no attributes for its programs. Writing added the new bank name and
        // the version to these elements although the programs were not built.
        Variant element = written.objectValue().get(String("Programs")).arrayValue()[i];
        const Variant& attributes = element.objectValue().get(String("Attributes"));
        EXPECT_EQ(serialize(attributes), "{ \"Bank\" : \"Renamed\", \"Version\" : 1220 }") << i;
    }
}
