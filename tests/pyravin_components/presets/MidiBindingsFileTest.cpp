#include "pyravin_components/midi/MidiLearnHandler.h"

#include "BankFixtures.h"
#include "MidiFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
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
    MidiLearnHandler handler(prototype(), fileAt(path), String("MIDI Bindings"));
    EXPECT_FALSE(handler.hasCCBinding(20)) << "an unreadable file leaves the global bindings empty";

    learn(handler, MidiBinding::Type::Global, 1, cc, 20);
    // The writer prints a double zero as 0 and every other double with six decimals.
    EXPECT_EQ(readFile(path), "{ \"CC\" : [ { \"20\" : \"AMP P12\", \"Min\" : 0, \"Max\" : 1.000000, "
                              "\"Data\" : null, \"Tap\" : false } ] }");

    // Another handler reads the file back at construction.
    const MidiLearnHandler reader(prototype(), fileAt(path), String("MIDI Bindings"));
    EXPECT_EQ(reader.getBinding(1, cc, 1, 20).parameterId, 1);
    EXPECT_EQ(reader.getBinding(1, cc, 1, 20).type, MidiBinding::Type::Global);

    // Removing the last binding writes an empty scope.
    handler.removeGlobalBinding(1, {cc, 20});
    EXPECT_EQ(readFile(path), "{  }");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path().string()), {}), 1);
}

TEST(MidiBindingsFile, ImportAndExport)
{
    PyravinTest::TempFolder folder;
    MidiLearnHandler handler(prototype(), fileAt(folder / "GlobalMidiBindings.kvmb"),
                             String("MIDI Bindings"));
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
        {"{ }", "The selected file doesn't contain valid MIDI bindings data"},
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
              "Error writing file: " + folder / "missing/exported.kvmb" +
                  "\nCheck your user permission for the selected folder and the available drive space.");
}

TEST(MidiBindingsFile, AnEmptyExportImportsBackAndEmptiesTheGlobalScope)
{
    PyravinTest::TempFolder folder;
    MidiLearnHandler empty(prototype(), fileAt(folder / "none.kvmb"), String("MIDI Bindings"));
    const std::string exported = folder / "empty.kvmb";
    ASSERT_TRUE(empty.exportGlobalBindingsToFile(fileAt(exported)).success);

    MidiLearnHandler handler(prototype(), fileAt(folder / "GlobalMidiBindings.kvmb"),
                             String("MIDI Bindings"));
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
    MidiLearnHandler handler(prototype(), fileAt(path), String("MIDI Bindings"));
    learn(handler, MidiBinding::Type::Global, 1, cc, 20);
    const MidiLearnHandler reader(prototype(), fileAt(path), String("MIDI Bindings"));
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
            MidiLearnHandler handler(prototype(), fileAt(path), String("MIDI Bindings"));
            if (!handler.hasPCBinding(1))
                return 3;
            handler.startLearningLoop(
                {MidiBinding::Type::Global, 2, MidiMessageType::None, -1, 0, 1, Variant(), false}, nullptr);
            handler.saveCurrentLearning({cc, 9}, true);
            const Result r = handler.persistGlobalBindings();
            const bool reported = !r.success && r.message.toStdString() == "Error writing file: " + path;
            return reported ? 0 : 1;
        });
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(readFile(path), before);
}

TEST(MidiBindingsFile, PresetBindingsTravelInTheProgram)
{
    PyravinTest::TempFolder folder;
    MidiLearnHandler handler(prototype(), fileAt(folder / "g.kvmb"), String("MIDI Bindings"));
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
