/*
 * Takes an exclusive lock on a banks folder for as long as one object lives. The constructor opens
 * the folder and polls flock without blocking until it gets the lock or the wait runs out, then
 * leaves either an open handle or a refusal text; the destructor closes the handle, which ends the
 * lock.
 */
#include "pyravin_components/banks/BankFolderLock.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace Pyravin
{

BankFolderLock::BankFolderLock(const File& banksFolder)
{
    if (banksFolder.getFullPath().isNullOrEmpty())
    {
        refusal = "No banks folder";
        return;
    }
    banksFolder.createDirectory();
    const int handle = ::open(banksFolder.getFullPath().getCharPointer(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle == -1)
    {
        const int error = errno;
        refusal = error == ENOTDIR
                      ? String("The banks folder ") + banksFolder.getFullPath() + " is not a folder"
                      : String("The banks folder ") + banksFolder.getFullPath() +
                            " cannot be opened: " + std::strerror(error);
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maximumWaitMs);
    for (;;)
    {
        if (::flock(handle, LOCK_EX | LOCK_NB) == 0)
        {
            folderHandle = handle;
            return;
        }
        // Only a lock held elsewhere or an interrupted call is tried again; other errors end the
        // wait at once.
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    refusal = String("The banks folder cannot be locked: ") + banksFolder.getFullPath();
    ::close(handle);
}

BankFolderLock::~BankFolderLock()
{
    if (folderHandle != -1)
        ::close(folderHandle);
}

} // namespace Pyravin
