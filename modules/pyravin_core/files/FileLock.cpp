#include "pyravin_core/files/FileLock.h"

#include "pyravin_core/files/File.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Pyravin
{

FileLock::FileLock(Kind kindToUse, const std::string& pathToLock, int waitMs, int retryMs)
    : kind(kindToUse), path(pathToLock)
{
    if (path.empty())
    {
        refusal = Refusal::noPath;
        return;
    }
    if (kind == Kind::folder)
        File(String(path.c_str())).createDirectory();
    else if (kind == Kind::userFile)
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
        // refused for another cause than a holder is final too; a record lock is tried again whatever the
        // cause.
        const int error = errno;
        const bool final = refusal == Refusal::cannotOpen ||
                           (kind != Kind::recordFile && error != EWOULDBLOCK && error != EINTR);
        if (final || std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(retryMs));
    }
}

FileLock::~FileLock()
{
    if (handle == -1)
        return;
    if (kind == Kind::recordFile)
    {
        struct flock unlock = {};
        unlock.l_type = F_UNLCK;
        unlock.l_whence = SEEK_SET;
        ::fcntl(handle, F_SETLK, &unlock);
        ::close(handle);
        ::unlink(path.c_str());
    }
    else
        ::close(handle);
}

void FileLock::refuse(Refusal why, int error)
{
    refusal = why;
    reason = std::strerror(error);
    errno = error;
}

bool FileLock::tryOnce()
{
    const int fd = kind == Kind::folder
                       ? ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                       : ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd == -1)
    {
        const int error = errno;
        if (kind == Kind::recordFile && error == EINTR)
            refuse(Refusal::cannotLock, error);
        else
            refuse(kind == Kind::folder && error == ENOTDIR ? Refusal::notAFolder : Refusal::cannotOpen,
                   error);
        return false;
    }

    if (kind != Kind::recordFile)
    {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        {
            handle = fd;
            refusal = Refusal::none;
            reason.clear();
            return true;
        }
        const int error = errno;
        ::close(fd);
        refuse(error == EWOULDBLOCK ? Refusal::heldElsewhere : Refusal::cannotLock, error);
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
            handle = fd;
            refusal = Refusal::none;
            reason.clear();
            return true;
        }
    }
    ::close(fd);
    refuse(Refusal::heldElsewhere, EWOULDBLOCK);
    return false;
}

} // namespace Pyravin
