/*
 * Finds images in two steps, each with its own lock: the loader's map gives the archive, then the
 * archive's map gives the inflated bytes, which go to JUCE's image cache for decoding. The
 * loader's lock is released before the archive's is taken, so inflating an entry in one archive
 * does not hold up lookups in another.
 */
#include "graphics/resources/KavaroResourceLoader.h"

#include "engine/application/PluginProperties.h"
#include "pyravin_core/streams/MemoryOutputStream.h"

#include <limits>
#include <sys/stat.h>

using namespace Pyravin;

namespace
{
// Follows symbolic links, since stat does, so a link to a regular file counts as one. An empty
// path or a failing stat gives false.
bool isRegularFile(const File& file)
{
    struct stat info;
    return !file.getFullPath().isNullOrEmpty() && ::stat(file.getFullPath().getCharPointer(), &info) == 0 &&
           S_ISREG(info.st_mode);
}
} // namespace

KavaroResourceLoader::Archive::Archive(const File& file, bool extractAll)
{
    // A FIFO or a device would block the opening thread.
    zipFile = isRegularFile(file) ? std::make_unique<ZipFile>(file)
                                  : std::make_unique<ZipFile>(HeapBlock<unsigned char>());
    // Must come before the loop below, so that the limit already applies to entries extracted at
    // once.
    zipFile->setMaximumEntrySize(maximumEntrySize);
    if (extractAll)
        for (int i = 0; i < zipFile->getNumEntries(); ++i)
            getBinaryFile(zipFile->getEntry(i)->name);
}

const HeapBlock<unsigned char>* KavaroResourceLoader::Archive::getBinaryFile(const String& entryName)
{
    const std::string key = entryName.toStdString();
    // Held through the extraction too: a second thread asking for the same entry waits, then finds
    // the kept block instead of inflating it again.
    const std::lock_guard<std::mutex> lock(mutex);
    const auto found = entries.find(key);
    if (found != entries.end())
        return found->second.get();
    const OptionalPointer<ZipFile::Entry> entry = zipFile->getEntry(entryName);
    // A missing name is not recorded, so it is looked up again each time and does not count as
    // extracted.
    if (entry.isEmpty())
        return nullptr;
    auto block = std::make_unique<HeapBlock<unsigned char>>();
    MemoryOutputStream stream(*block);
    if (!zipFile->extractEntryTo(entry->index, stream).success)
        block = std::make_unique<HeapBlock<unsigned char>>();
    return (entries[key] = std::move(block)).get();
}

int KavaroResourceLoader::Archive::getNumExtractedEntries()
{
    const std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(entries.size());
}

std::vector<String> KavaroResourceLoader::Archive::getEntryNames() const
{
    std::vector<String> names;
    for (int i = 0; i < zipFile->getNumEntries(); ++i)
        names.push_back(zipFile->getEntry(i)->name);
    return names;
}

KavaroResourceLoader::Archive& KavaroResourceLoader::getArchive(const String& folder,
                                                                const String& archiveName)
{
    const String path = folder + File::separatorString + archiveName + "." +
                        PluginProperties::getInstance().getBinaryResourcesExtension();
    // The full path is the key, so equal archive names in two folders stay apart: folder "/res"
    // and name "Commons" give "/res/Commons.rsc" when the extension is "rsc".
    const std::string key = path.toStdString();
    const std::lock_guard<std::mutex> lock(mutex);
    auto& archive = archives[key];
    // A path that is not a regular file at the first request is kept as an archive without
    // entries, so a file put there later is not seen until the program restarts.
    if (archive == nullptr)
        archive = std::make_unique<Archive>(File(path), false);
    return *archive;
}

juce::Image KavaroResourceLoader::getImage(const String& archiveName, const String& entryName)
{
    return getImage(PluginProperties::getInstance().getBinaryResourcesFolder().getFullPath(), archiveName,
                    entryName);
}

juce::Image KavaroResourceLoader::getImage(const String& folder, const String& archiveName,
                                           const String& entryName)
{
    const HeapBlock<unsigned char>* block = getArchive(folder, archiveName).getBinaryFile(entryName);
    // JUCE takes the size as an int, so a larger block must be turned away before the cast.
    if (block == nullptr || block->size <= 0 || block->size > std::numeric_limits<int>::max())
        return {};
    return juce::ImageCache::getFromMemory(block->data, static_cast<int>(block->size));
}
