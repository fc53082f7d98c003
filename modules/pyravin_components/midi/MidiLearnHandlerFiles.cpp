#include "pyravin_components/midi/MidiLearnHandler.h"
#include "pyravin_components/programs/Program.h"
#include "pyravin_core/files/RegularFileReader.h"
#include "pyravin_core/logging/ConsoleLogger.h"
#include "pyravin_core/streams/FileOutputStream.h"
#include "pyravin_core/variant/NamedVariantSet.h"

#include "pyravin_core/json/JSONParser.h"
#include "pyravin_core/json/JSONSerializer.h"

namespace Pyravin
{

MidiLearnHandler::MidiLearnHandler(const Array<String>& parameterNames, const File& globalFileToUse,
                                   const String& bindingsKey)
    : parameterNames(parameterNames), bindingsKey(bindingsKey), globalFile(globalFileToUse)
{
    // A missing file is a first start; anything else that cannot be read is said once.
    const Result read = importGlobalBindingsFromFile(globalFile);
    if (!read.success && globalFile.exists())
    {
        globalFileIssue = String("Global MIDI bindings not loaded: ") + read.message;
        ConsoleLogger::getInstance().print(WARN, globalFileIssue);
    }
}

namespace
{
Array<String> parameterNamesOf(const Program& program)
{
    Array<String> names;
    for (int i = 0; i < program.getNumParameters(); ++i)
        names.add(program.getParameterName(i));
    return names;
}
} // namespace

MidiLearnHandler::MidiLearnHandler(const Program& program, const File& globalFileToUse,
                                   const String& bindingsKey)
    : MidiLearnHandler(parameterNamesOf(program), globalFileToUse, bindingsKey)
{
}

bool MidiLearnHandler::copyPresetBindingsIntoProgram(Program& program) const
{
    if (!program.containsMetadata(bindingsKey))
        return false;
    Variant bindings{NamedVariantSet()};
    exportBindingsToJSON(bindings, true);
    program.setMetadataValue(bindingsKey, bindings);
    return true;
}

Result MidiLearnHandler::writeGlobalBindings(const File& file, bool withEmptyArrays) const
{
    Variant object{NamedVariantSet()};
    exportBindingsToJSON(object, false, withEmptyArrays);
    const String text = JSONSerializer::serialize(object);

    // The stream writes beside the file and renames over it on close, so a failed save keeps the old file.
    FileOutputStream stream(file, 16384);
    stream.truncateEntireFileContent();
    const bool written = stream.write(text);
    stream.close();
    if (written && stream.getStatus().success)
        return Result(true, "OK", 0);
    // The system's reason ("No space left on device"), for the caller to add to its own text.
    return Result(false, stream.getStatus().success ? String("Write failed") : stream.getStatus().message, 0);
}

Result MidiLearnHandler::persistGlobalBindings()
{
    if (globalFile.isNull())
        return Result(false, "No global bindings file", 0);
    // The product's documents folder may not be there yet on a first start.
    const File folder = globalFile.getParentDirectory();
    if (!folder.isDirectory())
        folder.createDirectory();
    const Result r = writeGlobalBindings(globalFile, false);
    return r.success
               ? r
               : Result(false, String("Error writing file: ") + globalFile.getFullPath() + "\n\n" + r.message,
                        0);
}

void MidiLearnHandler::saveGlobalBindings()
{
    const Result saved = persistGlobalBindings();
    if (saved.success)
        globalSaveFailure.reset();
    else
        globalSaveFailure = saved;
}

Result MidiLearnHandler::exportGlobalBindingsToFile(const File& file) const
{
    const Result r = writeGlobalBindings(file, true);
    if (r.success)
        return r;
    return Result(false,
                  String("Error writing file: ") + file.getFullPath() +
                      "\nCheck your user permission for the selected folder and the available drive space." +
                      "\n\n" + r.message,
                  0);
}

Result MidiLearnHandler::importGlobalBindingsFromFile(const File& file)
{
    if (!file.existsAsFile())
        return Result(false, String("File does not exist: ") + file.getFullPath(), 0);
    String text;
    const Result read = RegularFileReader::readText(file, maximumFileBytes, text);
    if (!read.success)
        return read;
    const String invalid("The selected file doesn't contain valid MIDI bindings data");
    Variant json;
    if (!JSONParser::parse(text, json).success)
        return Result(false, invalid, 0);
    ImportReport report;
    const Result imported = importBindings(json, false, report);
    if (!imported.success)
        return Result(false, report.skipped > 0 ? invalid + ": " + imported.message : invalid, 0);
    String summary = String("Imported ") + String::valueOf(report.taken, "%d") +
                     (report.taken == 1 ? " binding" : " bindings");
    if (report.skipped > 0)
        summary = summary + ", skipped " + String::valueOf(report.skipped, "%d") +
                  (report.skipped == 1 ? " entry" : " entries") + " (the first: " + report.firstSkipReason +
                  ")";
    return Result(true, summary + ".", 0);
}

} // namespace Pyravin
