#pragma once

#include <malloc.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace PyravinTest
{

/** The bytes the allocator has handed out and not had back (what the process holds on the heap). */
inline double heapInUseBytes()
{
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

/** A field of /proc/self/status given in kB (VmRSS, VmHWM, ...), in bytes; 0 when there is no such field. */
inline double statusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::strtod(line.c_str() + prefix.size(), nullptr) * 1024.0;
    return 0.0;
}

} // namespace PyravinTest
