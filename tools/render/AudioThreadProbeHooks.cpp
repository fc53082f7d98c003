// Interposed allocation and locking entry points of the render executable: each forwards to the C library's
// own and counts the call when the calling thread is marked as the audio thread. Linked into the executable
// only.

#include "render/AudioThreadProbe.h"

#include <atomic>
#include <cstddef>
#include <pthread.h>

// The C library's own lock functions under the versioned aliases it keeps for compatibility (no dlsym, which
// may itself lock or allocate).
extern "C"
{
    int probeRealMutexLock(pthread_mutex_t*);
    int probeRealMutexTryLock(pthread_mutex_t*);
    int probeRealReadLock(pthread_rwlock_t*);
    int probeRealWriteLock(pthread_rwlock_t*);
}
__asm__(".symver probeRealMutexLock,__pthread_mutex_lock@GLIBC_2.2.5");
__asm__(".symver probeRealMutexTryLock,__pthread_mutex_trylock@GLIBC_2.2.5");
__asm__(".symver probeRealReadLock,__pthread_rwlock_rdlock@GLIBC_2.2.5");
__asm__(".symver probeRealWriteLock,__pthread_rwlock_wrlock@GLIBC_2.2.5");

namespace
{
thread_local bool audioThread = false;
std::atomic<int64_t> allocations{0};
std::atomic<int64_t> locks{0};

inline void countAllocation() noexcept
{
    if (audioThread)
        allocations.fetch_add(1, std::memory_order_relaxed);
}

inline void countFree() noexcept {}

inline void countLock() noexcept
{
    if (audioThread)
        locks.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

#include "render/AllocatorInterposition.inl"

namespace Pyravin::Render
{
void AudioThreadProbe::setAudioThread(bool isAudioThread) noexcept
{
    audioThread = isAudioThread;
}
int64_t AudioThreadProbe::getAllocations() noexcept
{
    return allocations.load();
}
int64_t AudioThreadProbe::getLockAcquisitions() noexcept
{
    return locks.load();
}
void AudioThreadProbe::reset() noexcept
{
    allocations.store(0);
    locks.store(0);
}
bool AudioThreadProbe::isActive() noexcept
{
    return true;
}
} // namespace Pyravin::Render

extern "C"
{
    int pthread_mutex_lock(pthread_mutex_t* mutex)
    {
        countLock();
        return probeRealMutexLock(mutex);
    }

    int pthread_mutex_trylock(pthread_mutex_t* mutex)
    {
        countLock();
        return probeRealMutexTryLock(mutex);
    }

    int pthread_rwlock_rdlock(pthread_rwlock_t* lock)
    {
        countLock();
        return probeRealReadLock(lock);
    }

    int pthread_rwlock_wrlock(pthread_rwlock_t* lock)
    {
        countLock();
        return probeRealWriteLock(lock);
    }
}
