#pragma once

#include "Product.h"
#include "pyravin_components/banks/BankFiles.h"
#include "pyravin_components/midi/MidiLearnHandler.h"
#include "pyravin_core/files/File.h"
#include "pyravin_core/files/StoredFile.h"
#include "pyravin_core/files/UnreadableFiles.h"
#include "pyravin_core/files/WholeFileWriter.h"
#include "pyravin_core/services/Result.h"
#include "pyravin_core/streams/FileOutputStream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

/**
 * Every file the program writes for the player, in one place: the folder it lies in (the product's folder,
 * Product::folder, below one of the user's folders), its name, the most bytes of it that are read, and what
 * becomes of it when it cannot be read.
 *
 * Every save replaces its file whole through Pyravin::WholeFileWriter, which writes a temporary file beside
 * it named after it with savingSuffix (six letters or digits in place of the X's); the start removes such
 * files that a killed save left (removeStaleSaveFiles), beside each file of the list saved whole. The
 * settings file, written by JUCE's properties layout before, may also have JUCE's temporary name. Every
 * change of a folder's bank files and of the global bindings holds that folder's lock
 * (Pyravin::BankFiles::lockFolder); one instance runs per user data folder and per documents folder (the
 * instance locks below).
 *
 * Every path of a player file is built by folderOf, nameOf and pathOf below, and every player file is read
 * (readWhole), kept aside (keepAside) and saved (saveWhole) by the functions below with the list's policy:
 * the program's own code calls them, and the framework's (the banks, the global MIDI bindings) reaches them
 * through the Pyravin::StoredFile of the file (storeOf).
 */
namespace PlayerFiles
{
enum class Folder
{
    documents,           // the user's documents folder
    userApplicationData, // the user's configuration folder
    sharedData           // the data folder the preset-sharing service keeps its files in
};

enum class WhenUnreadable
{
    keptAside, // renamed aside first (Pyravin::UnreadableFiles: keptAsideAs, "-2", ...), then saved anew
    leftAlone, // not read and never written over; saves into it fail and say why
    replaced,  // treated as absent and replaced at the next save
    removedOnceRead, // read at the next start, then removed; one that does not read is told without its text
    notRead          // the program never reads it back (a lock)
};

/** How a file is saved. */
enum class Saved
{
    notWhole,            // not through Pyravin::WholeFileWriter (a lock, the note, the usage database)
    whole,               // replaced whole through Pyravin::WholeFileWriter
    wholeWithJucesToo,   // so, and JUCE's writer saved it before, under JUCE's temporary name (the settings)
    eachWholeInTheFolder // a folder of files (the banks), each file in it ending in filesEndingIn saved whole
};

struct PlayerFile
{
    /** What the program tests call it (the list the build writes for them). */
    const char* key;
    Folder folder;
    /** Whether the file lies in the product's folder of that folder (else directly in it). */
    bool inProductFolder;
    /** The name (for the banks, the folder that holds one file per bank); null for the settings (nameOf). */
    const char* name;
    /** The most bytes that are read of it; 0 for a file never read whole. */
    std::int64_t maximumBytes;
    WhenUnreadable whenUnreadable;
    Saved saved;
    /** For a folder of files saved whole: the ending of their names. */
    const char* filesEndingIn = nullptr;
    /** Whether it is readable by the user only (saved so, a link at its name replaced). */
    bool userOnly = false;
    /** For a file kept aside: what its kept copies' names add to its name, before their number. */
    const char* keptAsideAs = Pyravin::UnreadableFiles::suffix;
};

/** The suffix of a save's temporary file beside its target. */
inline constexpr const char* savingSuffix = Pyravin::FileOutputStream::temporarySuffix;

/** The banks: one file per bank, its name followed by Pyravin::BankFiles::extension. A bank file whose text
    is not this program's bank is kept aside before any rewrite, removal or rename of it; one that is not a
    regular file within the cap is left alone, and saves into it fail. */
inline constexpr PlayerFile banks{.key = "banks",
                                  .folder = Folder::documents,
                                  .inProductFolder = true,
                                  .name = "Banks",
                                  .maximumBytes = Pyravin::BankFiles::maximumFileBytes,
                                  .whenUnreadable = WhenUnreadable::keptAside,
                                  .saved = Saved::eachWholeInTheFolder,
                                  .filesEndingIn = Pyravin::BankFiles::extension};
inline constexpr PlayerFile globalMidiBindings{.key = "globalMidiBindings",
                                               .folder = Folder::documents,
                                               .inProductFolder = true,
                                               .name = "GlobalMidiBindings.kvmb",
                                               .maximumBytes = Pyravin::MidiLearnHandler::maximumFileBytes,
                                               .whenUnreadable = WhenUnreadable::keptAside,
                                               .saved = Saved::whole};
/** The standalone program's settings: Product::name followed by settingsSuffix. */
inline constexpr const char* settingsSuffix = ".settings";
inline constexpr PlayerFile settings{.key = "settings",
                                     .folder = Folder::userApplicationData,
                                     .inProductFolder = false,
                                     .name = nullptr,
                                     .maximumBytes = 16 * 1024 * 1024,
                                     .whenUnreadable = WhenUnreadable::keptAside,
                                     .saved = Saved::wholeWithJucesToo};
/** The note a quit that could not save the settings leaves for the next start, which tells and removes it. */
inline constexpr PlayerFile settingsNote{.key = "settingsNote",
                                         .folder = Folder::userApplicationData,
                                         .inProductFolder = true,
                                         .name = "settings-not-saved.txt",
                                         .maximumBytes = 16 * 1024,
                                         .whenUnreadable = WhenUnreadable::removedOnceRead,
                                         .saved = Saved::notWhole};
/** The single-instance locks (Pyravin::FileLock, user files): one in the user data folder, one beside the
    banks. */
inline constexpr PlayerFile instanceLock{.key = "instanceLock",
                                         .folder = Folder::userApplicationData,
                                         .inProductFolder = true,
                                         .name = "marrowind.lock",
                                         .maximumBytes = 0,
                                         .whenUnreadable = WhenUnreadable::notRead,
                                         .saved = Saved::notWhole};
inline constexpr PlayerFile documentsInstanceLock{.key = "documentsInstanceLock",
                                                  .folder = Folder::documents,
                                                  .inProductFolder = true,
                                                  .name = ".marrowind.lock",
                                                  .maximumBytes = 0,
                                                  .whenUnreadable = WhenUnreadable::notRead,
                                                  .saved = Saved::notWhole};
/** The preset-sharing service's session, encrypted, readable by the user only; its key lies beside it. */
inline constexpr PlayerFile serviceSession{.key = "serviceSession",
                                           .folder = Folder::sharedData,
                                           .inProductFolder = true,
                                           .name = ".qo",
                                           .maximumBytes = 64 * 1024,
                                           .whenUnreadable = WhenUnreadable::replaced,
                                           .saved = Saved::whole,
                                           .userOnly = true};
/** The key the service session is sealed with, beside it: the session's name followed by "key". */
inline constexpr PlayerFile serviceSessionKey{.key = "serviceSessionKey",
                                              .folder = Folder::sharedData,
                                              .inProductFolder = true,
                                              .name = ".qokey",
                                              .maximumBytes = 32,
                                              .whenUnreadable = WhenUnreadable::replaced,
                                              .saved = Saved::whole,
                                              .userOnly = true};
/** The usage reports' database (SQLite, with its own lock, Pyravin::RecordFileLock); a damaged file is kept
    aside as ".damaged" (".damaged-2", ...) and made anew. */
inline constexpr PlayerFile usageDatabase{.key = "usageDatabase",
                                          .folder = Folder::sharedData,
                                          .inProductFolder = true,
                                          .name = ".dbqo",
                                          .maximumBytes = 0,
                                          .whenUnreadable = WhenUnreadable::keptAside,
                                          .saved = Saved::notWhole,
                                          .keptAsideAs = ".damaged"};

/** Every file the program writes for the player. A new one is added here (and given a constant above); the
    start's sweep of killed saves, the program tests' list and the framework's access (storeOf) follow from
    it. */
inline constexpr const PlayerFile* all[] = {&banks,          &globalMidiBindings, &settings,
                                            &settingsNote,   &instanceLock,       &documentsInstanceLock,
                                            &serviceSession, &serviceSessionKey,  &usageDatabase};

/** The folder the file lies in: the user's folder, then the product's folder when the file lies in that. */
Pyravin::File folderOf(const PlayerFile& file);
/** The file's name: its own, or for the settings Product::name followed by settingsSuffix. */
std::string nameOf(const PlayerFile& file);
/** Where the file lies (for the banks, the folder that holds them). */
Pyravin::File pathOf(const PlayerFile& file);

/** Reads the file at path whole as text: a regular file within the file's maximumBytes
    (Pyravin::RegularFileReader); anything else is left alone, and the Result says why. */
Pyravin::Result readWhole(const PlayerFile& file, const Pyravin::File& path, Pyravin::String& text);
/** Reads the file at path whole as bytes, as readWhole reads it as text. */
Pyravin::Result readWholeBytes(const PlayerFile& file, const Pyravin::String& path, std::string& bytes);
/** Whether the file at path can be read whole, as readWhole would read it. */
Pyravin::Result checkWhole(const PlayerFile& file, const Pyravin::String& path);
/** A file at path whose text the program cannot use, as the file's policy says: one kept aside is renamed
    aside (Pyravin::UnreadableFiles, with the file's keptAsideAs), never over an earlier one; any other is
   not. Inline: the usage database's storage is built without the list's other users. */
inline Pyravin::UnreadableFiles::KeptAside keepAside(const PlayerFile& file, const std::string& path)
{
    if (file.whenUnreadable != WhenUnreadable::keptAside)
        return {false, {}, "it is not one the program keeps aside"};
    return Pyravin::UnreadableFiles::keepAside(path, file.keptAsideAs);
}

/** Replaces the file at path through Pyravin::WholeFileWriter with what write puts into the stream, readable
    by the user only when the file is one of those. A file the list does not save whole is not written. */
Pyravin::WholeFileWriter::Outcome saveWhole(const PlayerFile& file, const Pyravin::File& path,
                                            const std::function<bool(Pyravin::OutputStream&)>& write,
                                            std::int64_t bufferSize);
/** Replaces the file at path with the bytes, as saveWhole above. */
Pyravin::WholeFileWriter::Outcome saveWhole(const PlayerFile& file, const Pyravin::File& path,
                                            const void* data, std::int64_t size);

/** Whether the file is one of all, by its key (which names one file: the addresses of two constants are not
    comparable at compile time in every build, the sanitizers' among them). */
constexpr bool isListed(const PlayerFile& file)
{
    for (const PlayerFile* listed : all)
        if (std::string_view(listed->key) == std::string_view(file.key))
            return true;
    return false;
}

/** A file of the list as the framework reads, keeps aside and saves it: through readWhole, keepAside and
    saveWhole above, with the file's policy. */
class Store final : public Pyravin::StoredFile
{
public:
    explicit Store(const PlayerFile& fileToUse) : file(fileToUse) {}

    Pyravin::Result readWhole(const Pyravin::File& path, Pyravin::String& text) const override
    {
        return PlayerFiles::readWhole(file, path, text);
    }
    Pyravin::UnreadableFiles::KeptAside keepAside(const Pyravin::File& path) const override
    {
        return PlayerFiles::keepAside(file, path.getFullPath().toStdString());
    }
    Pyravin::WholeFileWriter::Outcome saveWhole(const Pyravin::File& path,
                                                const std::function<bool(Pyravin::OutputStream&)>& write,
                                                std::int64_t bufferSize) const override
    {
        return PlayerFiles::saveWhole(file, path, write, bufferSize);
    }

private:
    const PlayerFile& file;
};

/** The framework's access to a file of the list (Pyravin::StoredFile); asking for a file missing from all
    does not compile. */
template <const PlayerFile& file>
const Pyravin::StoredFile& storeOf()
{
    static_assert(isListed(file), "every player file is one of PlayerFiles::all");
    static const Store store(file);
    return store;
}

/** Removes the temporary files that saves of earlier runs left when they were killed, beside every file of
    the list saved whole. Only the holder of the instance locks calls it, so no save of this user's is
   running; the folders in the documents folder (the banks', the bindings') are also locked, as their saves
   lock them, for another program may share them. Files a link leads to elsewhere and other names stay. */
void removeStaleSaveFiles();
} // namespace PlayerFiles
