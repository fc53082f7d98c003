#pragma once

#include <cstdint>

namespace PyravinTest
{

/** What each thread of a test executable that links ThreadCallProbe.cpp has asked of the allocator and the
    lock functions since its first such call: allocations, frees, and the longest time it waited for a mutex
    that another thread held. The probe interposes the C library's entry points; builds with sanitizers
    bring their own allocator and do not link it (isActive() is then false in ThreadCallProbeStub.cpp). */
class ThreadCallProbe
{
public:
    struct Counts
    {
        int64_t allocations = 0;
        int64_t frees = 0;
        int64_t longestLockWaitMicroseconds = 0;
    };

    static bool isActive() noexcept;
    /** The calling thread's entry, made now if it has none (-1 once the table is full). A thread is named by
        its entry, not by its pthread_t: a new thread often gets the pthread_t of one that ended (glibc reuses
        its stack), and that one's counts are not the new thread's. */
    static int callingThread() noexcept;
    /** The counts of the thread of an entry callingThread gave; zero for -1. */
    static Counts of(int thread) noexcept;
};

} // namespace PyravinTest
