/*
 * Presents the records of a ZipReader as Entry objects and extracts them into streams. Both
 * constructors open a C stream, hand it to the reader and copy its records into entries, so later
 * lookups by name touch no file. Extraction by name resolves to an index and then follows the same
 * path as extraction by index, which unpacks into memory before writing.
 */
#include "pyravin_core/zip/ZipFile.h"

#include "pyravin_core/streams/CFileUtils.h"
#include "pyravin_core/zip/ZipReader.h"

#include <cstdio>
#include <vector>

namespace Pyravin
{

ZipFile::ZipFile(const File& file) : path(file.getFullPath())
{
    std::FILE* stream =
        file.getFullPath().isNullOrEmpty() ? nullptr : std::fopen(file.getFullPath().getCharPointer(), "rb");
    // The reader is created even for a null stream, so archive can be used without a null check;
    // the list is then empty.
    archive = new ZipReader(stream);
    listEntries();
}

ZipFile::ZipFile(const HeapBlock<unsigned char>& block) : path("IN_MEMORY_FILE")
{
    std::FILE* stream = block.data == nullptr
                            ? nullptr
                            : CFileUtils::openFileInMemory(block.data, static_cast<std::size_t>(block.size));
    archive = new ZipReader(stream);
    listEntries();
}

// Defined here because the header only declares ZipReader, and destroying the owned reader needs
// its full type.
ZipFile::~ZipFile() = default;

void ZipFile::listEntries()
{
    const auto& records = archive->getRecords();
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        const ZipReader::Record& r = records[i];
        auto* entry = new Entry;
        entry->owner = this;
        // Entries are added in record order, so an entry's position and its index in the archive
        // are the same number.
        entry->index = static_cast<int32_t>(i);
        entry->name = String::parseRawData(r.name.data(), 0, static_cast<int64_t>(r.name.size()));
        entry->comment = String::parseRawData(r.comment.data(), 0, static_cast<int64_t>(r.comment.size()));
        entry->uncompressedSize = static_cast<int64_t>(r.uncompressedSize);
        entry->compressedSize = static_cast<int64_t>(r.compressedSize);
        entry->crc32 = static_cast<int64_t>(r.crc32);
        entry->method = r.method;
        entry->time = r.time;
        entries.insertLast(entry);
    }
}

OptionalPointer<ZipFile::Entry> ZipFile::getEntry(const String& name) const
{
    if (name.isNull())
        return OptionalPointer<Entry>::empty;
    for (int i = 0; i < entries.size(); ++i)
    {
        Entry* entry = entries[i];
        if (!entry->name.isNull() && entry->name.equals(name))
            return OptionalPointer<Entry>(entry);
    }
    return OptionalPointer<Entry>::empty;
}

Result ZipFile::extractEntryTo(int index, OutputStream& stream) const
{
    if (!archive->isOpen() || index < 0 || index >= static_cast<int>(archive->getRecords().size()))
        return Result::KO;
    const ZipReader::Record& record = archive->getRecords()[static_cast<std::size_t>(index)];
    // Checks the name in the archive record, not the Entry, whose name callers can change.
    if (!File::isSafeChildName(
            String::parseRawData(record.name.data(), 0, static_cast<int64_t>(record.name.size()))))
        return Result(false, "Entry name leaves its folder", 0);

    std::vector<unsigned char> content;
    // A maximum of zero or less becomes 0, which lets through only entries declared empty.
    const auto maximum = static_cast<std::uint64_t>(maximumEntrySize > 0 ? maximumEntrySize : 0);
    switch (archive->extract(index, content, maximum))
    {
    case ZipReader::Outcome::extracted:
        break;
    case ZipReader::Outcome::tooLarge:
        return Result(false, "Entry too large", 0);
    default:
        return Result::KO;
    }
    // extract has already checked size and CRC, so no partial data reaches the stream. An empty
    // entry writes nothing and just reports the stream's status.
    if (!content.empty())
        stream.write(content.data(), static_cast<int64_t>(content.size()));
    return stream.getStatus();
}

Result ZipFile::extractEntryTo(const String& name, OutputStream& stream) const
{
    const OptionalPointer<Entry> entry = getEntry(name);
    if (entry.isEmpty())
        return Result(false, "File not found", 0);
    return extractEntryTo(entry->index, stream);
}

} // namespace Pyravin
