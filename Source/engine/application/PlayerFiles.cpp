/*
 * Turns an entry of the player file list into a folder, a name and a path, and reads, checks,
 * saves or cleans up under that entry's policy. The read, check and save functions take the path
 * from their caller and use the entry only for its byte cap, save mode and access. The start's
 * sweep builds its folders and names with the same helpers, so it looks where the saves put their
 * temporary files.
 */
#include "engine/application/PlayerFiles.h"

#include "pyravin_core/files/RegularFileReader.h"
#include "pyravin_core/files/StaleSaveFiles.h"

namespace PlayerFiles
{
Pyravin::File folderOf(const PlayerFile& file)
{
    using Location = Pyravin::File::SpecialLocation;
    // The last branch takes whatever the first two do not, so a value added to Folder would land
    // in the shared folder unless it gets its own case here.
    const Location::Value base = file.folder == Folder::documents             ? Location::documents
                                 : file.folder == Folder::userApplicationData ? Location::userApplicationData
                                                                              : Location::sharedFolder;
    const Pyravin::String folder = Pyravin::File::getSpecialLocation(base).getFullPath();
    return Pyravin::File(file.inProductFolder ? folder + "/" + Product::folder : folder);
}

std::string nameOf(const PlayerFile& file)
{
    // The null test must come first, since building a std::string from a null pointer is
    // undefined.
    return file.name != nullptr ? file.name : std::string(Product::name) + settingsSuffix;
}

Pyravin::File pathOf(const PlayerFile& file)
{
    return Pyravin::File(folderOf(file).getFullPath() + "/" + nameOf(file).c_str());
}

Pyravin::Result readWhole(const PlayerFile& file, const Pyravin::File& path, Pyravin::String& text)
{
    return Pyravin::RegularFileReader::readText(path, file.maximumBytes, text);
}

Pyravin::Result readWholeBytes(const PlayerFile& file, const Pyravin::String& path, std::string& bytes)
{
    return Pyravin::RegularFileReader::read(path, file.maximumBytes, bytes);
}

Pyravin::Result checkWhole(const PlayerFile& file, const Pyravin::String& path)
{
    return Pyravin::RegularFileReader::check(path, file.maximumBytes);
}

Pyravin::WholeFileWriter::Outcome saveWhole(const PlayerFile& file, const Pyravin::File& path,
                                            const std::function<bool(Pyravin::OutputStream&)>& write,
                                            std::int64_t bufferSize)
{
    // Refused before write is called, so the file at path stays as it was.
    if (file.saved == Saved::notWhole)
        return {Pyravin::Result(false, "it is not one the program saves whole", 0), false};
    using Access = Pyravin::WholeFileWriter::Access;
    return Pyravin::WholeFileWriter::replace(path, write, bufferSize,
                                             file.userOnly ? Access::userOnly : Access::asTarget);
}

Pyravin::WholeFileWriter::Outcome saveWhole(const PlayerFile& file, const Pyravin::File& path,
                                            const void* data, std::int64_t size)
{
    // The lambda holds the pointer and size, not a copy, so data must stay valid while the stream
    // is written.
    return saveWhole(
        file, path, [data, size](Pyravin::OutputStream& out) { return out.write(data, size); }, 16384);
}

void removeStaleSaveFiles()
{
    using Pyravin::StaleSaveFiles;
    for (const PlayerFile* listed : all)
    {
        const PlayerFile& file = *listed;
        if (file.saved == Saved::notWhole)
            continue;
        const bool folderOfFiles = file.saved == Saved::eachWholeInTheFolder;
        const std::string name = nameOf(file);
        // For the banks, pathOf is itself the folder to search; for a single file it is the folder
        // around it.
        const Pyravin::File folder = folderOfFiles ? pathOf(file) : folderOf(file);
        if (!folder.existsAsDirectory())
            continue;
        const auto isStale = [&](const std::string& candidate)
        {
            const auto target = StaleSaveFiles::targetOfSavingFile(candidate);
            if (folderOfFiles)
            {
                const std::string ending = file.filesEndingIn;
                // The size test rules out a target that is nothing but the ending.
                return target && target->size() > ending.size() && target->ends_with(ending);
            }
            // An empty target never equals name, so a candidate that is no saving file can match
            // only through JUCE's naming, which is tried for the settings alone.
            return target == name || (file.saved == Saved::wholeWithJucesToo &&
                                      StaleSaveFiles::isJuceTemporaryFileOf(candidate, name));
        };
        if (file.folder != Folder::documents)
        {
            StaleSaveFiles::removeFrom(folder.getFullPath().toStdString(), isStale);
            continue;
        }
        const Pyravin::FileLock folderLock = Pyravin::BankFiles::lockFolder(folder);
        // Without the lock the folder is skipped, and its leftovers wait for a later start.
        if (folderLock.isHeld())
            StaleSaveFiles::removeFrom(folder.getFullPath().toStdString(), isStale);
    }
}
} // namespace PlayerFiles
