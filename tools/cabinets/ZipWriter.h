#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Pyravin::Cabinets
{

/** Writes a plain zip archive (PKWARE APPNOTE, no Zip64) in memory: each entry deflated with zlib's raw
    deflate, or stored when deflating does not make it smaller, with its CRC-32 and a fixed modification time
    so that the same entries always give the same bytes. */
class ZipWriter
{
public:
    /** Appends an entry; false when the archive would exceed the plain format's limits (65535 entries,
        4 GiB) or zlib fails. */
    bool addEntry(const std::string& name, const std::vector<unsigned char>& content);

    /** The whole archive: the entries, the central directory and its end record. */
    std::vector<unsigned char> finish() const;

private:
    struct CentralRecord
    {
        std::string name;
        std::uint32_t crc32 = 0;
        std::uint32_t compressedSize = 0;
        std::uint32_t uncompressedSize = 0;
        std::uint16_t method = 0;
        std::uint32_t localHeaderOffset = 0;
    };

    std::vector<unsigned char> body;
    std::vector<CentralRecord> records;
};

} // namespace Pyravin::Cabinets
