// Interposed allocation and mutex entry points: each forwards to the C library's own and counts the call for
// the calling thread, in a fixed table (the counting itself never allocates or locks).

#include "ThreadCallProbe.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <ctime>
#include <pthread.h>

extern "C"
{
    int threadProbeRealMutexLock(pthread_mutex_t*);
    int threadProbeRealMutexTryLock(pthread_mutex_t*);
}
// Ties both names to the C library's own versioned symbols; calling pthread_mutex_lock by name
// would come back to the replacement below and recurse.
__asm__(".symver threadProbeRealMutexLock,__pthread_mutex_lock@GLIBC_2.2.5");
__asm__(".symver threadProbeRealMutexTryLock,__pthread_mutex_trylock@GLIBC_2.2.5");

namespace
{
struct ThreadSlot
{
    std::atomic<int64_t> allocations{0};
    std::atomic<int64_t> frees{0};
    std::atomic<int64_t> longestWaitNanoseconds{0};
};

constexpr int maxThreads = 1024;
// Constant-initialized static storage, so calls made before any constructor has run can already be
// counted.
ThreadSlot slots[maxThreads];
std::atomic<int> usedSlots{0};
thread_local ThreadSlot* ownSlot = nullptr;

// Hands a thread its slot at its first counted call. Slots are not returned when a thread ends, so
// maxThreads limits the threads counted over the whole process; later ones get null and go
// uncounted.
ThreadSlot* slot() noexcept
{
    if (ownSlot == nullptr)
    {
        const int index = usedSlots.fetch_add(1);
        if (index >= maxThreads)
            return nullptr;
        ownSlot = &slots[index];
    }
    return ownSlot;
}

inline void countAllocation() noexcept
{
    if (ThreadSlot* own = slot())
        own->allocations.fetch_add(1, std::memory_order_relaxed);
}

inline void countFree() noexcept
{
    if (ThreadSlot* own = slot())
        own->frees.fetch_add(1, std::memory_order_relaxed);
}

int64_t nanoseconds() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
} // namespace

namespace PyravinTest
{
bool ThreadCallProbe::isActive() noexcept
{
    return true;
}

int ThreadCallProbe::callingThread() noexcept
{
    ThreadSlot* own = slot();
    return own != nullptr ? static_cast<int>(own - slots) : -1;
}

ThreadCallProbe::Counts ThreadCallProbe::of(int thread) noexcept
{
    // A thread without a slot takes a new number at each call, so usedSlots can pass the table's
    // end: at 1030, the cap still admits only 0 to 1023.
    if (thread < 0 || thread >= std::min(usedSlots.load(), maxThreads))
        return {};
    const ThreadSlot& entry = slots[thread];
    // The division drops fractions, so a wait of 1999 ns reads as 1 microsecond. The three loads
    // are separate and may straddle a call of a running thread.
    return {entry.allocations.load(), entry.frees.load(), entry.longestWaitNanoseconds.load() / 1000};
}
} // namespace PyravinTest

#include "render/AllocatorInterposition.inl"

extern "C"
{
    int pthread_mutex_lock(pthread_mutex_t* mutex)
    {
        // Only a mutex that another thread holds makes the caller wait: that wait is timed.
        if (threadProbeRealMutexTryLock(mutex) == 0)
            return 0;
        const int64_t start = nanoseconds();
        // The try can fail for reasons other than contention, so the caller gets the real lock's
        // result.
        const int result = threadProbeRealMutexLock(mutex);
        const int64_t waited = nanoseconds() - start;
        if (ThreadSlot* own = slot())
        {
            int64_t longest = own->longestWaitNanoseconds.load(std::memory_order_relaxed);
            // A failed exchange reloads longest, so the loop ends once the stored value is no
            // smaller: with 500 stored, a wait of 800 replaces it and one of 300 does not.
            while (waited > longest && !own->longestWaitNanoseconds.compare_exchange_weak(
                                           longest, waited, std::memory_order_relaxed))
            {
            }
        }
        return result;
    }
}
