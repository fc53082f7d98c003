#pragma once

namespace PyravinTest
{

/** Counts the heap allocations that the calling thread makes through the global operator new while
    counting is on (the replacement lives in AllocationCounter.cpp of this test executable). */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    /** Allocations of this thread since construction. */
    int count() const noexcept;

private:
    int start;
};

} // namespace PyravinTest
