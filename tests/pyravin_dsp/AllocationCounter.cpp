#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

// The replaceable global operators new and new[] count the allocations of threads that have a counter
// running. GCC takes the malloc/free pair inside the replacement for a mismatch with the built-in new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace
{
thread_local int runningCounters = 0;
thread_local int allocationCount = 0;
} // namespace

void* operator new(std::size_t size)
{
    if (runningCounters > 0)
        ++allocationCount;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace PyravinTest
{

AllocationCounter::AllocationCounter() : start(allocationCount)
{
    ++runningCounters;
}

AllocationCounter::~AllocationCounter()
{
    --runningCounters;
}

int AllocationCounter::count() const noexcept
{
    return allocationCount - start;
}

} // namespace PyravinTest
