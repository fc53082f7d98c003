/*
 * Opens a path, examines what the descriptor really leads to, and only then reads it, up to a byte
 * cap. check and read share openChecked, which either hands over an open descriptor that its
 * caller must close, or returns -1 with the reason in outcome. readText builds on read and turns
 * the bytes into text.
 */
#include "pyravin_core/files/RegularFileReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pyravin
{

namespace
{
Result failure(const String& path, const String& reason)
{
    return Result(false, path + reason, 0);
}

Result failureForErrno(const String& path, int error)
{
    if (error == ENOENT)
        return failure(path, " does not exist");
    return failure(path, String(" cannot be read: ") + std::strerror(error));
}

/** Opens the path for reading without blocking and checks the descriptor; -1 and why on failure. */
int openChecked(const String& path, int64_t maximumBytes, int64_t& size, Result& outcome)
{
    if (path.isNullOrEmpty())
    {
        outcome = Result(false, "No file to read", 0);
        return -1;
    }
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting, and O_NOCTTY keeps a
    // terminal from becoming the controlling one; both are refused below by their type.
    const int fd = ::open(path.getCharPointer(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        outcome = failureForErrno(path, errno);
        return -1;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0)
    {
        // The message is built before the close, which may overwrite errno.
        outcome = failureForErrno(path, errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode))
    {
        outcome = failure(path, " is not a regular file");
        ::close(fd);
        return -1;
    }
    if (static_cast<int64_t>(info.st_size) > maximumBytes)
    {
        outcome = failure(path, String(" is larger than ") + std::to_string(maximumBytes) + " bytes");
        ::close(fd);
        return -1;
    }
    size = static_cast<int64_t>(info.st_size);
    outcome = Result(true, "OK", 0);
    return fd;
}
} // namespace

Result RegularFileReader::check(const String& path, int64_t maximumBytes)
{
    int64_t size = 0;
    Result outcome(true, "OK", 0);
    const int fd = openChecked(path, maximumBytes, size, outcome);
    if (fd >= 0)
        ::close(fd);
    return outcome;
}

Result RegularFileReader::read(const String& path, int64_t maximumBytes, std::string& bytes)
{
    bytes.clear();
    int64_t size = 0;
    Result outcome(true, "OK", 0);
    const int fd = openChecked(path, maximumBytes, size, outcome);
    if (fd < 0)
        return outcome;

    // One byte beyond the cap tells a file that grew past it since it was examined.
    const std::size_t limit = static_cast<std::size_t>(maximumBytes) + 1;
    // The spare byte lets an unchanged file finish without a resize: for 100 bytes the buffer has
    // 101, the first read can fill 100, and the next has room to return 0 for the end.
    std::string content(static_cast<std::size_t>(size) + 1, '\0');
    std::size_t got = 0;
    for (;;)
    {
        if (got == content.size())
        {
            if (got >= limit)
            {
                ::close(fd);
                return failure(path, String(" is larger than ") + std::to_string(maximumBytes) + " bytes");
            }
            // Doubles up to the limit: with a size of 100 and a cap of 1000 the buffer goes 101,
            // 202, 404, 808, 1001. Filling all 1001 bytes proves that the file is over the cap.
            content.resize(std::min(content.size() * 2, limit));
        }
        const ssize_t n = ::read(fd, content.data() + got, content.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            const int error = errno;
            ::close(fd);
            return failureForErrno(path, error);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    content.resize(got);
    // Handed over only after the end was reached, so a failure midway leaves bytes as cleared at
    // the start.
    bytes = std::move(content);
    return outcome;
}

Result RegularFileReader::readText(const File& file, int64_t maximumBytes, String& text)
{
    std::string bytes;
    const Result outcome = read(file.getFullPath(), maximumBytes, bytes);
    if (outcome.success)
        text = String(bytes.c_str());
    return outcome;
}

} // namespace Pyravin
