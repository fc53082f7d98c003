#pragma once

#include <cstring>
#include <new>
#include <type_traits>

namespace Pyravin::Memory::Heap
{

/** Copy-constructs count elements into raw destination slots, lowest index first. The slots hold no live
   element and their bytes are overwritten without destruction; the ranges must not overlap. */
template <typename T, typename I>
void copyByPlacementNew(T* destination, const T* source, I count)
{
    if (count <= 0)
        return;
    if constexpr (std::is_trivially_copy_constructible_v<T>)
    {
        std::memcpy(static_cast<void*>(destination), static_cast<const void*>(source),
                    static_cast<size_t>(count) * sizeof(T));
    }
    else
    {
        for (I i = 0; i < count; ++i)
            new (static_cast<void*>(destination + i)) T(source[i]);
    }
}

/** Assigns count elements, lowest index first: safe for overlapping ranges when the destination lies before
   the source. */
template <typename T, typename I>
void moveForwardByAssignment(T* destination, const T* source, I count)
{
    if (count <= 0 || destination == source)
        return;
    for (I i = 0; i < count; ++i)
        destination[i] = source[i];
}

/** Assigns count elements, highest index first: safe for overlapping ranges when the destination lies after
   the source. */
template <typename T, typename I>
void moveBackwardByAssignment(T* destination, const T* source, I count)
{
    if (count <= 0 || destination == source)
        return;
    for (I i = count - 1; i >= 0; --i)
        destination[i] = source[i];
}

} // namespace Pyravin::Memory::Heap
