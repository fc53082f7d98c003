#pragma once

#include "pyravin_core/containers/HeapBlock.h"
#include "pyravin_core/containers/OptionalPointer.h"
#include "pyravin_core/containers/OwnedPointersArray.h"
#include "pyravin_core/containers/ScopedPointer.h"
#include "pyravin_core/files/File.h"
#include "pyravin_core/services/Result.h"
#include "pyravin_core/streams/OutputStream.h"
#include "pyravin_core/text/String.h"

#include <cstdint>

namespace Pyravin
{

class ZipReader;

/** Reads a zip archive held in a file or in a memory block: lists its entries when opened, finds them by
    position or exact name and extracts one entry whole into an OutputStream. Stored and deflated entries are
    supported; every extraction checks the entry's CRC-32, refuses an entry that would inflate beyond the
    maximum entry size (a zip bomb) and refuses an entry whose name would leave a target folder ("..", a
    leading "/" or "~"). An archive that cannot be read is empty. */
class ZipFile
{
public:
    struct Entry
    {
        ZipFile* owner = nullptr;
        int32_t index = 0;
        String name;
        String comment;
        int64_t uncompressedSize = 0;
        int64_t compressedSize = 0;
        int64_t crc32 = 0;
        int32_t method = 0;
        /** Modification time, seconds since 1970. */
        int64_t time = 0;
    };

    static constexpr int64_t defaultMaximumEntrySize = int64_t(256) << 20;

    explicit ZipFile(const File& file);
    /** Reads the block in place: it must stay alive and unchanged while the ZipFile exists. */
    explicit ZipFile(const HeapBlock<unsigned char>& block);
    virtual ~ZipFile();

    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

    int getNumEntries() const noexcept { return entries.size(); }
    /** The entry at a position from 0 to getNumEntries() - 1. */
    Entry* getEntry(int position) const noexcept { return entries[position]; }
    /** The first entry whose name equals name byte for byte, or the empty value. */
    OptionalPointer<Entry> getEntry(const String& name) const;

    /** Extracts the entry with that archive index: "KO" when the archive is not open, the index is out of
        range or the data is damaged (bad compressed data or CRC), "Entry too large" above the maximum entry
        size, "Entry name leaves its folder" for an unsafe name; otherwise the stream's status. Nothing is
        written to the stream on failure. */
    Result extractEntryTo(int index, OutputStream& stream) const;
    /** As above for the entry found by name; "File not found" when there is none. */
    Result extractEntryTo(const String& name, OutputStream& stream) const;

    /** The largest uncompressed size an entry may have to be extracted. */
    void setMaximumEntrySize(int64_t bytes) noexcept { maximumEntrySize = bytes; }
    int64_t getMaximumEntrySize() const noexcept { return maximumEntrySize; }

    const String& getPath() const noexcept { return path; }

private:
    void listEntries();

    String path;
    OwnedPointersArray<Entry> entries;
    ScopedPointer<ZipReader> archive;
    int64_t maximumEntrySize = defaultMaximumEntrySize;
};

} // namespace Pyravin
