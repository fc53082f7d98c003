#include "pyravin_core/files/RecordFileLock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Pyravin
{

RecordFileLock::RecordFileLock(const std::string& pathToLock, int waitMs, int retryMs)
    : LockOutcome(pathToLock)
{
    if (path.empty())
    {
        refusal = Refusal::noPath;
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;)
    {
        if (tryOnce())
            return;
        // A path that cannot be opened refuses every time: waiting would only delay the answer. Any other
        // refusal is tried again.
        if (refusal == Refusal::cannotOpen || std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(retryMs));
    }
}

RecordFileLock::~RecordFileLock()
{
    if (handle == -1)
        return;
    struct flock unlock = {};
    unlock.l_type = F_UNLCK;
    unlock.l_whence = SEEK_SET;
    ::fcntl(handle, F_SETLK, &unlock);
    ::close(handle);
    ::unlink(path.c_str());
}

bool RecordFileLock::tryOnce()
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd == -1)
    {
        const int error = errno;
        refuse(error == EINTR ? Refusal::cannotLock : Refusal::cannotOpen, error);
        return false;
    }
    struct flock request = {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    request.l_start = 0;
    request.l_len = 0;
    if (::fcntl(fd, F_SETLK, &request) == 0)
    {
        // A holder that releases removes the file; a lock taken on a removed file excludes nobody, so the
        // descriptor must still name the file that now lies at the path.
        struct stat held = {};
        struct stat current = {};
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &current) == 0 && held.st_dev == current.st_dev &&
            held.st_ino == current.st_ino)
        {
            hold(fd);
            return true;
        }
    }
    ::close(fd);
    refuse(Refusal::heldElsewhere, EWOULDBLOCK);
    return false;
}

} // namespace Pyravin
