#include "UserInstanceLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

UserInstanceLock::UserInstanceLock(const std::string& folder, const std::string& fileName)
{
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    mPath = folder + "/" + fileName;
    const int fd = ::open(mPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd == -1)
    {
        mRefusal = "The lock file " + mPath + " cannot be opened: " + std::strerror(errno);
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    {
        const int error = errno;
        ::close(fd);
        mHeldByAnother = error == EWOULDBLOCK;
        mRefusal = error == EWOULDBLOCK
                       ? "Another instance is already running for this user (lock file " + mPath + ")."
                       : "The lock file " + mPath + " cannot be locked: " + std::strerror(error);
        return;
    }
    mFd = fd;
}

UserInstanceLock::~UserInstanceLock()
{
    // The file stays: removing it would let a third instance lock a new file while a second still waits
    // on the old one.
    if (mFd != -1)
        ::close(mFd);
}
