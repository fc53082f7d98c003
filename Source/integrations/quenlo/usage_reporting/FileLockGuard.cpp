#include "FileLockGuard.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

FileLockGuard::FileLock::FileLock(std::string path) : mPath(std::move(path)) {}

FileLockGuard::FileLock::~FileLock()
{
    if (mLocked && mFd != -1)
    {
        struct flock unlock = {};
        unlock.l_type = F_UNLCK;
        unlock.l_whence = SEEK_SET;
        ::fcntl(mFd, F_SETLK, &unlock);
        ::close(mFd);
        ::unlink(mPath.c_str());
        mFd = -1;
    }
    mLocked = false;
}

bool FileLockGuard::FileLock::tryOnce()
{
    // Readable and writable by the user only: the lock file lies next to the encrypted database.
    mFd = ::open(mPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (mFd == -1)
    {
        // A folder that refuses the file refuses it every time: waiting for it would only delay the answer.
        if (errno != EINTR)
            throw std::runtime_error("Cannot create the lock file " + mPath + ": " + std::strerror(errno));
        return false;
    }

    struct flock request = {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    request.l_start = 0;
    request.l_len = 0;
    if (::fcntl(mFd, F_SETLK, &request) == 0)
    {
        // A holder that releases unlinks the file; a lock taken on an unlinked file excludes nobody, so
        // the descriptor must still name the file that now lies at the path.
        struct stat held = {};
        struct stat current = {};
        if (::fstat(mFd, &held) == 0 && ::stat(mPath.c_str(), &current) == 0 &&
            held.st_dev == current.st_dev && held.st_ino == current.st_ino)
        {
            mLocked = true;
            return true;
        }
    }
    ::close(mFd);
    mFd = -1;
    return false;
}

bool FileLockGuard::FileLock::lock(int timeoutMs)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        if (tryOnce())
            return true;
        const auto elapsedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        if (elapsedMs >= timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

FileLockGuard::FileLockGuard(const std::string& guardedPath, int timeoutMs)
    : mLock(std::make_unique<FileLock>(guardedPath + lockFileSuffix))
{
    if (!mLock->lock(timeoutMs))
        throw std::runtime_error("Failed to acquire file lock");
}
