/*
 * Reads a file's bytes through a descriptor opened in the constructor and released by close, which
 * the destructor also runs. Setting the position only records the target and marks a seek; the
 * next read performs it, then loops until the request is filled, the file ends or an error occurs.
 * The length is asked of the path each time, not of the descriptor.
 */
#include "pyravin_core/streams/FileInputStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pyravin
{

FileInputStream::FileInputStream(const File& fileToRead) : file(fileToRead), status(true, "OK", 0)
{
    if (file.getFullPath().isNullOrEmpty())
    {
        status = Result(false, "No file to read", 0);
        return;
    }
    // Without blocking: a FIFO reads as empty instead of waiting for a writer.
    fileHandle = ::open(file.getFullPath().getCharPointer(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fileHandle < 0)
        status = Result::getResultForErrno();
}

FileInputStream::~FileInputStream()
{
    close();
}

int64_t FileInputStream::read(void* buffer, int64_t size)
{
    if (size <= 0)
        return 0;
    if (needToSeek)
    {
        // The mark stays set when the seek fails, so the next read tries it again.
        if (fileHandle < 0 || ::lseek(fileHandle, position, SEEK_SET) != position)
            return 0;
        needToSeek = false;
    }
    if (fileHandle < 0)
        return 0;
    int64_t got = 0;
    while (got < size)
    {
        const ssize_t n =
            ::read(fileHandle, static_cast<char*>(buffer) + got, static_cast<size_t>(size - got));
        if (n < 0 && errno == EINTR)
            continue;
        // Bytes gathered before the failure still count: they are returned and move the position.
        if (n < 0)
        {
            if (status.success)
                status = Result::getResultForErrno();
            break;
        }
        if (n == 0)
            break;
        got += n;
    }
    position += got;
    return got;
}

bool FileInputStream::setPosition(int64_t newPosition)
{
    if (newPosition == position)
        return true;
    const int64_t length = getTotalLength();
    // With a length of 100, 150 becomes 100 and -5 becomes 0.
    const int64_t clamped = newPosition < 0 ? 0 : (newPosition > length ? length : newPosition);
    if (clamped != position)
        needToSeek = true;
    position = clamped;
    return true;
}

int64_t FileInputStream::getTotalLength()
{
    struct stat info;
    if (file.getFullPath().isNullOrEmpty() || ::stat(file.getFullPath().getCharPointer(), &info) != 0)
        return 0;
    return static_cast<int64_t>(info.st_size);
}

void FileInputStream::close()
{
    if (fileHandle >= 0)
        ::close(fileHandle);
    // A second close then does nothing, and later reads return 0.
    fileHandle = -1;
}

} // namespace Pyravin
