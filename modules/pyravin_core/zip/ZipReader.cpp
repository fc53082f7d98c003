/*
 * Parses a zip archive's directory once at construction and unpacks single entries on request. The
 * constructor finds the end record at the tail of the file, follows the Zip64 records when there
 * are some, and turns each central header into a Record. extract then goes from a Record to the
 * entry's local header, finds the data behind it, and copies or inflates it before comparing the
 * CRC. Offsets and sizes from the archive are checked against the archive size before data is
 * read. All reading moves the position of one shared stream, so calls on one reader must not
 * overlap.
 */
#include "pyravin_core/zip/ZipReader.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>
#include <zlib.h>

namespace Pyravin
{

namespace
{
constexpr std::uint32_t endOfCentralDirectorySignature = 0x06054b50;
constexpr std::uint32_t centralHeaderSignature = 0x02014b50;
constexpr std::uint32_t localHeaderSignature = 0x04034b50;
constexpr std::uint32_t zip64EndSignature = 0x06064b50;
constexpr std::uint32_t zip64LocatorSignature = 0x07064b50;
constexpr std::size_t zip64EndSize = 56;
constexpr std::size_t zip64LocatorSize = 20;
constexpr std::size_t endOfCentralDirectorySize = 22;
constexpr std::size_t centralHeaderSize = 46;
constexpr std::size_t localHeaderSize = 30;
constexpr std::size_t maximumCommentSize = 65535;
constexpr std::uint16_t zip64ExtraId = 0x0001;
constexpr std::uint32_t zip64Marker = 0xffffffff;
constexpr std::size_t chunkSize = 65536;

// Assembles the value byte by byte, lowest first, so neither the host's byte order nor the
// pointer's alignment matters.
std::uint16_t read16(const unsigned char* p) noexcept
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t read32(const unsigned char* p) noexcept
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t read64(const unsigned char* p) noexcept
{
    return static_cast<std::uint64_t>(read32(p)) | (static_cast<std::uint64_t>(read32(p + 4)) << 32);
}

/** MS-DOS date and time fields as local time, in seconds since 1970. */
std::int64_t fromDosTime(std::uint16_t time, std::uint16_t date) noexcept
{
    std::tm t{};
    // A negative value lets mktime work out whether daylight saving applied on that date.
    t.tm_isdst = -1;
    // Date 0x5821 holds 44, 1 and 1: year 44 + 80 = 124 after 1900, month 0, day 1, which is 1
    // January 2024.
    t.tm_year = ((date >> 9) & 127) + 80;
    t.tm_mon = ((date >> 5) & 15) - 1;
    t.tm_mday = date & 31;
    t.tm_hour = (time >> 11) & 31;
    t.tm_min = (time >> 5) & 63;
    // Seconds are stored in steps of two: time 0x645d holds 12, 34 and 29, which gives 12:34:58.
    t.tm_sec = (time << 1) & 62;
    return static_cast<std::int64_t>(std::mktime(&t));
}

/** Replaces the 32-bit fields marked 0xffffffff by their Zip64 values, which follow in this order. */
void applyZip64Extra(const unsigned char* extra, std::size_t size, std::uint32_t rawUncompressed,
                     std::uint32_t rawCompressed, std::uint32_t rawOffset, ZipReader::Record& record) noexcept
{
    // Walks blocks made of a 2-byte id, a 2-byte length and the data; a block with 5 data bytes
    // advances i by 9.
    std::size_t i = 0;
    while (i + 4 <= size)
    {
        const std::uint16_t id = read16(extra + i);
        const std::uint16_t length = read16(extra + i + 2);
        const unsigned char* field = extra + i + 4;
        // A block that claims more than the remaining bytes ends the walk, and the record keeps
        // its 32-bit values.
        if (i + 4 + length > size)
            return;
        if (id == zip64ExtraId)
        {
            // Only marked fields are present, so j advances just for those. If only the offset is
            // marked, it is read from byte 0 of the block, not byte 16.
            std::size_t j = 0;
            if (rawUncompressed == zip64Marker && j + 8 <= length)
            {
                record.uncompressedSize = read64(field + j);
                j += 8;
            }
            if (rawCompressed == zip64Marker && j + 8 <= length)
            {
                record.compressedSize = read64(field + j);
                j += 8;
            }
            if (rawOffset == zip64Marker && j + 8 <= length)
                record.localHeaderOffset = read64(field + j);
            return;
        }
        i += 4 + length;
    }
}
} // namespace

// Takes ownership of the stream: the destructor closes it even when the archive could not be read.
ZipReader::ZipReader(std::FILE* streamToRead) : stream(streamToRead)
{
    if (stream == nullptr || std::fseek(stream, 0, SEEK_END) != 0)
        return;
    const long end = std::ftell(stream);
    if (end < 0)
        return;
    archiveSize = static_cast<std::uint64_t>(end);
    try
    {
        open = readCentralDirectory();
    }
    catch (const std::bad_alloc&)
    {
        open = false;
    }
    // A failure halfway leaves records already parsed; dropping them makes the listing all or
    // nothing.
    if (!open)
        records.clear();
}

ZipReader::~ZipReader()
{
    if (stream != nullptr)
        std::fclose(stream);
}

bool ZipReader::readAt(std::uint64_t offset, void* buffer, std::size_t size) const
{
    // Subtracting only after the offset check avoids an unsigned wrap, which adding offset and
    // size could cause.
    if (offset > archiveSize || size > archiveSize - offset)
        return false;
    if (std::fseek(stream, static_cast<long>(offset), SEEK_SET) != 0)
        return false;
    return std::fread(buffer, 1, size, stream) == size;
}

bool ZipReader::readCentralDirectory()
{
    if (archiveSize < endOfCentralDirectorySize)
        return false;
    // The end record may be followed by a comment of up to 65535 bytes, so it begins within the
    // last 65557 bytes.
    const std::uint64_t tailSize =
        std::min<std::uint64_t>(archiveSize, endOfCentralDirectorySize + maximumCommentSize);
    std::vector<unsigned char> tail(static_cast<std::size_t>(tailSize));
    if (!readAt(archiveSize - tailSize, tail.data(), tail.size()))
        return false;

    // Starts at the last place a whole end record fits and steps back one byte at a time, so the
    // last signature in the file wins.
    std::size_t at = tail.size() - endOfCentralDirectorySize;
    for (;;)
    {
        if (read32(tail.data() + at) == endOfCentralDirectorySignature)
            break;
        if (at == 0)
            return false;
        --at;
    }
    const unsigned char* end = tail.data() + at;
    std::uint64_t entryCount = read16(end + 10);
    std::uint64_t directorySize = read32(end + 12);
    std::uint64_t directoryOffset = read32(end + 16);
    // The end record's offset in the file. With 100000 bytes and no comment, the tail starts at
    // 34443 and at is 65535, giving 99978.
    std::uint64_t directoryEnd = archiveSize - tailSize + at;

    // An archive with more entries, or a larger or farther directory, than the classic end record can hold
    // puts the Zip64 end record before it and a locator pointing at that record right before the classic
    // one. When the locator is there, its record holds the true values; a locator whose record cannot be
    // read makes the archive unreadable rather than read in part.
    unsigned char locator[zip64LocatorSize];
    // The size test comes first because the subtraction would wrap in an archive with no room for
    // a locator.
    if (directoryEnd >= zip64LocatorSize &&
        readAt(directoryEnd - zip64LocatorSize, locator, sizeof(locator)) &&
        read32(locator) == zip64LocatorSignature)
    {
        const std::uint64_t recordOffset = read64(locator + 8);
        unsigned char record[zip64EndSize];
        // The Zip64 record must begin no later than the locator, which also keeps the offset
        // usable as the directory's new end.
        if (recordOffset > directoryEnd - zip64LocatorSize || !readAt(recordOffset, record, sizeof(record)) ||
            read32(record) != zip64EndSignature)
            return false;
        entryCount = read64(record + 32);
        directorySize = read64(record + 40);
        directoryOffset = read64(record + 48);
        directoryEnd = recordOffset;
    }
    // The directory must end at or before the end record that describes it; the subtraction cannot
    // wrap after the first test.
    if (directoryOffset > directoryEnd || directorySize > directoryEnd - directoryOffset)
        return false;
    // Every central header takes at least its fixed part: a larger count is a damaged archive. Entries are
    // addressed by int.
    if (entryCount > directorySize / centralHeaderSize || entryCount > 0x7fffffff)
        return false;

    std::vector<unsigned char> directory(static_cast<std::size_t>(directorySize));
    if (directorySize > 0 && !readAt(directoryOffset, directory.data(), directory.size()))
        return false;

    // The count has been bounded by the directory size, so a false count cannot ask for memory out
    // of proportion to the archive.
    records.reserve(static_cast<std::size_t>(entryCount));
    std::size_t p = 0;
    for (std::uint64_t i = 0; i < entryCount; ++i)
    {
        // The fixed part must fit before its length fields can be read; the check on total then
        // covers the variable parts.
        if (p + centralHeaderSize > directory.size())
            return false;
        const unsigned char* h = directory.data() + p;
        if (read32(h) != centralHeaderSignature)
            return false;
        const std::uint16_t nameLength = read16(h + 28);
        const std::uint16_t extraLength = read16(h + 30);
        const std::uint16_t commentLength = read16(h + 32);
        const std::size_t total = centralHeaderSize + nameLength + extraLength + commentLength;
        if (p + total > directory.size())
            return false;

        Record r;
        r.flags = read16(h + 8);
        r.method = read16(h + 10);
        r.time = fromDosTime(read16(h + 12), read16(h + 14));
        r.crc32 = read32(h + 16);
        const std::uint32_t rawCompressed = read32(h + 20);
        const std::uint32_t rawUncompressed = read32(h + 24);
        const std::uint32_t rawOffset = read32(h + 42);
        r.compressedSize = rawCompressed;
        r.uncompressedSize = rawUncompressed;
        r.localHeaderOffset = rawOffset;
        const char* text = reinterpret_cast<const char*>(h + centralHeaderSize);
        r.name.assign(text, nameLength);
        // Runs after the 32-bit values are stored, since it overwrites only those marked as too
        // large for their field.
        applyZip64Extra(h + centralHeaderSize + nameLength, extraLength, rawUncompressed, rawCompressed,
                        rawOffset, r);
        r.comment.assign(text + nameLength + extraLength, commentLength);
        records.push_back(std::move(r));
        p += total;
    }
    // Further central headers mean a count that does not cover the whole directory (more entries than a
    // classic end record can count, without the Zip64 records): refused rather than listed in part.
    if (p + 4 <= directory.size() && read32(directory.data() + p) == centralHeaderSignature)
        return false;
    return true;
}

// A stored entry has no compression, so two differing sizes mean a damaged record. Output must
// have room for uncompressedSize bytes.
bool ZipReader::copyInto(std::uint64_t dataOffset, const Record& record, unsigned char* output) const
{
    if (record.compressedSize != record.uncompressedSize)
        return false;
    return record.uncompressedSize == 0 ||
           readAt(dataOffset, output, static_cast<std::size_t>(record.uncompressedSize));
}

bool ZipReader::inflateInto(std::uint64_t dataOffset, const Record& record, unsigned char* output) const
{
    // Checked here because the loop below reads from the stream directly instead of through
    // readAt.
    if (dataOffset > archiveSize || record.compressedSize > archiveSize - dataOffset)
        return false;
    if (std::fseek(stream, static_cast<long>(dataOffset), SEEK_SET) != 0)
        return false;

    z_stream z{};
    // The negative window size selects raw deflate data: zip entries carry no zlib header or
    // trailer.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    std::vector<unsigned char> chunk(chunkSize);
    std::uint64_t compressedLeft = record.compressedSize;
    std::uint64_t produced = 0;
    int status = Z_OK;
    // zlib counts in 32-bit units; feed and drain in pieces.
    while (status != Z_STREAM_END)
    {
        if (z.avail_in == 0)
        {
            // Input that runs out early leaves status at Z_OK, so the final test reports failure.
            if (compressedLeft == 0)
                break;
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), compressedLeft));
            if (std::fread(chunk.data(), 1, n, stream) != n)
                break;
            compressedLeft -= n;
            z.next_in = chunk.data();
            z.avail_in = static_cast<uInt>(n);
        }
        // Cannot wrap: each call's output is limited to the room left, and a byte written to the
        // spare is never added to produced.
        const std::uint64_t room = record.uncompressedSize - produced;
        // One spare byte past the declared size exposes data that inflates to more than declared.
        unsigned char overflow = 0;
        // Even when the output is full, inflate may still have to read the end marker, so it gets
        // one byte of space to go on.
        if (room == 0)
        {
            z.next_out = &overflow;
            z.avail_out = 1;
        }
        else
        {
            z.next_out = output + produced;
            // The limit of 1 GiB keeps the count within zlib's 32-bit field for larger entries.
            z.avail_out = static_cast<uInt>(std::min<std::uint64_t>(room, 1u << 30));
        }
        const uInt before = z.avail_out;
        status = inflate(&z, Z_NO_FLUSH);
        const uInt written = before - z.avail_out;
        if (room == 0 && written > 0)
        {
            status = Z_DATA_ERROR;
            break;
        }
        produced += written;
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        // No output while input is still waiting means no progress; stopping here keeps the loop
        // from spinning.
        if (status == Z_OK && written == 0 && z.avail_in != 0)
        {
            status = Z_DATA_ERROR;
            break;
        }
    }
    inflateEnd(&z);
    // Both are needed: the stream must reach its own end, and it must fill exactly the declared
    // size.
    return status == Z_STREAM_END && produced == record.uncompressedSize;
}

ZipReader::Outcome ZipReader::extract(int index, std::vector<unsigned char>& output,
                                      std::uint64_t maximumSize) const
{
    output.clear();
    if (!open || index < 0 || index >= static_cast<int>(records.size()))
        return Outcome::badIndex;
    const Record& record = records[static_cast<std::size_t>(index)];
    // Bit 0 marks an encrypted entry in the zip format. Of the methods, only 0 (stored) and 8
    // (deflated) are handled.
    if ((record.flags & 1) != 0 || (record.method != 0 && record.method != 8))
        return Outcome::unsupported;
    // Tested before the resize, so an excessive declared size costs no memory.
    if (record.uncompressedSize > maximumSize)
        return Outcome::tooLarge;

    unsigned char local[localHeaderSize];
    if (!readAt(record.localHeaderOffset, local, sizeof(local)) || read32(local) != localHeaderSignature)
        return Outcome::damaged;
    // The name and extra lengths come from the local header, since its extra field may differ from
    // the central one. With the header at 100, a 5-byte name and no extra field, the data starts
    // at 135.
    const std::uint64_t dataOffset =
        record.localHeaderOffset + localHeaderSize + read16(local + 26) + read16(local + 28);
    try
    {
        output.resize(static_cast<std::size_t>(record.uncompressedSize));
    }
    catch (const std::bad_alloc&)
    {
        return Outcome::outOfMemory;
    }

    const bool read = record.method == 0 ? copyInto(dataOffset, record, output.data())
                                         : inflateInto(dataOffset, record, output.data());
    // Computed over the whole output even after a failed read, which the test below rejects
    // anyway. An empty entry gives 0.
    const auto crc = ::crc32_z(::crc32(0L, Z_NULL, 0), output.data(), output.size());
    if (!read || crc != record.crc32)
    {
        output.clear();
        // clear alone would keep the capacity; this asks for the memory back as well.
        output.shrink_to_fit();
        return Outcome::damaged;
    }
    return Outcome::extracted;
}

} // namespace Pyravin
