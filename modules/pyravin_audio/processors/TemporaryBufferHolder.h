#pragma once

#include "pyravin_core/containers/StandardAllocator.h"
#include "pyravin_core/containers/Uncopyable.h"

#include <new>

namespace Pyravin
{

/** N work buffers of T for a processor's intermediate signals: 512 zeroed samples each at first, grown to
    exactly the block size when a larger one is set (configuration only), never shrunk. */
template <typename T, int N, typename Allocator = StandardAllocator>
class TemporaryBufferHolder : private Uncopyable
{
    static_assert(N > 0, "at least one buffer");

public:
    TemporaryBufferHolder()
    {
        for (int i = 0; i < N; ++i)
        {
            buffers[i] = Allocator::template allocateZeroed<T>(capacity);
            if (buffers[i] == nullptr)
            {
                release();
                throw std::bad_alloc();
            }
        }
    }

    virtual ~TemporaryBufferHolder() { release(); }

    /** Grows every buffer to exactly n samples when n exceeds the capacity, keeping what it held. */
    void setBlockSize(int n)
    {
        if (n > capacity)
        {
            for (int i = 0; i < N; ++i)
            {
                T* grown = Allocator::reallocate(buffers[i], n);
                if (grown == nullptr)
                    throw std::bad_alloc();
                buffers[i] = grown;
            }
            capacity = n;
        }
        blockSize = n;
    }

    T* getBuffer(int index) noexcept { return buffers[index]; }
    int getBlockSize() const noexcept { return blockSize; }
    int getCapacity() const noexcept { return capacity; }

private:
    void release() noexcept
    {
        for (T*& buffer : buffers)
        {
            Allocator::release(buffer);
            buffer = nullptr;
        }
    }

    int blockSize = 512;
    int capacity = 512;
    T* buffers[N] = {};
};

} // namespace Pyravin
