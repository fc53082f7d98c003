/*
 * Moves the global MIDI bindings between the handler's tables and JSON files: start-up load, save,
 * export and import, plus a copy of the preset bindings into a program's metadata. Reads go
 * through readBindingsFile into local maps, and the handler's tables change only when a modified
 * copy is published. storedGlobal, storedGlobalEntries and unusedGlobal remember what the global
 * file last held, which lets a save tell this handler's changes from those of another instance. A
 * save therefore has a fixed order: lock the folder, merge with the file, write, then read back.
 */
#include "pyravin_components/banks/BankFiles.h"
#include "pyravin_components/midi/MidiLearnHandler.h"
#include "pyravin_components/programs/Program.h"
#include "pyravin_core/files/RegularFileReader.h"
#include "pyravin_core/files/UnreadableFiles.h"
#include "pyravin_core/files/WholeFileWriter.h"
#include "pyravin_core/logging/ConsoleLogger.h"
#include "pyravin_core/variant/NamedVariantSet.h"

#include "pyravin_core/json/JSONParser.h"
#include "pyravin_core/json/JSONSerializer.h"

#include <algorithm>
#include <string>

namespace Pyravin
{

// Keeps a pointer to globalFileStore, so the store has to outlive the handler. The global file
// itself is read here, before any save can happen.
MidiLearnHandler::MidiLearnHandler(const Array<String>& parameterNames, const File& globalFileToUse,
                                   const StoredFile& globalFileStore, const String& bindingsKey)
    : parameterNames(parameterNames), bindingsKey(bindingsKey), globalFile(globalFileToUse),
      globalStore(&globalFileStore)
{
    // A missing file is a first start; anything else that cannot be read, and entries skipped, are said
    // once, by the owner's start-up report.
    BindingMap cc(16, 0.75f);
    BindingMap pc(16, 0.75f);
    ImportReport report;
    // The full path serves as the subject of the message, so a failure text names the file.
    const Result read = readBindingsFile(globalFile, globalStore, globalFile.getFullPath(), cc, pc, report);
    if (!read.success)
    {
        if (globalFile.exists())
            globalFileIssue = String("Global MIDI bindings not loaded: ") + read.message;
        // The tables and storedGlobal stay as they were. With an empty storedGlobal, a later save
        // that can read the file treats its bindings as another's additions and keeps them.
        return;
    }
    // The copy carries the preset tables over unchanged; only the two global maps are replaced
    // before it is published.
    auto next = copyTables();
    next->mapOf(true, MidiMessageType::ControlChange) = cc;
    next->mapOf(true, MidiMessageType::ProgramChange) = pc;
    publish(std::move(next));
    // The baseline for the next save: a binding found here but no longer in the tables counts as
    // removed by this handler.
    storedGlobal = keyed(cc, pc);
    unusedGlobal = report.unused;
    storedGlobalEntries = std::move(report.takenEntries);
    if (report.skipped > 0)
        globalFileIssue = String("Global MIDI bindings file ") + globalFile.getFullPath() + ": skipped " +
                          String::valueOf(report.skipped, "%d") +
                          (report.skipped == 1 ? " entry" : " entries") +
                          " (the first: " + report.firstSkipReason +
                          "); entries the program cannot use stay in the file as they are.";
}

namespace
{
// Collects the names in index order, so the name at position i belongs to parameter i.
Array<String> parameterNamesOf(const Program& program)
{
    Array<String> names;
    for (int i = 0; i < program.getNumParameters(); ++i)
        names.add(program.getParameterName(i));
    return names;
}
} // namespace

// Only the parameter names are taken from the program; no reference to it is kept by this
// constructor.
MidiLearnHandler::MidiLearnHandler(const Program& program, const File& globalFileToUse,
                                   const StoredFile& globalFileStore, const String& bindingsKey)
    : MidiLearnHandler(parameterNamesOf(program), globalFileToUse, globalFileStore, bindingsKey)
{
}

// Returns false and leaves the program alone when it has no metadata under bindingsKey, so the
// entry is refreshed but never introduced here. The old value is replaced as a whole.
bool MidiLearnHandler::copyPresetBindingsIntoProgram(Program& program) const
{
    if (!program.containsMetadata(bindingsKey))
        return false;
    Variant bindings{NamedVariantSet()};
    exportBindingsToJSON(bindings, true);
    program.setMetadataValue(bindingsKey, bindings);
    return true;
}

// Builds the complete JSON text in memory first, then hands it over in one write. A null store
// selects the plain whole-file replacement used for exports. withUnused also puts back what was
// read from the global file but could not be used.
Result MidiLearnHandler::writeGlobalBindings(const File& file, const StoredFile* store, bool withEmptyArrays,
                                             bool withUnused) const
{
    Variant object{NamedVariantSet()};
    writeBindings(object, false, withEmptyArrays, withUnused ? &storedGlobalEntries : nullptr);
    if (withUnused)
    {
        // The entries this version cannot use follow its own in their array, in the order they were read;
        // the file's other members follow "CC" and "PC".
        const NamedVariantSet& written = object.objectValue();
        const NamedVariantSet& unused = unusedGlobal.objectValue();
        NamedVariantSet members;
        for (const char* arrayName : {"CC", "PC"})
        {
            const String name(arrayName);
            // A name in neither object is left out, which keeps empty arrays from appearing when
            // withEmptyArrays is false.
            if (!written.contains(name) && !unused.contains(name))
                continue;
            // Starting from an empty array lets unused entries survive when the handler has no
            // binding of that kind. With two bindings of its own and one unused entry under "CC",
            // the array ends up with three entries.
            Variant entries = written.contains(name) ? written.get(name) : Variant(Variant::Type::Array);
            if (unused.contains(name))
                for (const Variant& entry : unused.get(name).arrayValue())
                    entries.arrayValue().add(entry);
            members.set(name, entries);
        }
        // Names already set are skipped, otherwise the unused entries under "CC" or "PC" would
        // overwrite the combined array.
        for (int i = 0; i < unused.size(); ++i)
            if (!members.contains(unused.getNameAt(i)))
                members.set(unused.getNameAt(i), unused.getVariantAt(i));
        object = Variant(members);
    }
    const String text = JSONSerializer::serialize(object);

    // A failed save keeps the old file.
    const auto write = [&text](OutputStream& stream) { return stream.write(text); };
    const WholeFileWriter::Outcome saved =
        store != nullptr ? store->saveWhole(file, write, 16384) : WholeFileWriter::replace(file, write);
    if (saved.succeeded())
        return Result(true, "OK", 0);
    // The system's reason ("No space left on device"), for the caller to add to its own text.
    return Result(false, saved.result.message.isNullOrEmpty() ? String("Write failed") : saved.result.message,
                  0);
}

// Flattens both maps into one collection keyed by message type, number and parameter, so that two
// states can be compared binding by binding.
MidiLearnHandler::KeyedBindings MidiLearnHandler::keyed(const BindingMap& cc, const BindingMap& pc)
{
    KeyedBindings bindings;
    for (const BindingMap* map : {&cc, &pc})
        for (BindingMap::Iterator it(*map); it.hasNext();)
            for (const MidiBinding& binding : it.next().value)
                bindings.emplace(BindingKey{binding.messageType, binding.data, binding.parameterId}, binding);
    return bindings;
}

// A null extraValue is handled before the comparison and matches only another null. The range ends
// are compared exactly, so a value rounded by the file differs from the unrounded one.
bool MidiLearnHandler::sameBinding(const MidiBinding& a, const MidiBinding& b)
{
    return a.type == b.type && a.parameterId == b.parameterId && a.messageType == b.messageType &&
           a.data == b.data && a.min == b.min && a.max == b.max && a.tap == b.tap &&
           (a.extraValue.isNull() ? b.extraValue.isNull() : a.extraValue == b.extraValue);
}

// Walks both collections in step; a different length, key or binding makes them unequal.
bool MidiLearnHandler::sameBindings(const KeyedBindings& a, const KeyedBindings& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y)
                      { return x.first == y.first && sameBinding(x.second, y.second); });
}

// A three-way merge: storedGlobal is the common base, the file holds the other side and the
// published tables hold this one. It has to run under the folder lock and before the write, which
// replaces the whole file. A failed result means the file must not be written.
Result MidiLearnHandler::mergeWithGlobalFile()
{
    if (!globalFile.exists())
        return Result(true, "OK", 0);
    BindingMap storedCC(16, 0.75f);
    BindingMap storedPC(16, 0.75f);
    ImportReport report;
    const Result read =
        readBindingsFile(globalFile, globalStore, String("The file"), storedCC, storedPC, report);
    if (!read.success)
    {
        // The unreadable file is moved away before anything is written in its place. unusedGlobal
        // and storedGlobalEntries keep their last values, so the new file still receives the
        // unused entries known from earlier.
        const UnreadableFiles::KeptAside kept = globalStore->keepAside(globalFile);
        if (!kept.done)
            return Result(false,
                          String("The file there cannot be read (") + read.message +
                              ") nor renamed aside, and is not written over: " + String(kept.reason.c_str()),
                          0);
        const String notice = String("The global MIDI bindings file ") + globalFile.getFullPath() +
                              " could not be read (" + read.message + "); it was kept as " +
                              String(kept.path.c_str()) + " and the global bindings are saved in a new file.";
        ConsoleLogger::getInstance().print(WARN, notice);
        globalFileNotice = notice;
        return Result(true, "OK", 0);
    }

    // What the program cannot use, and the entries as they stand, are kept as the file holds them now,
    // another instance's save included.
    unusedGlobal = report.unused;
    storedGlobalEntries = std::move(report.takenEntries);
    const KeyedBindings onDisk = keyed(storedCC, storedPC);
    if (sameBindings(onDisk, storedGlobal))
        return Result(true, "OK", 0); // nobody else changed the file: what is here is written as it is

    // Another instance saved since: this handler's own changes go onto what it stored.
    const KeyedBindings here = keyed(getTables().mapOf(true, MidiMessageType::ControlChange),
                                     getTables().mapOf(true, MidiMessageType::ProgramChange));
    // The changes are applied to the maps read from the file, not to the handler's tables.
    const auto mapOf = [&](int32_t messageType) -> BindingMap&
    { return messageType == MidiMessageType::ControlChange ? storedCC : storedPC; };
    // Bindings in the base but gone from the tables were removed here. With base {A, B}, tables
    // {A, C} and file {A, B, D}, this loop removes B and the next adds C, giving {A, C, D}.
    for (const auto& [key, binding] : storedGlobal)
        if (here.find(key) == here.end())
            removeFromSet(mapOf(key.messageType), static_cast<uint8_t>(key.number), key.parameterId, nullptr);
    for (const auto& [key, binding] : here)
    {
        // A binding unchanged since the base is not reapplied, so another instance's edit or
        // removal of it stands.
        const auto before = storedGlobal.find(key);
        if (before != storedGlobal.end() && sameBinding(before->second, binding))
            continue;
        BindingMap& map = mapOf(key.messageType);
        // A refused add is taken to mean that the parameter is already bound to this number. Its
        // entry is then overwritten: where both sides changed the same binding, this handler's
        // version wins.
        if (!addToSet(map, binding))
            for (MidiBinding& theirs : *map.find(static_cast<uint8_t>(key.number)))
                if (theirs.parameterId == key.parameterId)
                    theirs = binding;
    }
    // Publishing brings the other instance's bindings into the running handler as well.
    // storedGlobal is left for persistGlobalBindings to advance once the write has succeeded.
    auto next = copyTables();
    next->mapOf(true, MidiMessageType::ControlChange) = storedCC;
    next->mapOf(true, MidiMessageType::ProgramChange) = storedPC;
    publish(std::move(next));
    return Result(true, "OK", 0);
}

Result MidiLearnHandler::persistGlobalBindings()
{
    if (globalFile.isNull() || globalStore == nullptr)
        return Result(false, "No global bindings file", 0);
    const String failed = String("Error writing file: ") + globalFile.getFullPath() + "\n\n";
    // The product's documents folder may not be there yet on a first start; the lock creates it.
    const File folder = globalFile.getParentDirectory();
    // Held until the function returns, so that reading, merging, writing and reading back form one
    // step for instances that take the same lock.
    const FileLock folderLock = BankFiles::lockFolder(folder);
    if (!folderLock.isHeld())
        return Result(false, failed + "The folder " + folder.getFullPath() + " cannot be locked.", 0);
    const Result merged = mergeWithGlobalFile();
    if (!merged.success)
        return Result(false, failed + merged.message, 0);
    const Result r = writeGlobalBindings(globalFile, globalStore, false, true);
    if (!r.success)
        return Result(false, failed + r.message, 0);
    // What the file holds as a reader sees it: the ends of a range are stored with six decimals.
    BindingMap writtenCC(16, 0.75f);
    // An end of 1/3 comes back as 0.333333. Taking the baseline from the file lets the next save
    // find it equal to the disk and skip the merge.
    BindingMap writtenPC(16, 0.75f);
    ImportReport report;
    if (readBindingsFile(globalFile, globalStore, String("The file"), writtenCC, writtenPC, report).success)
    {
        storedGlobal = keyed(writtenCC, writtenPC);
        storedGlobalEntries = std::move(report.takenEntries);
    }
    else
        storedGlobal = keyed(getTables().mapOf(true, MidiMessageType::ControlChange),
                             getTables().mapOf(true, MidiMessageType::ProgramChange));
    // The outcome is that of the write; a failed read-back only changes where the baseline comes
    // from.
    return r;
}

// Returns nothing to the caller: the failure is kept in globalSaveFailure until a later save
// succeeds.
void MidiLearnHandler::saveGlobalBindings()
{
    const Result saved = persistGlobalBindings();
    if (saved.success)
        globalSaveFailure.reset();
    else
        globalSaveFailure = saved;
}

// Writes the handler's own bindings, with empty arrays included and unused entries left out.
// Neither the merge nor the saved baseline is involved.
Result MidiLearnHandler::exportGlobalBindingsToFile(const File& file) const
{
    const Result r = writeGlobalBindings(file, nullptr, true, false);
    if (r.success)
        return r;
    // The permissions are one cause among others (a full disk, a missing folder): the system's reason comes
    // first, and the permissions are asked about only when they are it.
    return Result(
        false,
        r.message + "\n\nError writing file: " + file.getFullPath() +
            (Result::isPermissionRefusal(r.message)
                 ? "\nCheck your user permission for the selected folder and the available drive space."
                 : ""),
        0);
}

// Fills the caller's maps and report without touching the handler's state, so a caller can discard
// them on failure. subject opens the message about invalid content. A null store means a file
// chosen for import, read with the maximumFileBytes limit.
Result MidiLearnHandler::readBindingsFile(const File& file, const StoredFile* store, const String& subject,
                                          BindingMap& cc, BindingMap& pc, ImportReport& report) const
{
    if (file.isDirectory())
        return Result(false, String("Not a file but a folder: ") + file.getFullPath(), 0);
    if (!file.existsAsFile())
        return Result(false, String("File does not exist: ") + file.getFullPath(), 0);
    String text;
    const Result read = store != nullptr ? store->readWhole(file, text)
                                         : RegularFileReader::readText(file, maximumFileBytes, text);
    if (!read.success)
        return read;
    const String invalid = subject + " doesn't contain valid MIDI bindings data";
    Variant json;
    if (!JSONParser::parse(text, json).success)
        return Result(false, invalid, 0);
    // An empty object is what the global file holds once its last binding is removed: no bindings.
    if (json.isObject() && json.objectValue().size() == 0)
        return Result(true, "OK", 0);
    const Result bindings = readBindings(json, false, cc, pc, report);
    // Other top-level members go into report.unused, from where a save writes them back. For a
    // file with "CC", "PC" and "X", only "X" is added here.
    if (bindings.success)
        for (int i = 0; i < json.objectValue().size(); ++i)
            if (const String& name = json.objectValue().getNameAt(i);
                !name.equals(String("CC")) && !name.equals(String("PC")))
                report.unused.objectValue().set(name, json.objectValue().getVariantAt(i));
    // The detail from readBindings is added only when entries were skipped; otherwise the general
    // text stands alone.
    if (!bindings.success)
        return Result(false, report.skipped > 0 ? invalid + ": " + bindings.message : invalid, 0);
    return bindings;
}

// Replaces both global maps instead of adding to them, and does so only after the file has been
// read and accepted. Three skipped entries with none taken are refused, one taken with three
// skipped is imported, and an empty object clears the global bindings. The global file is not
// written here.
Result MidiLearnHandler::importGlobalBindingsFromFile(const File& file)
{
    BindingMap cc(16, 0.75f);
    BindingMap pc(16, 0.75f);
    ImportReport report;
    const String subject("The selected file");
    const Result read = readBindingsFile(file, nullptr, subject, cc, pc, report);
    if (!read.success)
        return read;
    // Entries of which none is usable are a mistake, not a wish to remove every binding. (The global file may
    // hold nothing but entries of a later version: they are kept, and it reads as no bindings.)
    if (report.taken == 0 && report.skipped > 0)
        return Result(false,
                      subject + " doesn't contain valid MIDI bindings data: None of its " +
                          String::valueOf(report.skipped, "%d") +
                          (report.skipped == 1 ? " entry" : " entries") + " is usable (" +
                          report.firstSkipReason + ").",
                      0);
    // storedGlobal stays as it is, so a later save sees the imported bindings as this handler's
    // own changes.
    auto next = copyTables();
    next->mapOf(true, MidiMessageType::ControlChange) = cc;
    next->mapOf(true, MidiMessageType::ProgramChange) = pc;
    publish(std::move(next));
    // One binding taken and two entries skipped give "Imported 1 binding, skipped 2 entries (the
    // first: ...)."
    String summary = String("Imported ") + String::valueOf(report.taken, "%d") +
                     (report.taken == 1 ? " binding" : " bindings");
    if (report.skipped > 0)
        summary = summary + ", skipped " + String::valueOf(report.skipped, "%d") +
                  (report.skipped == 1 ? " entry" : " entries") + " (the first: " + report.firstSkipReason +
                  ")";
    return Result(true, summary + ".", 0);
}

} // namespace Pyravin
