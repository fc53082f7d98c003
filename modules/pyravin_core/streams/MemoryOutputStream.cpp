/*
 * Copies written bytes into the caller's block at the current position, growing it when they would
 * run past its end.
 */
#include "pyravin_core/streams/MemoryOutputStream.h"

#include <cstring>
#include <new>

namespace Pyravin
{

bool MemoryOutputStream::write(const void* data, int64_t size)
{
    if (size <= 0)
        return true;
    // At position 2 of a 4-byte block, 3 bytes grow it to 5, while 2 bytes fit.
    if (position + size > block.size)
    {
        try
        {
            block.reallocate(position + size);
        }
        catch (const std::bad_alloc&)
        {
            status = Result(false, "Out of memory", 0);
            return false;
        }
    }
    std::memcpy(block.data + position, data, static_cast<size_t>(size));
    position += size;
    return true;
}

bool MemoryOutputStream::setPosition(int64_t newPosition)
{
    if (newPosition < 0)
        return false;
    position = newPosition;
    return true;
}

} // namespace Pyravin
