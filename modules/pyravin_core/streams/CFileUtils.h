#pragma once

#include <cstddef>
#include <cstdio>

namespace Pyravin
{

/** Standard-library FILE streams over things that are not files. */
class CFileUtils
{
public:
    /** A FILE that reads, writes and seeks within the caller's block of size bytes, unbuffered. Writes never
        grow the block; closing the FILE leaves the bytes to the caller. Returns null when the stream cannot
       be made. (glibc's fopencookie in place of BSD's funopen.) */
    static std::FILE* openFileInMemory(void* data, std::size_t size);
};

} // namespace Pyravin
