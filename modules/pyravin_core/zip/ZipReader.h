#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Pyravin
{

/** Reads the central directory of a zip archive (PKWARE APPNOTE, with the Zip64 end records for entry counts
   and directory positions and the Zip64 extra field for sizes and offsets) from a standard-library FILE and
   extracts stored and deflated entries, inflating with zlib's raw inflate and checking each entry's CRC-32.
 */
class ZipReader
{
public:
    struct Record
    {
        std::string name;
        std::string comment;
        std::uint64_t compressedSize = 0;
        std::uint64_t uncompressedSize = 0;
        std::uint32_t crc32 = 0;
        std::uint16_t method = 0;
        std::uint16_t flags = 0;
        std::int64_t time = 0;
        std::uint64_t localHeaderOffset = 0;
    };

    enum class Outcome
    {
        extracted,
        badIndex,
        tooLarge,
        unsupported,
        damaged,
        outOfMemory,
    };

    /** Takes ownership of the stream (closed by the destructor; may be null) and reads its central directory.
     */
    explicit ZipReader(std::FILE* stream);
    ~ZipReader();

    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    /** Whether the central directory was read. */
    bool isOpen() const noexcept { return open; }
    const std::vector<Record>& getRecords() const noexcept { return records; }

    /** Extracts entry index whole into output (resized to its uncompressed size). Refuses an entry that
        declares more than maximumSize bytes, and fails when the data inflates to more or fewer bytes than
        declared or its CRC-32 differs from the stored one; output is then empty. */
    Outcome extract(int index, std::vector<unsigned char>& output, std::uint64_t maximumSize) const;

private:
    bool readCentralDirectory();
    bool readAt(std::uint64_t offset, void* buffer, std::size_t size) const;
    bool inflateInto(std::uint64_t dataOffset, const Record& record, unsigned char* output) const;
    bool copyInto(std::uint64_t dataOffset, const Record& record, unsigned char* output) const;

    std::FILE* stream;
    std::uint64_t archiveSize = 0;
    bool open = false;
    std::vector<Record> records;
};

} // namespace Pyravin
