#include "pyravin_components/banks/BankFolderLock.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace Pyravin
{

BankFolderLock::BankFolderLock(const File& banksFolder)
{
    if (banksFolder.getFullPath().isNullOrEmpty())
        return;
    banksFolder.createDirectory();
    const int handle = ::open(banksFolder.getFullPath().getCharPointer(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle == -1)
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maximumWaitMs);
    for (;;)
    {
        if (::flock(handle, LOCK_EX | LOCK_NB) == 0)
        {
            folderHandle = handle;
            return;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(handle);
}

BankFolderLock::~BankFolderLock()
{
    if (folderHandle != -1)
        ::close(folderHandle);
}

} // namespace Pyravin
