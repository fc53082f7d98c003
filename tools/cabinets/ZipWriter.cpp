/*
 * Builds a zip archive in two stages over shared state. Adding an entry appends its local header
 * and data to the body and keeps a record of the same values; finishing copies the body, then
 * writes the directory from those records and an end record that locates it. Numbers go through
 * little-endian helpers, so the host's byte order does not matter.
 */
#include "cabinets/ZipWriter.h"

#include <zlib.h>

namespace Pyravin::Cabinets
{

namespace
{
// 1 January 2026, 00:00, in MS-DOS date and time fields.
constexpr std::uint16_t fixedDosDate = ((2026 - 1980) << 9) | (1 << 5) | 1;
constexpr std::uint16_t fixedDosTime = 0;
constexpr std::uint16_t versionNeeded = 20;

// The low byte goes out first, and bits above the lowest 16 are dropped. 0x04034b50 written
// through put32 thus becomes 50 4b 03 04.
void put16(std::vector<unsigned char>& out, std::uint32_t value)
{
    out.push_back(static_cast<unsigned char>(value & 0xff));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xff));
}

void put32(std::vector<unsigned char>& out, std::uint32_t value)
{
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

// Negative window bits make zlib omit its own header and checksum, as zip expects. Sizing the
// output with deflateBound lets a single Z_FINISH call complete, so a status other than
// Z_STREAM_END counts as failure.
bool deflateRaw(const std::vector<unsigned char>& input, std::vector<unsigned char>& output)
{
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    output.resize(deflateBound(&z, static_cast<uLong>(input.size())));
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = static_cast<uInt>(input.size());
    z.next_out = output.data();
    z.avail_out = static_cast<uInt>(output.size());
    const int status = deflate(&z, Z_FINISH);
    output.resize(z.total_out);
    deflateEnd(&z);
    return status == Z_STREAM_END;
}
} // namespace

bool ZipWriter::addEntry(const std::string& name, const std::vector<unsigned char>& content)
{
    // Every rejection happens before the body or the records change, so a failed call leaves the
    // earlier entries intact.
    if (records.size() >= 0xffff || name.size() > 0xffff || content.size() >= 0xffffffffu)
        return false;
    std::vector<unsigned char> deflated;
    if (!deflateRaw(content, deflated))
        return false;
    // Ties are stored too. Empty content deflates to two bytes, so it is stored with no data.
    const bool store = deflated.size() >= content.size();
    const std::vector<unsigned char>& data = store ? content : deflated;
    // 30 is the size of the fixed local header fields; the limit keeps later offsets within 32
    // bits.
    if (body.size() + 30 + name.size() + data.size() >= 0xffffffffu)
        return false;

    CentralRecord record;
    record.name = name;
    // The checksum covers the original content even when the deflated form is written.
    record.crc32 =
        static_cast<std::uint32_t>(::crc32_z(::crc32(0L, Z_NULL, 0), content.data(), content.size()));
    record.compressedSize = static_cast<std::uint32_t>(data.size());
    record.uncompressedSize = static_cast<std::uint32_t>(content.size());
    record.method = store ? 0 : 8;
    // Must be taken before the header is appended, since the directory points at the header's
    // first byte.
    record.localHeaderOffset = static_cast<std::uint32_t>(body.size());

    put32(body, 0x04034b50);
    put16(body, versionNeeded);
    put16(body, 0);
    put16(body, record.method);
    put16(body, fixedDosTime);
    put16(body, fixedDosDate);
    put32(body, record.crc32);
    put32(body, record.compressedSize);
    put32(body, record.uncompressedSize);
    put16(body, static_cast<std::uint32_t>(name.size()));
    put16(body, 0);
    body.insert(body.end(), name.begin(), name.end());
    body.insert(body.end(), data.begin(), data.end());
    records.push_back(std::move(record));
    return true;
}

std::vector<unsigned char> ZipWriter::finish() const
{
    std::vector<unsigned char> out = body;
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    for (const CentralRecord& record : records)
    {
        put32(out, 0x02014b50);
        put16(out, versionNeeded);
        put16(out, versionNeeded);
        put16(out, 0);
        put16(out, record.method);
        put16(out, fixedDosTime);
        put16(out, fixedDosDate);
        put32(out, record.crc32);
        put32(out, record.compressedSize);
        put32(out, record.uncompressedSize);
        put16(out, static_cast<std::uint32_t>(record.name.size()));
        put16(out, 0); // extra field
        put16(out, 0); // comment
        put16(out, 0); // disk number
        put16(out, 0); // internal attributes
        put32(out, 0); // external attributes
        put32(out, record.localHeaderOffset);
        out.insert(out.end(), record.name.begin(), record.name.end());
    }
    // Measured before the end record is added, which is not part of the directory.
    const auto directorySize = static_cast<std::uint32_t>(out.size() - directoryOffset);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(records.size()));
    put16(out, static_cast<std::uint32_t>(records.size()));
    put32(out, directorySize);
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

} // namespace Pyravin::Cabinets
