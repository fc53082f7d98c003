#pragma once

#include "pyravin_core/containers/StandardAllocator.h"
#include "pyravin_core/containers/Uncopyable.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace Pyravin
{

/** Typed raw storage for a number of elements, zero-filled when obtained or grown. The block never
   constructs, assigns or destroys elements: which slots hold live elements is its owner's business. */
template <typename T, typename A = StandardAllocator>
class HeapBlock : private Uncopyable
{
public:
    HeapBlock() noexcept = default;

    /** n zero-filled elements, or no storage when n is 0. Throws std::bad_alloc when the heap is exhausted.
     */
    explicit HeapBlock(int64_t n)
    {
        if (n > 0)
        {
            data = A::template allocateZeroed<T>(n);
            if (data == nullptr)
                throw std::bad_alloc();
            size = n;
        }
    }

    virtual ~HeapBlock()
    {
        A::release(data);
        data = nullptr;
        size = 0;
    }

    /** Resizes the storage to n elements, keeping the first min(size, n); added elements are zero. The
       storage may move. On an exhausted heap std::bad_alloc is thrown and the block is left as it was. */
    void reallocate(int64_t n)
    {
        if (n == size)
            return;
        if (n <= 0)
        {
            A::release(data);
            data = nullptr;
            size = 0;
            return;
        }
        T* const resized = A::reallocate(data, n);
        if (resized == nullptr)
            throw std::bad_alloc();
        const int64_t oldSize = size;
        data = resized;
        size = n;
        if (oldSize < n)
            std::memset(static_cast<void*>(data + oldSize), 0, static_cast<size_t>(n - oldSize) * sizeof(T));
    }

    T* data = nullptr;
    int64_t size = 0;
};

} // namespace Pyravin
