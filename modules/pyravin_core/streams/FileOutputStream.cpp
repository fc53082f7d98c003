#include "pyravin_core/streams/FileOutputStream.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pyravin
{

namespace
{
/** Writes all size bytes, resuming after interruptions and short writes; false with errno set on failure. */
bool writeAll(int destination, const char* data, int64_t size)
{
    int64_t done = 0;
    while (done < size)
    {
        const ssize_t n = ::write(destination, data + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += n;
    }
    return true;
}

/** Copies the whole content of source into destination; false with errno set on failure. */
bool copyContent(int source, int destination, int64_t& copied)
{
    char chunk[65536];
    copied = 0;
    for (;;)
    {
        const ssize_t n = ::read(source, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!writeAll(destination, chunk, n))
            return false;
        copied += n;
    }
}

/** The file a path finally names: symbolic links are followed (a relative link from the folder it lies in),
    so that a save replaces the file a link leads to and leaves the link in place. A dangling link leads to
    the path it names, which the save creates. */
std::string followLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::string target(4096, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
            return path;
        target.resize(static_cast<std::size_t>(n));
        if (target[0] != '/')
        {
            const std::size_t slash = path.rfind('/');
            target = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
        path = target;
    }
    return path;
}

void syncFolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync(fd);
        ::close(fd);
    }
}
} // namespace

FileOutputStream::FileOutputStream(const File& fileToWrite, int64_t bufferSizeToUse, bool userOnly)
    : file(fileToWrite), buffer(bufferSizeToUse > 0 ? bufferSizeToUse : 0), bufferSize(bufferSizeToUse)
{
    if (file.getFullPath().isNullOrEmpty())
    {
        status = Result(false, "No file to write", 0);
        return;
    }
    targetPath = userOnly ? std::string(file.getFullPath().getCharPointer())
                          : followLinks(file.getFullPath().getCharPointer());
    const std::string& target = targetPath;
    std::string pattern = target + temporarySuffix;
    fileHandle = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fileHandle < 0)
    {
        setErrorStatus();
        return;
    }
    temporaryPath = pattern;

    struct stat atTarget;
    const bool linkToReplace =
        userOnly && ::lstat(target.c_str(), &atTarget) == 0 && S_ISLNK(atTarget.st_mode);
    if (!linkToReplace && ::access(target.c_str(), F_OK) == 0)
    {
        // Without blocking: only a regular file's content is taken over (a FIFO would never end). The content
        // itself is copied at the first write, unless the whole of it is cut first: a save that replaces a
        // huge file never copies it.
        const int existing = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat info;
        const bool regular = existing >= 0 && ::fstat(existing, &info) == 0 && S_ISREG(info.st_mode);
        if (existing >= 0 && !regular)
            errno = EINVAL;
        // The rename needs only the folder's permission: a file the user may not write is refused here, as
        // writing into it directly would be.
        const bool writable = regular && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
        const bool usable = writable && ::fchmod(fileHandle, userOnly ? 0600 : info.st_mode & 07777) == 0;
        if (!usable)
            setErrorStatus();
        if (existing >= 0)
            ::close(existing);
        if (!usable)
        {
            discardTemporaryFile();
            return;
        }
        position = static_cast<int64_t>(info.st_size);
        oldContentBytes = position;
        oldContentPending = true;
    }
    else if (::fchmod(fileHandle, userOnly ? 0600 : 0644) != 0)
    {
        setErrorStatus();
        discardTemporaryFile();
    }
}

bool FileOutputStream::takeOverOldContent()
{
    if (!oldContentPending)
        return true;
    oldContentPending = false;
    const int existing = ::open(targetPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    int64_t copied = 0;
    bool copiedAll = existing >= 0 && ::fstat(existing, &info) == 0 && S_ISREG(info.st_mode) &&
                     copyContent(existing, fileHandle, copied);
    if (copiedAll && copied != oldContentBytes)
    {
        copiedAll = false; // the file changed under the save
        errno = EIO;
    }
    if (!copiedAll)
        setErrorStatus();
    if (existing >= 0)
        ::close(existing);
    return copiedAll;
}

FileOutputStream::~FileOutputStream()
{
    close();
}

void FileOutputStream::discardTemporaryFile()
{
    if (fileHandle >= 0)
        ::close(fileHandle);
    fileHandle = -1;
    if (!temporaryPath.empty())
        ::unlink(temporaryPath.c_str());
    temporaryPath.clear();
}

bool FileOutputStream::writeFully(const char* data, int64_t size)
{
    if (fileHandle >= 0 && !takeOverOldContent())
        return false;
    if (fileHandle < 0)
    {
        if (status.success)
            status = Result(false, "The file is not open", 0);
        return false;
    }
    if (writeAll(fileHandle, data, size))
        return true;
    setErrorStatus();
    return false;
}

bool FileOutputStream::writeOutBuffer()
{
    if (bytesInBuffer == 0)
        return true;
    const int64_t pending = bytesInBuffer;
    bytesInBuffer = 0;
    return writeFully(buffer.data, pending);
}

bool FileOutputStream::write(const void* data, int64_t size)
{
    if (size <= 0)
        return true;
    if (size + bytesInBuffer >= bufferSize)
    {
        if (!writeOutBuffer())
            return false;
        if (size >= bufferSize)
        {
            if (!writeFully(static_cast<const char*>(data), size))
                return false;
            position += size;
            return true;
        }
    }
    std::memcpy(buffer.data + bytesInBuffer, data, static_cast<size_t>(size));
    bytesInBuffer += size;
    position += size;
    return true;
}

bool FileOutputStream::write(const char* text)
{
    return text == nullptr || OutputStream::write(String(text));
}

void FileOutputStream::flush()
{
    if (!writeOutBuffer() || fileHandle < 0 || !takeOverOldContent())
        return;
    if (::fsync(fileHandle) != 0)
        setErrorStatus();
}

bool FileOutputStream::setPosition(int64_t newPosition)
{
    if (newPosition == position)
        return true;
    writeOutBuffer();
    if (fileHandle >= 0)
        takeOverOldContent();
    if (fileHandle >= 0 && ::lseek(fileHandle, newPosition, SEEK_SET) == newPosition)
    {
        position = newPosition;
        return true;
    }
    if (fileHandle >= 0)
        setErrorStatus();
    position = -1;
    return false;
}

Result FileOutputStream::truncate()
{
    if (fileHandle < 0)
        return status;
    flush();
    if (::ftruncate(fileHandle, position) != 0)
    {
        setErrorStatus();
        return Result::getResultForErrno();
    }
    return Result(true, "OK", 0);
}

Result FileOutputStream::truncateEntireFileContent()
{
    // The old content is cut whole before any of it was needed: it is never copied.
    if (oldContentPending && bytesInBuffer == 0)
    {
        oldContentPending = false;
        position = 0;
    }
    setPosition(0);
    return truncate();
}

void FileOutputStream::close()
{
    if (fileHandle < 0)
        return;
    flush();
    const int handle = fileHandle;
    fileHandle = -1;
    if (::close(handle) != 0 && status.success)
        setErrorStatus();
    if (!status.success)
    {
        discardTemporaryFile();
        return;
    }
    const std::string& target = targetPath;
    if (std::rename(temporaryPath.c_str(), target.c_str()) != 0)
    {
        setErrorStatus();
        discardTemporaryFile();
        return;
    }
    temporaryPath.clear();
    syncFolderOf(target);
}

} // namespace Pyravin
