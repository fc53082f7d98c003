// A probe preloaded into the program as built (LD_PRELOAD): it wraps the process callback the program gives
// JACK and counts, for the calls of that callback, how many ran, in how many the thread blocked (was switched
// out of its own accord: it waited for a lock, a page, the memory map or I/O), the longest one, and what the
// thread asked of the allocator meanwhile; beside that, how often the program called fork(). The counts lie
// in the file named by JACK_CALLBACK_PROBE_FILE, as JackCallbackProbeCounts, for the test to read at any
// time. Only the program named by JACK_CALLBACK_PROBE_PROGRAM (its full path) counts: the other programs the
// test starts with the same environment (xdotool and the like) leave the file alone.
//
// JUCE finds the JACK functions with dlsym in the library it opened, so the probe wraps dlsym to hand it its
// own jack_set_process_callback. The counting itself never allocates or locks.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
/** The file's layout; the test reads it as eight little-endian 64-bit integers. */
struct JackCallbackProbeCounts
{
    std::atomic<int64_t> callbacks;
    std::atomic<int64_t> blockedCallbacks;
    std::atomic<int64_t> longestCallbackMicroseconds;
    std::atomic<int64_t> allocations;
    std::atomic<int64_t> frees;
    std::atomic<int64_t> forks;
    std::atomic<int64_t> callbacksSet;
    std::atomic<int64_t> reserved;
};

JackCallbackProbeCounts unmapped;
JackCallbackProbeCounts* counts = &unmapped;

__attribute__((tls_model("initial-exec"))) thread_local bool inCallback = false;

using ProcessCallback = int (*)(uint32_t frames, void* argument);
using SetProcessCallback = int (*)(void* client, ProcessCallback callback, void* argument);
using Dlsym = void* (*)(void*, const char*);

SetProcessCallback realSetProcessCallback = nullptr;

/** The program's callbacks and their arguments, one per client it set one for. */
struct Wrapped
{
    ProcessCallback callback;
    void* argument;
};
constexpr int maxWrapped = 64;
Wrapped wrapped[maxWrapped];
std::atomic<int> usedWrapped{0};

Dlsym realDlsym()
{
    static Dlsym real = []
    {
        void* found = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34");
        if (found == nullptr)
            found = dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5");
        return reinterpret_cast<Dlsym>(found);
    }();
    return real;
}

int64_t microseconds() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

long voluntarySwitches() noexcept
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

int probedProcess(uint32_t frames, void* slot)
{
    const Wrapped& own = *static_cast<const Wrapped*>(slot);
    const long switchesBefore = voluntarySwitches();
    const int64_t start = microseconds();
    inCallback = true;
    const int result = own.callback(frames, own.argument);
    inCallback = false;
    const int64_t took = microseconds() - start;
    if (voluntarySwitches() != switchesBefore)
        counts->blockedCallbacks.fetch_add(1);
    int64_t longest = counts->longestCallbackMicroseconds.load();
    while (took > longest && !counts->longestCallbackMicroseconds.compare_exchange_weak(longest, took))
    {
    }
    counts->callbacks.fetch_add(1);
    return result;
}

int probedSetProcessCallback(void* client, ProcessCallback callback, void* argument)
{
    const int index = usedWrapped.fetch_add(1);
    if (callback == nullptr || index >= maxWrapped)
        return realSetProcessCallback(client, callback, argument);
    wrapped[index] = {callback, argument};
    counts->callbacksSet.fetch_add(1);
    return realSetProcessCallback(client, probedProcess, &wrapped[index]);
}

inline void countAllocation() noexcept
{
    if (inCallback)
        counts->allocations.fetch_add(1, std::memory_order_relaxed);
}

inline void countFree() noexcept
{
    if (inCallback)
        counts->frees.fetch_add(1, std::memory_order_relaxed);
}

__attribute__((constructor)) void mapCounts()
{
    const char* path = std::getenv("JACK_CALLBACK_PROBE_FILE");
    const char* program = std::getenv("JACK_CALLBACK_PROBE_PROGRAM");
    if (path == nullptr || *path == '\0' || program == nullptr)
        return;
    char executable[4096] = {};
    if (::readlink("/proc/self/exe", executable, sizeof executable - 1) <= 0 ||
        std::strcmp(executable, program) != 0)
        return;
    const int file = ::open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0)
        return;
    if (::ftruncate(file, sizeof(JackCallbackProbeCounts)) == 0)
    {
        void* shared =
            ::mmap(nullptr, sizeof(JackCallbackProbeCounts), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
        if (shared != MAP_FAILED)
            counts = static_cast<JackCallbackProbeCounts*>(shared);
    }
    ::close(file);
    // The program's children (the helpers it starts) run without the probe.
    ::unsetenv("LD_PRELOAD");
    ::unsetenv("JACK_CALLBACK_PROBE_FILE");
    ::unsetenv("JACK_CALLBACK_PROBE_PROGRAM");
}
} // namespace

extern "C"
{
    void* dlsym(void* handle, const char* name)
    {
        void* found = realDlsym()(handle, name);
        if (found != nullptr && std::strcmp(name, "jack_set_process_callback") == 0)
        {
            realSetProcessCallback = reinterpret_cast<SetProcessCallback>(found);
            return reinterpret_cast<void*>(&probedSetProcessCallback);
        }
        return found;
    }

    pid_t fork()
    {
        using Fork = pid_t (*)();
        static const Fork real = reinterpret_cast<Fork>(realDlsym()(RTLD_NEXT, "fork"));
        counts->forks.fetch_add(1);
        return real();
    }
}

#include "render/AllocatorInterposition.inl"
