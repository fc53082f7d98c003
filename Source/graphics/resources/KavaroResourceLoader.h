#pragma once

#include "pyravin_core/containers/HeapBlock.h"
#include "pyravin_core/text/String.h"
#include "pyravin_core/threads/Singleton.h"
#include "pyravin_core/zip/ZipFile.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/**
 * The images of the user interface, read from resource archives: zip files named after an archive name with
 * the extension "rsc" in the resources folder, holding PNG files at their top level. An archive is opened the
 * first time one of its images is asked for, an entry is inflated the first time it is asked for, and both
 * are kept until exit, so that the bytes JUCE's image cache is keyed by never move. Missing archives, missing
 * entries and undecodable data give a null image. Safe from any thread: every lookup takes the lock of what
 * it looks in, so a lookup never meets an insertion.
 */
class KavaroResourceLoader : public Pyravin::Singleton<KavaroResourceLoader>
{
public:
    /** The largest entry inflated (an image of a few thousand pixels square). */
    static constexpr std::int64_t maximumEntrySize = std::int64_t(64) << 20;

    /** One opened archive and the entries extracted from it. */
    class Archive
    {
    public:
        /** Opens the archive when it is a regular file (anything else gives an archive without entries);
            with extractAll, extracts every entry at once. */
        Archive(const Pyravin::File& file, bool extractAll);

        /** The bytes of the entry with exactly that name, extracted on the first request and kept (an entry
            that does not inflate keeps an empty block); null when there is no such entry. */
        const Pyravin::HeapBlock<unsigned char>* getBinaryFile(const Pyravin::String& entryName);

        int getNumExtractedEntries();
        /** The names of all entries, in the archive's order. */
        std::vector<Pyravin::String> getEntryNames() const;

    private:
        std::unique_ptr<Pyravin::ZipFile> zipFile;
        std::map<std::string, std::unique_ptr<Pyravin::HeapBlock<unsigned char>>> entries;
        std::mutex mutex;
    };

    /** The image of entry entryName in archive archiveName of the resources folder. */
    juce::Image getImage(const Pyravin::String& archiveName, const Pyravin::String& entryName);
    /** The same with the archives of another folder. */
    juce::Image getImage(const Pyravin::String& folder, const Pyravin::String& archiveName,
                         const Pyravin::String& entryName);

    /** The archive of that name in that folder, opened on the first request. */
    Archive& getArchive(const Pyravin::String& folder, const Pyravin::String& archiveName);

private:
    friend class Pyravin::Singleton<KavaroResourceLoader>;
    KavaroResourceLoader() = default;

    std::map<std::string, std::unique_ptr<Archive>> archives; // by full path of the archive file
    std::mutex mutex;
};
