#pragma once

#include <mutex>

namespace Pyravin
{

/** A plain, non-recursive mutex: the same thread must not lock it twice. Usable with std::lock_guard. */
class CriticalSection
{
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void lock() { mutex.lock(); }
    bool tryLock() { return mutex.try_lock(); }
    bool try_lock() { return mutex.try_lock(); }
    void unlock() { mutex.unlock(); }

private:
    std::mutex mutex;
};

} // namespace Pyravin
