#pragma once

#include <cstddef>
#include <new>

namespace Pyravin
{

/**
    Empty base whose allocation functions place every heap instance of the derived
    class on an Alignment-byte boundary, through the aligned forms of operator new
    and delete.
*/
template <std::size_t Alignment>
struct HeapAligned
{
    static void* operator new(std::size_t size) { return ::operator new (size, std::align_val_t{Alignment}); }
    static void* operator new[](std::size_t size)
    {
        return ::operator new[](size, std::align_val_t{Alignment});
    }
    static void operator delete(void* pointer) noexcept
    {
        ::operator delete (pointer, std::align_val_t{Alignment});
    }
    static void operator delete[](void* pointer) noexcept
    {
        ::operator delete[](pointer, std::align_val_t{Alignment});
    }

    // Over-aligned derived classes reach these forms; a larger alignment than ours wins.
    static void* operator new(std::size_t size, std::align_val_t alignment)
    {
        return ::operator new (size, std::align_val_t{alignFor(alignment)});
    }
    static void operator delete(void* pointer, std::align_val_t alignment) noexcept
    {
        ::operator delete (pointer, std::align_val_t{alignFor(alignment)});
    }

private:
    static constexpr std::size_t alignFor(std::align_val_t alignment) noexcept
    {
        return static_cast<std::size_t>(alignment) > Alignment ? static_cast<std::size_t>(alignment)
                                                               : Alignment;
    }
};

/** 32-byte heap alignment, as 256-bit (and pairs of 128-bit) vector members need. */
struct HeapAlignedAVX : HeapAligned<32>
{
};

} // namespace Pyravin
