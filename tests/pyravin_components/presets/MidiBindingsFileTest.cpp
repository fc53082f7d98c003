#include "pyravin_components/banks/BankFiles.h"
#include "pyravin_components/midi/MidiLearnHandler.h"

#include "BankFixtures.h"
#include "FailingWrites.h"
#include "MidiFixtures.h"
#include "StoredBankFiles.h"
#include "TestStoredFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Pyravin;
using namespace BankFixtures;
using namespace MidiFixtures;

namespace
{

File fileAt(const std::string& path)
{
    return File(String(path.c_str()));
}

void learn(MidiLearnHandler& handler, MidiBinding::Type::Value scope, int32_t parameterId,
           int32_t messageType, uint8_t number)
{
    handler.startLearningLoop({scope, parameterId, MidiMessageType::None, -1, 0.0f, 1.0f, Variant(), false},
                              nullptr);
    handler.saveCurrentLearning({messageType, number}, true);
}
} // namespace

TEST(MidiBindingsFile, GlobalFileHoldsOneLineOfTheFrameworksJSON)
{
    PyravinTest::TempFolder folder;
    const std::string path = folder / "GlobalMidiBindings.kvmb";
    writeFile(path, std::string(500, 'x')); // longer than what is written: nothing of it may remain
    MidiLearnHandler handler(prototype(), fileAt(path), PyravinTest::testBindingsFile(),
                             String("MIDI Bindings"));
    EXPECT_FALSE(handler.hasCCBinding(20)) << "an unreadable file leaves the global bindings empty";

    learn(handler, MidiBinding::Type::Global, 1, cc, 20);
    // The writer prints a double zero as 0 and every other double with six decimals.
    EXPECT_EQ(readFile(path), "{ \"CC\" : [ { \"20\" : \"AMP P12\", \"Min\" : 0, \"Max\" : 1.000000, "
                              "\"Data\" : null, \"Tap\" : false } ] }");

    // Another handler reads the file back at construction.
    const MidiLearnHandler reader(prototype(), fileAt(path), PyravinTest::testBindingsFile(),
                                  String("MIDI Bindings"));
    EXPECT_EQ(reader.getBinding(1, cc, 1, 20).parameterId, 1);
    EXPECT_EQ(reader.getBinding(1, cc, 1, 20).type, MidiBinding::Type::Global);

    // Removing the last binding writes an empty scope; the unreadable file was kept aside by the first save.
    handler.removeGlobalBinding(1, {cc, 20});
    EXPECT_EQ(readFile(path), "{  }");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path().string()), {}), 2);
    EXPECT_EQ(readFile(path + ".unreadable"), std::string(500, 'x'));
}

TEST(MidiBindingsFile, ImportAndExport)
{
    PyravinTest::TempFolder folder;
    MidiLearnHandler handler(prototype(), fileAt(folder / "GlobalMidiBindings.kvmb"),
                             PyravinTest::testBindingsFile(), String("MIDI Bindings"));
    learn(handler, MidiBinding::Type::Global, 0, pc, 3);
    const std::string global = readFile(folder / "GlobalMidiBindings.kvmb");

    const std::string chosen = folder / "chosen.kvmb";
    writeFile(chosen, "{ \"CC\" : [ { \"128\" : \"AMP P12\", \"Min\" : 0, \"Max\" : 1 }, "
                      "{ \"x\" : \"AMP P12\", \"Min\" : 0, \"Max\" : 1 }, "
                      "{ \"7\" : \"Output Level\", \"Min\" : 0.25, \"Max\" : 0.75, \"Tap\" : false } ] }");
    const Result imported = handler.importGlobalBindingsFromFile(fileAt(chosen));
    ASSERT_TRUE(imported.success) << imported.message.toStdString();
    EXPECT_TRUE(handler.hasCCBinding(7));
    EXPECT_FALSE(handler.hasCCBinding(127));
    EXPECT_FALSE(handler.hasPCBinding(3)) << "the import replaces the global scope";
    EXPECT_EQ(readFile(folder / "GlobalMidiBindings.kvmb"), global) << "an import does not rewrite the file";

    struct Case
    {
        const char* content; // null: no file
        std::string message;
    };
    const Case failures[] = {
        {nullptr, "File does not exist: " + folder / "bad.kvmb"},
        {"not json", "The selected file doesn't contain valid MIDI bindings data"},
        {"{ \"Bindings\" : [  ] }", "The selected file doesn't contain valid MIDI bindings data"},
        {"{ \"CC\" : 5 }", "The selected file doesn't contain valid MIDI bindings data"},
    };
    for (const Case& c : failures)
    {
        std::filesystem::remove(folder / "bad.kvmb");
        if (c.content != nullptr)
            writeFile(folder / "bad.kvmb", c.content);
        const Result r = handler.importGlobalBindingsFromFile(fileAt(folder / "bad.kvmb"));
        EXPECT_FALSE(r.success);
        EXPECT_EQ(r.message.toStdString(), c.message);
        EXPECT_TRUE(handler.hasCCBinding(7)) << "a failed import keeps the bindings";
    }

    const std::string exported = folder / "exported.kvmb";
    ASSERT_TRUE(handler.exportGlobalBindingsToFile(fileAt(exported)).success);
    EXPECT_EQ(readFile(exported), "{ \"CC\" : [ { \"7\" : \"Output Level\", \"Min\" : 0.250000, \"Max\" : "
                                  "0.750000, \"Data\" : null, \"Tap\" : false } ], \"PC\" : [  ] }")
        << "an export writes both arrays, so that it imports back";
    const Result missingFolder = handler.exportGlobalBindingsToFile(fileAt(folder / "missing/exported.kvmb"));
    EXPECT_FALSE(missingFolder.success);
    EXPECT_EQ(missingFolder.message.toStdString(),
              "No such file or directory\n\nError writing file: " + folder / "missing/exported.kvmb");
}

TEST(MidiBindingsFile, AnEmptyExportImportsBackAndEmptiesTheGlobalScope)
{
    PyravinTest::TempFolder folder;
    MidiLearnHandler empty(prototype(), fileAt(folder / "none.kvmb"), PyravinTest::testBindingsFile(),
                           String("MIDI Bindings"));
    const std::string exported = folder / "empty.kvmb";
    ASSERT_TRUE(empty.exportGlobalBindingsToFile(fileAt(exported)).success);

    MidiLearnHandler handler(prototype(), fileAt(folder / "GlobalMidiBindings.kvmb"),
                             PyravinTest::testBindingsFile(), String("MIDI Bindings"));
    learn(handler, MidiBinding::Type::Global, 1, cc, 20);
    const Result imported = handler.importGlobalBindingsFromFile(fileAt(exported));
    ASSERT_TRUE(imported.success) << imported.message.toStdString();
    EXPECT_FALSE(handler.hasCCBinding(20));
    EXPECT_EQ(handler.getBindingList(true).size(), 0);
}

TEST(MidiBindingsFile, SavingCreatesTheMissingFolderOfTheGlobalFile)
{
    PyravinTest::TempFolder folder;
    const std::string path = folder / "QVN/Veloria/GlobalMidiBindings.kvmb";
    MidiLearnHandler handler(prototype(), fileAt(path), PyravinTest::testBindingsFile(),
                             String("MIDI Bindings"));
    learn(handler, MidiBinding::Type::Global, 1, cc, 20);
    const MidiLearnHandler reader(prototype(), fileAt(path), PyravinTest::testBindingsFile(),
                                  String("MIDI Bindings"));
    EXPECT_EQ(reader.getBinding(1, cc, 1, 20).parameterId, 1);
}

TEST(MidiBindingsFile, SavingIntoAReadOnlyFolderFailsAndKeepsTheOldFile)
{
    PyravinTest::TempFolder folder;
    const std::string path = folder / "GlobalMidiBindings.kvmb";
    writeFile(path, "{ \"PC\" : [ { \"1\" : \"Input Level\", \"Min\" : 0, \"Max\" : 1 } ] }");
    const std::string before = readFile(path);
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    const int outcome = exitCodeInReadOnlyFolder(
        folder,
        [&]
        {
            MidiLearnHandler handler(prototype(), fileAt(path), PyravinTest::testBindingsFile(),
                                     String("MIDI Bindings"));
            if (!handler.hasPCBinding(1))
                return 3;
            handler.startLearningLoop(
                {MidiBinding::Type::Global, 2, MidiMessageType::None, -1, 0, 1, Variant(), false}, nullptr);
            handler.saveCurrentLearning({cc, 9}, true);
            const Result r = handler.persistGlobalBindings();
            const bool reported = !r.success && r.message.toStdString() ==
                                                    "Error writing file: " + path + "\n\nPermission denied";
            return reported ? 0 : 1;
        });
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(readFile(path), before);
}

// A change of the global bindings that the handler saves by itself (a learn, a Min or Max, a removal) and
// that cannot be written on a full disk (here a file size limit) is kept for the window to tell, once, with
// the system's reason; a later save that succeeds clears it, and the file stays as it was meanwhile.
TEST(GlobalBindingsSaveFaults, AnUnsavedChangeIsToldOnceWithTheReason)
{
    struct Case
    {
        const char* what;
        std::function<void(MidiLearnHandler&)> change;
    };
    const Case cases[] = {
        {"learn", [](MidiLearnHandler& h) { learn(h, MidiBinding::Type::Global, 3, cc, 20); }},
        {"min",
         [](MidiLearnHandler& h) {
             h.setGlobalBindingMinValue(2, {cc, 9}, 0.5f);
         }},
        {"remove",
         [](MidiLearnHandler& h) {
             h.removeGlobalBinding(2, {cc, 9});
         }},
        {"remove special",
         [](MidiLearnHandler& h) {
             h.removeSpecialParameterBindingsByMessageReference({cc, 9});
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PyravinTest::TempFolder folder;
        const std::string path = folder / "GlobalMidiBindings.kvmb";
        MidiLearnHandler handler(prototype(), fileAt(path), PyravinTest::testBindingsFile(),
                                 String("MIDI Bindings"));
        // Two bindings: what remains after a removal is still more than the file size limit lets through.
        learn(handler, MidiBinding::Type::Global, 2, cc, 9);
        learn(handler, MidiBinding::Type::Global, 5, cc, 11);
        ASSERT_FALSE(handler.takeGlobalSaveFailure()) << "the first learn was saved";
        const std::string before = readFile(path);
        {
            PyravinTest::FailingWrites failing;
            c.change(handler);
        }
        const auto failure = handler.takeGlobalSaveFailure();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message.toStdString(), "Error writing file: " + path + "\n\nFile too large");
        EXPECT_FALSE(handler.takeGlobalSaveFailure()) << "told once";
        EXPECT_EQ(readFile(path), before);

        {
            PyravinTest::FailingWrites failing;
            c.change(handler);
        }
        learn(handler, MidiBinding::Type::Global, 4, cc, 30);
        EXPECT_FALSE(handler.takeGlobalSaveFailure()) << "the later save holds the change";
    }
}

// Removing the last global binding writes an empty object ("{  }"), which every later start refused ("Global
// MIDI bindings not loaded: The selected file doesn't contain valid MIDI bindings data") and Import refused
// too. What the handler writes for no bindings now reads back as no bindings, start after start; a file
// that is an object without bindings of another kind is still refused, and a set with bindings keeps its
// form.
TEST(GlobalBindingsFileFaults, TheFileLeftByRemovingTheLastBindingReadsBack)
{
    PyravinTest::TempFolder folder;
    const std::string path = folder / "GlobalMidiBindings.kvmb";
    writeFile(path, R"({"CC": [{"7": "Output Level", "Min": 0, "Max": 1}]})");
    {
        MidiLearnHandler handler(prototype(), fileAt(path), PyravinTest::testBindingsFile(),
                                 String("MIDI Bindings"));
        ASSERT_TRUE(handler.getGlobalFileIssue().isNullOrEmpty())
            << handler.getGlobalFileIssue().toStdString();
        ASSERT_EQ(handler.getBinding(1, cc, 2, 7).parameterId, 2);
        handler.removeGlobalBinding(2, {cc, 7});
        ASSERT_FALSE(handler.takeGlobalSaveFailure());
    }
    const std::string written = readFile(path);
    for (int start = 1; start <= 3; ++start)
    {
        SCOPED_TRACE(start);
        const MidiLearnHandler restarted(prototype(), fileAt(path), PyravinTest::testBindingsFile(),
                                         String("MIDI Bindings"));
        EXPECT_EQ(restarted.getGlobalFileIssue().toStdString(), "");
        EXPECT_EQ(restarted.getBindingList(true).size(), 0);
        EXPECT_EQ(readFile(path), written) << "a start leaves the file as it is";
    }

    // Import offers the file (it has the extension) and takes it: it empties the global scope.
    MidiLearnHandler other(prototype(), fileAt(folder / "other.kvmb"), PyravinTest::testBindingsFile(),
                           String("MIDI Bindings"));
    learn(other, MidiBinding::Type::Global, 1, cc, 20);
    const Result imported = other.importGlobalBindingsFromFile(fileAt(path));
    EXPECT_TRUE(imported.success) << imported.message.toStdString();
    EXPECT_EQ(imported.message.toStdString(), "Imported 0 bindings.");
    EXPECT_EQ(other.getBindingList(true).size(), 0);

    writeFile(folder / "unknown.kvmb", R"({ "Bindings" : [  ] })");
    EXPECT_FALSE(other.importGlobalBindingsFromFile(fileAt(folder / "unknown.kvmb")).success);

    MidiLearnHandler again(prototype(), fileAt(path), PyravinTest::testBindingsFile(),
                           String("MIDI Bindings"));
    learn(again, MidiBinding::Type::Global, 1, cc, 20);
    EXPECT_EQ(readFile(path), "{ \"CC\" : [ { \"20\" : \"AMP P12\", \"Min\" : 0, \"Max\" : 1.000000, "
                              "\"Data\" : null, \"Tap\" : false } ] }");
}

// A global bindings file that cannot be read is left out at start and said so; the first global change then
// wrote a new file over it, and what it held was gone. It is now renamed aside first, to ".unreadable" (or
// the next free "-N": a file kept earlier stays), the player is told where it went, once, and the new file
// holds the change. A start alone changes nothing on disk.
TEST(GlobalBindingsFileFaults, AnUnreadableFileIsKeptAsideBeforeANewOneIsWritten)
{
    struct Case
    {
        const char* what;
        std::string content;
        bool earlierKept; // a file kept aside before lies at ".unreadable"
    };
    const Case cases[] = {
        {"cut short", R"({"CC": [{"7": "Output Level", "Min": 0,)", false},
        {"another format", "<?xml version=\"1.0\"?><PROPERTIES/>", true},
        {"a CC that is no array", R"({"CC": 5})", false},
        {"empty", "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PyravinTest::TempFolder folder;
        const std::string path = folder / "GlobalMidiBindings.kvmb";
        writeFile(path, c.content);
        if (c.earlierKept)
            writeFile(path + ".unreadable", "kept earlier");
        const std::string keptAs = path + (c.earlierKept ? ".unreadable-2" : ".unreadable");

        MidiLearnHandler handler(prototype(), fileAt(path), PyravinTest::testBindingsFile(),
                                 String("MIDI Bindings"));
        EXPECT_FALSE(handler.getGlobalFileIssue().isNullOrEmpty());
        EXPECT_EQ(readFile(path), c.content);
        EXPECT_FALSE(handler.takeGlobalFileNotice());

        learn(handler, MidiBinding::Type::Global, 1, cc, 20);
        EXPECT_FALSE(handler.takeGlobalSaveFailure());
        EXPECT_EQ(readFile(keptAs), c.content);
        if (c.earlierKept)
        {
            EXPECT_EQ(readFile(path + ".unreadable"), "kept earlier");
        }
        const MidiLearnHandler restarted(prototype(), fileAt(path), PyravinTest::testBindingsFile(),
                                         String("MIDI Bindings"));
        EXPECT_TRUE(restarted.getGlobalFileIssue().isNullOrEmpty());
        EXPECT_EQ(restarted.getBinding(1, cc, 1, 20).parameterId, 1);

        const auto notice = handler.takeGlobalFileNotice();
        ASSERT_TRUE(notice);
        EXPECT_NE(notice->toStdString().find("The global MIDI bindings file " + path + " could not be read"),
                  std::string::npos)
            << notice->toStdString();
        EXPECT_NE(notice->toStdString().find("it was kept as " + keptAs), std::string::npos)
            << notice->toStdString();
        EXPECT_FALSE(handler.takeGlobalFileNotice()) << "told once";

        // The next change writes over the handler's own file.
        learn(handler, MidiBinding::Type::Global, 2, cc, 21);
        EXPECT_FALSE(handler.takeGlobalFileNotice());
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path().string()), {}),
                  c.earlierKept ? 3 : 2);
    }
}

// Two instances with their settings in different folders share the documents folder, and so the global
// bindings file. Each wrote the bindings it held: A's removal came back with B's next save. A save now takes
// the folder's lock, reads the file and applies its own change onto what the file holds, and the instance
// takes over what the other stored.
TEST(ConcurrentBindingsSavesFaults, TwoInstancesKeepEachOthersChanges)
{
    PyravinTest::TempFolder folder;
    const std::string path = folder / "GlobalMidiBindings.kvmb";
    writeFile(path,
              R"({"CC": [{"7": "Output Level", "Min": 0, "Max": 1}, {"20": "AMP P12", "Min": 0, "Max": 1}],)"
              R"( "PC": [{"3": "Input Level", "Min": 0, "Max": 1}]})");
    MidiLearnHandler a(prototype(), fileAt(path), PyravinTest::testBindingsFile(), String("MIDI Bindings"));
    MidiLearnHandler b(prototype(), fileAt(path), PyravinTest::testBindingsFile(), String("MIDI Bindings"));
    const auto stored = [&]
    {
        const MidiLearnHandler reader(prototype(), fileAt(path), PyravinTest::testBindingsFile(),
                                      String("MIDI Bindings"));
        std::string list;
        for (const MidiBinding& binding : reader.getBindingList(true))
            list += (binding.messageType == cc ? " CC" : " PC") + std::to_string(binding.data) + "=" +
                    reader.getTargetName(binding.parameterId).toStdString() + "[" +
                    std::to_string(binding.min) + "," + std::to_string(binding.max) + "]";
        return list;
    };

    a.removeGlobalBinding(2, {cc, 7});
    b.removeGlobalBinding(1, {cc, 20});
    EXPECT_EQ(stored(), " PC3=Input Level[0.000000,1.000000]");
    EXPECT_EQ(b.getBindingList(true).size(), 1) << "B holds what it stored";

    a.setGlobalBindingMaxValue(0, {pc, 3}, 0.5f);
    learn(b, MidiBinding::Type::Global, 2, cc, 30);
    EXPECT_EQ(stored(), " CC30=Output Level[0.000000,1.000000] PC3=Input Level[0.000000,0.500000]");
    a.setGlobalBindingMinValue(0, {pc, 3}, 0.25f);
    EXPECT_EQ(stored(), " CC30=Output Level[0.000000,1.000000] PC3=Input Level[0.250000,0.500000]");
    EXPECT_EQ(a.getBinding(1, cc, 2, 30).parameterId, 2) << "A took over B's learn";
    for (MidiLearnHandler* handler : {&a, &b})
        EXPECT_FALSE(handler->takeGlobalSaveFailure());

    // An instance alone writes the file in the form it always had.
    MidiLearnHandler alone(prototype(), fileAt(path), PyravinTest::testBindingsFile(),
                           String("MIDI Bindings"));
    learn(alone, MidiBinding::Type::Global, 1, pc, 9);
    alone.removeGlobalBinding(1, {pc, 9});
    EXPECT_EQ(readFile(path),
              "{ \"CC\" : [ { \"30\" : \"Output Level\", \"Min\" : 0, \"Max\" : 1.000000, \"Data\" : "
              "null, \"Tap\" : false } ], \"PC\" : [ { \"3\" : \"Input Level\", \"Min\" : 0.250000, "
              "\"Max\" : 0.500000, \"Data\" : null, \"Tap\" : false } ] }");
}

// The save holds the lock of the file's folder that the other instance's saves hold: while another holder
// keeps it past the wait, the change is not written (the file stays as the other may be storing it) and the
// window is told why; once the lock is free, the next change is saved.
TEST(ConcurrentBindingsSavesFaults, ASaveThatCannotHaveTheFolderWritesNothing)
{
    PyravinTest::TempFolder folder;
    const std::string path = folder / "GlobalMidiBindings.kvmb";
    MidiLearnHandler handler(prototype(), fileAt(path), PyravinTest::testBindingsFile(),
                             String("MIDI Bindings"));
    learn(handler, MidiBinding::Type::Global, 1, cc, 20);
    const std::string before = readFile(path);
    {
        const FileLock otherInstance = BankFiles::lockFolder(fileAt(folder.path().string()));
        ASSERT_TRUE(otherInstance.isHeld());
        learn(handler, MidiBinding::Type::Global, 2, cc, 30);
        const auto failure = handler.takeGlobalSaveFailure();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message.toStdString(), "Error writing file: " + path + "\n\nThe folder " +
                                                      folder.path().string() + " cannot be locked.");
        EXPECT_EQ(readFile(path), before);
    }
    learn(handler, MidiBinding::Type::Global, 0, pc, 4);
    EXPECT_FALSE(handler.takeGlobalSaveFailure());
    const MidiLearnHandler reader(prototype(), fileAt(path), PyravinTest::testBindingsFile(),
                                  String("MIDI Bindings"));
    EXPECT_EQ(reader.getBindingList(true).size(), 3);
}

TEST(MidiBindingsFile, PresetBindingsTravelInTheProgram)
{
    PyravinTest::TempFolder folder;
    MidiLearnHandler handler(prototype(), fileAt(folder / "g.kvmb"), PyravinTest::testBindingsFile(),
                             String("MIDI Bindings"));
    learn(handler, MidiBinding::Type::Preset, 2, cc, 11);

    Program program = prototype();
    ASSERT_TRUE(handler.copyPresetBindingsIntoProgram(program));
    EXPECT_TRUE(program.isModified());
    EXPECT_EQ(serialize(program.getMetadataValue(String("MIDI Bindings"))),
              "{ \"CC\" : [ { \"11\" : \"Output Level\", \"Min\" : 0, \"Max\" : 1.000000, \"Data\" : null, "
              "\"Tap\" : false } ] }");

    Program withoutEntry(String("Plain"), 3, String::null, String::null);
    EXPECT_FALSE(handler.copyPresetBindingsIntoProgram(withoutEntry));
    EXPECT_FALSE(withoutEntry.isModified());
    EXPECT_FALSE(withoutEntry.containsMetadata(String("MIDI Bindings")));

    // The next preset has no bindings: its null value clears the preset scope.
    handler.importPresetBindingsFromJSON(Program(prototype()).getMetadataValue(String("MIDI Bindings")));
    EXPECT_FALSE(handler.hasCCBinding(11));
    handler.importPresetBindingsFromJSON(program.getMetadataValue(String("MIDI Bindings")));
    EXPECT_EQ(handler.getBinding(0, cc, 2, 11).parameterId, 2);
}

// An import says how many entries it took and how many it skipped, with the reason for the first one skipped;
// entries of which none is usable are refused and change nothing (they used to replace every global binding
// with nothing).
TEST(MidiBindingsImportFaults, AnImportCountsWhatItTookAndSkipped)
{
    PyravinTest::TempFolder folder;
    MidiLearnHandler handler(prototype(), fileAt(folder / "GlobalMidiBindings.kvmb"),
                             PyravinTest::testBindingsFile(), String("MIDI Bindings"));
    learn(handler, MidiBinding::Type::Global, 0, pc, 3);
    const std::string invalid = "The selected file doesn't contain valid MIDI bindings data";

    struct Case
    {
        const char* content;
        bool success;
        std::string message;
    };
    const Case cases[] = {
        {"{ \"CC\" : [ { \"7\" : \"Output Level\", \"Min\" : 0, \"Max\" : 1 } ] }", true,
         "Imported 1 binding."},
        {"{ \"CC\" : [ { \"7\" : \"Output Level\", \"Min\" : 0, \"Max\" : 1 }, "
         "{ \"8\" : \"No Such Knob\", \"Min\" : 0, \"Max\" : 1 }, { \"200\" : \"AMP P12\", \"Min\" : 0, "
         "\"Max\" : 1 } ], "
         "\"PC\" : [ { \"4\" : \"AMP P12\", \"Min\" : 0, \"Max\" : 1 } ] }",
         true,
         "Imported 2 bindings, skipped 2 entries (the first: CC entry 2 names no known parameter or action: "
         "\"No Such Knob\")."},
        {"{ \"CC\" : [  ], \"PC\" : [  ] }", true, "Imported 0 bindings."},
        {"{ \"CC\" : [ { \"7\" : \"Output Level\", \"Min\" : 0, \"Max\" : 1 }, "
         "{ \"7\" : \"Output Level\", \"Min\" : 0.5, \"Max\" : 1 } ] }",
         true,
         "Imported 1 binding, skipped 1 entry (the first: CC entry 2 repeats the target and number of an "
         "earlier entry)."},
        {"{ \"CC\" : [ { \"8\" : \"No Such Knob\", \"Min\" : 0, \"Max\" : 1 } ] }", false,
         invalid +
             ": None of its 1 entry is usable (CC entry 1 names no known parameter or action: \"No Such "
             "Knob\")."},
        {"{ \"PC\" : [ 5, { \"x\" : \"AMP P12\", \"Min\" : 0, \"Max\" : 1 }, "
         "{ \"9\" : \"AMP P12\", \"Min\" : \"0\", \"Max\" : 1 } ] }",
         false, invalid + ": None of its 3 entries is usable (PC entry 1 is not an object with a binding)."},
        {"{ \"CC\" : [ { \"1\" : 5, \"Min\" : 0, \"Max\" : 1 } ] }", false,
         invalid + ": None of its 1 entry is usable (CC entry 1 names no target)."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.content);
        // Each case starts from the one binding learned above.
        ASSERT_TRUE(
            handler
                .importBindingsFromJSON(
                    parse("{ \"PC\" : [ { \"3\" : \"Input Level\", \"Min\" : 0, \"Max\" : 1 } ] }"), false)
                .success);
        writeFile(folder / "chosen.kvmb", c.content);
        const Result r = handler.importGlobalBindingsFromFile(fileAt(folder / "chosen.kvmb"));
        EXPECT_EQ(r.success, c.success);
        EXPECT_EQ(r.message.toStdString(), c.message);
        EXPECT_EQ(handler.hasPCBinding(3), !c.success) << "a refused import keeps the bindings";
    }
}

// Only a regular file within the cap is imported: a FIFO is refused at once, a huge sparse file without being
// read; both say so and change nothing. At construction, such a global file is left out.
TEST(MidiBindingsImportFaults, AnImportRefusesWhatIsNotASmallRegularFile)
{
    PyravinTest::TempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "pipe.kvmb").c_str(), 0644), 0);
    {
        std::ofstream(folder / "huge.kvmb");
        std::filesystem::resize_file(folder / "huge.kvmb", std::uintmax_t(32) << 30);
    }
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::alarm(30);
        MidiLearnHandler atStart(prototype(), fileAt(folder / "pipe.kvmb"), PyravinTest::testBindingsFile(),
                                 String("MIDI Bindings"));
        MidiLearnHandler atStartHuge(prototype(), fileAt(folder / "huge.kvmb"),
                                     PyravinTest::testBindingsFile(), String("MIDI Bindings"));
        if (atStartHuge.getBindingList(true).size() != 0)
            ::_exit(2);
        MidiLearnHandler handler(prototype(), fileAt(folder / "Global.kvmb"), PyravinTest::testBindingsFile(),
                                 String("MIDI Bindings"));
        learn(handler, MidiBinding::Type::Global, 0, pc, 3);
        const Result fifo = handler.importGlobalBindingsFromFile(fileAt(folder / "pipe.kvmb"));
        const Result huge = handler.importGlobalBindingsFromFile(fileAt(folder / "huge.kvmb"));
        const bool right =
            !fifo.success && fifo.message.toStdString() == folder / "pipe.kvmb" + " is not a regular file" &&
            !huge.success &&
            huge.message.toStdString() == folder / "huge.kvmb" + " is larger than 4194304 bytes" &&
            handler.hasPCBinding(3);
        ::_exit(right ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the import blocked or crashed";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A tap binding keeps its range as read, held to finite values: 1e39 became infinity as a float, and the tap
// result NaN.
TEST(MidiBindingsImportFaults, TapRangesAreHeldToFiniteValues)
{
    PyravinTest::TempFolder folder;
    MidiLearnHandler handler(prototype(), fileAt(folder / "GlobalMidiBindings.kvmb"),
                             PyravinTest::testBindingsFile(), String("MIDI Bindings"));
    struct Case
    {
        const char* min;
        const char* max;
        float expectedMin;
        float expectedMax;
    };
    const Case cases[] = {
        {"1e39", "-1e39", MidiLearnHandler::maximumTapRangeEnd, -MidiLearnHandler::maximumTapRangeEnd},
        {"-1e300", "1e300", -MidiLearnHandler::maximumTapRangeEnd, MidiLearnHandler::maximumTapRangeEnd},
        {"40", "2000", 40.0f, 2000.0f},
        {"-0.5", "2", -0.5f, 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.min) + " " + c.max);
        writeFile(folder / "tap.kvmb", std::string("{ \"CC\" : [ { \"9\" : \"AMP P12\", \"Min\" : ") + c.min +
                                           ", \"Max\" : " + c.max + ", \"Tap\" : true } ] }");
        ASSERT_TRUE(handler.importGlobalBindingsFromFile(fileAt(folder / "tap.kvmb")).success);
        const MidiBinding binding = handler.getBinding(1, cc, 1, 9);
        ASSERT_TRUE(binding.tap);
        EXPECT_TRUE(std::isfinite(binding.min) && std::isfinite(binding.max));
        EXPECT_TRUE(std::isfinite(binding.max - binding.min));
        EXPECT_FLOAT_EQ(binding.min, c.expectedMin);
        EXPECT_FLOAT_EQ(binding.max, c.expectedMax);
    }
}

// Entries of the global file this version cannot use (a control it does not have, a Min that is text, a PC
// entry without Min and Max) were dropped silently by the first Learn, range change or Remove, and the start
// said nothing of them. The start now says how many entries it skipped and why the first was, and every
// save writes them back as they were, after the bindings, with the file's other members; a repeated entry is
// dropped (it would bring a removed binding back). Python's json reads each file written.
TEST(GlobalBindingsFileFaults, EntriesTheProgramCannotUseOutliveEverySave)
{
    PyravinTest::TempFolder folder;
    const std::string path = folder / "GlobalMidiBindings.kvmb";
    const std::string original = folder / "original.kvmb";
    const std::string content =
        R"({"CC": [{"7": "Output Level", "Min": 0, "Max": 1},)"
        R"( {"8": "A Later Version's Knob", "Min": 0.25, "Max": 0.123456789012, "Curve": {"Shape": "log"}},)"
        R"( {"9": "AMP P12", "Min": "0.5", "Max": 1}, {"7": "Output Level", "Min": 0.5, "Max": 1}],)"
        R"( "PC": [{"3": "AMP P12"}, {"4": "AMP P12", "Min": 0, "Max": 1, "Tap": false}],)"
        R"( "NRPN": [{"1000": "AMP P12", "Min": 0, "Max": 1}]})";
    writeFile(path, content);
    writeFile(original, content);
    const auto keptAsPythonReadsThem = [&](const std::string& file, const std::string& arrays)
    {
        const std::string line = "/usr/bin/python3 '" + std::string(PYRAVIN_TEST_SOURCE_DIR) +
                                 "/tests/pyravin_components/presets/kept_bindings_entries.py' '" + file +
                                 "' '" + original + "' " + arrays;
        return std::system(line.c_str()) == 0;
    };

    MidiLearnHandler handler(prototype(), fileAt(path), PyravinTest::testBindingsFile(),
                             String("MIDI Bindings"));
    EXPECT_EQ(handler.getGlobalFileIssue().toStdString(),
              "Global MIDI bindings file " + path +
                  ": skipped 4 entries (the first: CC entry 2 names no known parameter or action: \"A Later "
                  "Version's Knob\"); entries the program cannot use stay in the file as they are.");
    EXPECT_EQ(handler.getBindingList(true).size(), 2);
    EXPECT_EQ(readFile(path), content) << "a start writes nothing";

    struct Step
    {
        const char* what;
        std::function<void(MidiLearnHandler&)> change;
        const char* arrays; // what the written file holds, for the script
    };
    const Step steps[] = {
        {"learn", [](MidiLearnHandler& h) { learn(h, MidiBinding::Type::Global, 1, cc, 20); },
         "CC=4:1,2 PC=2:0"},
        {"range change",
         [](MidiLearnHandler& h) {
             h.setGlobalBindingMinValue(2, {cc, 7}, 0.25f);
         },
         "CC=4:1,2 PC=2:0"},
        {"remove",
         [](MidiLearnHandler& h) {
             h.removeGlobalBinding(2, {cc, 7});
         },
         "CC=3:1,2 PC=2:0"},
        {"remove the last PC binding",
         [](MidiLearnHandler& h) {
             h.removeGlobalBinding(1, {pc, 4});
         },
         "CC=3:1,2 PC=1:0"},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.change(handler);
        ASSERT_FALSE(handler.takeGlobalSaveFailure());
        EXPECT_TRUE(keptAsPythonReadsThem(path, step.arrays)) << readFile(path);
    }

    // Another instance's save in the meantime: what its file keeps is what this save keeps.
    writeFile(path,
              R"({"CC": [{"20": "AMP P12", "Min": 0, "Max": 1}, {"9": "AMP P12", "Min": "0.5", "Max": 1}],)"
              R"( "PC": [{"3": "AMP P12"}], "NRPN": [{"1000": "AMP P12", "Min": 0, "Max": 1}]})");
    learn(handler, MidiBinding::Type::Global, 2, cc, 21);
    EXPECT_TRUE(keptAsPythonReadsThem(path, "CC=3:2 PC=1:0")) << readFile(path);

    // A start after those saves reads the same bindings and keeps the same entries.
    const MidiLearnHandler restarted(prototype(), fileAt(path), PyravinTest::testBindingsFile(),
                                     String("MIDI Bindings"));
    EXPECT_EQ(restarted.getBindingList(true).size(), 2);
    EXPECT_NE(restarted.getGlobalFileIssue().toStdString().find("skipped 2 entries"), std::string::npos)
        << restarted.getGlobalFileIssue().toStdString();

    // A file of nothing but a later version's entries reads as no bindings, and keeps them; it used to be
    // renamed aside as unreadable at the first save, and the later version found its bindings gone.
    writeFile(original,
              R"({"CC": [{"9": "A Later Version's Knob", "Min": 0, "Max": 1}], "PC": [{"3": "X"}]})");
    writeFile(path, readFile(original));
    MidiLearnHandler later(prototype(), fileAt(path), PyravinTest::testBindingsFile(),
                           String("MIDI Bindings"));
    EXPECT_NE(later.getGlobalFileIssue().toStdString().find("skipped 2 entries"), std::string::npos)
        << later.getGlobalFileIssue().toStdString();
    learn(later, MidiBinding::Type::Global, 1, cc, 20);
    EXPECT_FALSE(later.takeGlobalFileNotice()) << "nothing was renamed aside";
    EXPECT_TRUE(keptAsPythonReadsThem(path, "CC=2:0 PC=1:0")) << readFile(path);
    later.removeGlobalBinding(1, {cc, 20});
    EXPECT_TRUE(keptAsPythonReadsThem(path, "CC=1:0 PC=1:0")) << readFile(path);
    EXPECT_FALSE(std::filesystem::exists(path + ".unreadable"));
}

// A usable entry with a member this version does not know lost it at the first save of the bindings, and its
// untouched range came back through a float (0.1 as 0.10000000149011612). An entry whose binding nothing
// changed now goes back as it was read, and a changed one, as a changed preset, keeps every member and number
// it did not change and gains the members it lacked.
TEST(GlobalBindingsFileFaults, AUsableEntryKeepsWhatTheProgramDidNotChange)
{
    PyravinTest::TempFolder folder;
    const std::string path = folder / "GlobalMidiBindings.kvmb";
    writeFile(path, R"({"CC": [{"7": "Output Level", "Min": 0.1, "Max": 1, "Curve": {"Shape": "log"}},)"
                    R"( {"9": "AMP P12", "Min": 0.3, "Max": 0.7, "Tap": false}]})");
    // The entries as Python's json reads them, by number, members sorted.
    const auto stored = [&path]
    {
        return PyravinTest::shellOutput("/usr/bin/python3 -c 'import json,sys\n"
                                        "entries = json.load(open(sys.argv[1]))[\"CC\"]\n"
                                        "for e in sorted(entries, key=lambda e: int(list(e)[0])): "
                                        "print(json.dumps(e, sort_keys=True))' '" +
                                        path + "'");
    };
    const std::string seven = R"({"7": "Output Level", "Curve": {"Shape": "log"}, "Max": 1, "Min": 0.1})";
    const std::string nine = R"({"9": "AMP P12", "Max": 0.7, "Min": 0.3, "Tap": false})";
    MidiLearnHandler handler(prototype(), fileAt(path), PyravinTest::testBindingsFile(),
                             String("MIDI Bindings"));
    ASSERT_EQ(handler.getBindingList(true).size(), 2);

    learn(handler, MidiBinding::Type::Global, 1, cc, 20);
    EXPECT_EQ(stored(), seven + "\n" + nine + "\n" +
                            R"({"20": "AMP P12", "Data": null, "Max": 1.0, "Min": 0, "Tap": false})" + "\n");

    handler.setGlobalBindingMaxValue(2, {cc, 7}, 0.5f);
    const std::string changed =
        R"({"7": "Output Level", "Curve": {"Shape": "log"}, "Data": null, "Max": 0.5, "Min": 0.1, "Tap": false})";
    EXPECT_EQ(stored(), changed + "\n" + nine + "\n" +
                            R"({"20": "AMP P12", "Data": null, "Max": 1.0, "Min": 0, "Tap": false})" + "\n");

    handler.removeGlobalBinding(1, {cc, 20});
    EXPECT_EQ(stored(), changed + "\n" + nine + "\n");
    ASSERT_FALSE(handler.takeGlobalSaveFailure());
}

// A failed export put "Check your user permission for the selected folder and the available drive space"
// before the system's reason, whatever that was. The reason comes first now, and the permissions are asked
// about only when the system refused them.
TEST(BindingsFileWordingFaults, AFailedExportLeadsWithTheSystemsReason)
{
    PyravinTest::TempFolder folder;
    MidiLearnHandler handler(prototype(), fileAt(folder / "GlobalMidiBindings.kvmb"),
                             PyravinTest::testBindingsFile(), String("MIDI Bindings"));
    learn(handler, MidiBinding::Type::Global, 1, cc, 20);
    const std::string exported = folder / "exported.kvmb";
    {
        PyravinTest::FailingWrites fullDisk;
        EXPECT_EQ(handler.exportGlobalBindingsToFile(fileAt(exported)).message.toStdString(),
                  "File too large\n\nError writing file: " + exported);
    }
    const int refused = exitCodeInReadOnlyFolder(
        folder,
        [&]
        {
            const Result r = handler.exportGlobalBindingsToFile(fileAt(exported));
            return r.message.toStdString() ==
                           "Permission denied\n\nError writing file: " + exported +
                               "\nCheck your user permission for the selected folder and the available drive "
                               "space."
                       ? 0
                       : 1;
        });
    EXPECT_EQ(refused, 0);
}

// A folder at the file's place was told as "File does not exist", and the start said of the global file
// "The selected file doesn't contain ...", the words of an import. The start names the file it read; an
// import keeps its words; a folder is called a folder, by both.
TEST(BindingsFileWordingFaults, TheStartAndAnImportSayWhatIsWrongWithTheFile)
{
    struct Case
    {
        const char* what;
        const char* content; // null: a folder
        std::string atStart; // <path> is the file's path
        std::string onImport;
    };
    const std::string invalid = " doesn't contain valid MIDI bindings data";
    const Case cases[] = {
        {"a folder", nullptr, "Global MIDI bindings not loaded: Not a file but a folder: <path>",
         "Not a file but a folder: <path>"},
        {"not JSON", "not json", "Global MIDI bindings not loaded: <path>" + invalid,
         "The selected file" + invalid},
        // The global file keeps what a later version wrote; an import takes nothing from such a file.
        {"no usable entry", R"({"CC": [{"7": "A Later Version's Knob", "Min": 0, "Max": 1}]})",
         "Global MIDI bindings file <path>: skipped 1 entry (the first: CC entry 1 names no known parameter "
         "or "
         "action: \"A Later Version's Knob\"); entries the program cannot use stay in the file as they are.",
         "The selected file" + invalid +
             ": None of its 1 entry is usable (CC entry 1 names no known parameter or action: \"A Later "
             "Version's Knob\")."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PyravinTest::TempFolder folder;
        const std::string path = folder / "GlobalMidiBindings.kvmb";
        if (c.content == nullptr)
            std::filesystem::create_directory(path);
        else
            writeFile(path, c.content);
        const auto withPath = [&](std::string text)
        {
            if (const auto at = text.find("<path>"); at != std::string::npos)
                text.replace(at, 6, path);
            return text;
        };
        MidiLearnHandler handler(prototype(), fileAt(path), PyravinTest::testBindingsFile(),
                                 String("MIDI Bindings"));
        EXPECT_EQ(handler.getGlobalFileIssue().toStdString(), withPath(c.atStart));
        MidiLearnHandler other(prototype(), fileAt(folder / "other.kvmb"), PyravinTest::testBindingsFile(),
                               String("MIDI Bindings"));
        EXPECT_EQ(other.importGlobalBindingsFromFile(fileAt(path)).message.toStdString(),
                  withPath(c.onImport));
    }
}
