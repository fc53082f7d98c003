/*
 * Puts a stdio stream over a caller's memory block through four fopencookie callbacks. They share
 * one MemoryFile record with the position, the fixed size and the borrowed data pointer; fclose
 * reaches closeMemory, which frees the record but not the data. The block therefore has to outlive
 * the stream.
 */
#include "pyravin_core/streams/CFileUtils.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <sys/types.h>

namespace Pyravin
{

namespace
{
struct MemoryFile
{
    std::uint64_t position;
    std::uint64_t size;
    unsigned char* data;
};

std::size_t available(const MemoryFile& f, std::size_t request) noexcept
{
    // At position 8 of 10 bytes, a request for 5 yields 2; at the end it yields 0, which stdio
    // takes as end of file when reading.
    const std::uint64_t left = f.position < f.size ? f.size - f.position : 0;
    return request < left ? request : static_cast<std::size_t>(left);
}

ssize_t readMemory(void* cookie, char* buffer, std::size_t size)
{
    auto& f = *static_cast<MemoryFile*>(cookie);
    const std::size_t n = available(f, size);
    if (n > 0)
        std::memcpy(buffer, f.data + f.position, n);
    f.position += n;
    return static_cast<ssize_t>(n);
}

ssize_t writeMemory(void* cookie, const char* buffer, std::size_t size)
{
    auto& f = *static_cast<MemoryFile*>(cookie);
    const std::size_t n = available(f, size);
    if (n > 0)
        std::memcpy(f.data + f.position, buffer, n);
    f.position += n;
    return static_cast<ssize_t>(n);
}

int seekMemory(void* cookie, off64_t* offset, int whence)
{
    auto& f = *static_cast<MemoryFile*>(cookie);
    const auto size = static_cast<std::int64_t>(f.size);
    std::int64_t target = 0;
    // A target before the start is clamped to 0 for SEEK_SET and SEEK_CUR but refused for
    // SEEK_END; the end itself is a valid target, anything beyond it fails.
    switch (whence)
    {
    case SEEK_SET:
        target = *offset < 0 ? 0 : *offset;
        break;
    case SEEK_CUR:
        target = static_cast<std::int64_t>(f.position) + *offset;
        if (target < 0)
            target = 0;
        break;
    case SEEK_END:
        target = size + *offset;
        if (target < 0)
            return -1;
        break;
    default:
        return -1;
    }
    if (target > size)
        return -1;
    f.position = static_cast<std::uint64_t>(target);
    *offset = target;
    return 0;
}

int closeMemory(void* cookie)
{
    delete static_cast<MemoryFile*>(cookie);
    return 0;
}
} // namespace

std::FILE* CFileUtils::openFileInMemory(void* data, std::size_t size)
{
    auto* record = new (std::nothrow) MemoryFile{0, size, static_cast<unsigned char*>(data)};
    if (record == nullptr)
        return nullptr;
    const cookie_io_functions_t functions{readMemory, writeMemory, seekMemory, closeMemory};
    std::FILE* file = fopencookie(record, "r+", functions);
    if (file == nullptr)
    {
        // No stream exists to call closeMemory, so the record is freed here.
        delete record;
        return nullptr;
    }
    // Without a stdio buffer, written bytes are in the block as soon as the call returns.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

} // namespace Pyravin
