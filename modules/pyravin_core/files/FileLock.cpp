/*
 * Takes an flock on a folder or a file while the object is built and keeps it until destruction.
 * The constructor first makes the folder ready, then repeats a non-blocking try until it holds the
 * lock, meets a final refusal or runs out of time. A try ends in hold or refuse, and the errno
 * that refuse leaves tells the constructor whether another try can help.
 */
#include "pyravin_core/files/FileLock.h"

#include "pyravin_core/files/File.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace Pyravin
{

void LockOutcome::hold(int fd)
{
    handle = fd;
    refusal = LockRefusal::none;
    reason.clear();
}

void LockOutcome::refuse(LockRefusal why, int error)
{
    refusal = why;
    reason = std::strerror(error);
    // Set last, because strerror and the string assignment may change errno, which the constructor
    // reads after a failed try.
    errno = error;
}

FileLock::FileLock(Kind kindToUse, const std::string& pathToLock, int waitMs, int retryMs)
    : LockOutcome(pathToLock), kind(kindToUse)
{
    if (path.empty())
    {
        refusal = Refusal::noPath;
        return;
    }
    if (kind == Kind::folder)
        File(String(path.c_str())).createDirectory();
    else
    {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;)
    {
        if (tryOnce())
            return;
        // A path that cannot be opened refuses every time: waiting would only delay the answer. A flock
        // refused for another cause than a holder is final too.
        const int error = errno;
        const bool final = refusal == Refusal::cannotOpen || (error != EWOULDBLOCK && error != EINTR);
        // The clock is checked only after a try, so waitMs 0 still gets one. With waitMs 12 and
        // retryMs 5, tries come at about 0, 5, 10 and 15 ms, and a refusal at 15 ends the wait.
        if (final || std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(retryMs));
    }
}

FileLock::~FileLock()
{
    if (handle != -1)
        ::close(handle);
}

bool FileLock::tryOnce()
{
    const int fd = kind == Kind::folder
                       ? ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                       : ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd == -1)
    {
        const int error = errno;
        refuse(kind == Kind::folder && error == ENOTDIR ? Refusal::notAFolder : Refusal::cannotOpen, error);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
    {
        hold(fd);
        return true;
    }
    const int error = errno;
    ::close(fd);
    refuse(error == EWOULDBLOCK ? Refusal::heldElsewhere : Refusal::cannotLock, error);
    return false;
}

} // namespace Pyravin
