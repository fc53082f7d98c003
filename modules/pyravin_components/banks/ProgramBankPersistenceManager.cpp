#include "pyravin_components/banks/ProgramBankPersistenceManager.h"
#include "pyravin_core/logging/ConsoleLogger.h"

#include <utility>

namespace Pyravin
{

Result ProgramBankPersistenceManager::updateFileFormatToLatestVersion(const File&, const Program&,
                                                                      ProgramBackwardCompatibilityHandler*)
{
    return Result(true, "OK", 0);
}

Result JSONProgramBankPersistenceManager::loadFromFile(const File& file, ProgramBank& bank,
                                                       ProgramBackwardCompatibilityHandler* handler)
{
    // A missing file reads as empty text (and so fails as no JSON object); anything else that is not a
    // regular file within the cap fails with the reader's reason.
    String text;
    if (file.exists())
    {
        const Result read = bankFiles.readWhole(file, text);
        if (!read.success)
            return read;
    }
    // The presets stay in the bank as their bytes in the text until they are used.
    return bank.fromJSONText(text, handler);
}

Result JSONProgramBankPersistenceManager::saveToFile(const File& file, const ProgramBank& bank)
{
    // The text of the bank's JSON form goes to the file piece by piece: the stored bytes of the presets
    // nobody changed are written from where the bank holds them. (The text holds no line feed to convert.)
    const WholeFileWriter::Outcome saved = bankFiles.saveWhole(
        file,
        [&bank](OutputStream& stream)
        {
            return bank.writeJSONText([&stream](const char* bytes, std::size_t size)
                                      { return stream.write(bytes, static_cast<int64_t>(size)); });
        },
        bufferSize);
    if (saved.succeeded() || !saved.started)
        return saved.result;
    // The system's reason ("No space left on device") after the fixed text, for the callers' dialogs.
    return Result(false,
                  saved.result.message.isNullOrEmpty()
                      ? String("Error writing file")
                      : String("Error writing file: ") + saved.result.message,
                  0);
}

Result JSONProgramBankPersistenceManager::loadOrKeepAside(const File& file, ProgramBank& bank, String& notice,
                                                          bool* unreadable)
{
    String text;
    if (const Result read = bankFiles.readWhole(file, text); !read.success)
        return read;
    ProgramBank read(bank);
    const Result filled = read.fromJSONText(text, nullptr);
    if (filled.success)
    {
        bank = read;
        return filled;
    }
    const UnreadableFiles::KeptAside kept = bankFiles.keepAside(file);
    if (!kept.done && unreadable != nullptr)
        *unreadable = true;
    if (!kept.done)
        return Result(false,
                      String("The bank file ") + file.getFullPath() + " cannot be read (" + filled.message +
                          ") nor renamed aside, and is not written over: " + String(kept.reason.c_str()),
                      0);
    notice = String("The bank file ") + file.getFullPath() + " could not be read (" + filled.message +
             "); it was kept as " + String(kept.path.c_str()) + ".";
    ConsoleLogger::getInstance().print(WARN, notice);
    return Result(true, "OK", 0);
}

} // namespace Pyravin
