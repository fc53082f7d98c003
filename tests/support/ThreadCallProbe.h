#pragma once

#include <cstdint>
#include <pthread.h>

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
    /** The counts of the thread, zero for a thread that made no such call. */
    static Counts of(pthread_t thread) noexcept;
};

} // namespace PyravinTest
