#pragma once

#include <memory>
#include <string>

/** Inter-process exclusion on a file: an advisory POSIX record lock (fcntl F_SETLK, F_WRLCK over the
    whole file) on a lock file next to the guarded file, named after it with the suffix ".qvnlock".
    The constructor retries every 100 ms until the time-out and throws std::runtime_error
    "Failed to acquire file lock" when it runs out, and at once with the reason when the lock file cannot be
    created (a read-only folder); the destructor unlocks, closes and removes the lock
    file. Record locks belong to the process, so the guard excludes other processes only. */
class FileLockGuard
{
public:
    class FileLock
    {
    public:
        explicit FileLock(std::string path);
        ~FileLock();

        /** Tries at once, then every 100 ms until timeoutMs has passed; true when the lock is held. */
        bool lock(int timeoutMs);

        int mFd = -1;
        std::string mPath;
        bool mLocked = false;

    private:
        bool tryOnce();
    };

    FileLockGuard(const std::string& guardedPath, int timeoutMs);
    ~FileLockGuard() = default;

    FileLockGuard(const FileLockGuard&) = delete;
    FileLockGuard& operator=(const FileLockGuard&) = delete;

    static constexpr const char* lockFileSuffix = ".qvnlock";

private:
    std::unique_ptr<FileLock> mLock;
};
