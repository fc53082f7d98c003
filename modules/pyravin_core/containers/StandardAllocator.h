#pragma once

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <type_traits>

namespace Pyravin
{

/** Allocator policy for blocks of elements on the C heap (calloc, realloc, free). Stateless. */
struct StandardAllocator
{
    /** Storage for n elements with every byte zero, or null when the heap is exhausted. */
    template <typename T>
    static T* allocateZeroed(int64_t n) noexcept
    {
        return static_cast<T*>(std::calloc(static_cast<size_t>(n), sizeof(T)));
    }

    /** The block resized to n elements, its first bytes kept; null (block untouched) on failure, also when n
        elements do not fit the address space. */
    template <typename T>
    static T* reallocate(T* block, int64_t n) noexcept
    {
        if (static_cast<uint64_t>(n) > std::numeric_limits<size_t>::max() / sizeof(T))
            return nullptr;
        return static_cast<T*>(std::realloc(static_cast<void*>(block), static_cast<size_t>(n) * sizeof(T)));
    }

    /** Returns the storage; a null pointer is ignored. */
    template <typename T>
    static void release(T* block) noexcept
    {
        std::free(static_cast<void*>(const_cast<std::remove_cv_t<T>*>(block)));
    }
};

} // namespace Pyravin
