#pragma once

#include "pyravin_core/files/File.h"
#include "pyravin_core/text/String.h"

namespace Pyravin
{

/** The lock every change of the bank files of a folder holds, from reading a bank file to renaming its
    replacement over it: an advisory lock (flock) on the banks folder itself, so that running instances change
    the folder's files one after another. A change then always starts from what the one before it stored, and
    never brings back what that one replaced. The folder is created when it is missing. Another holder is
   waited for up to maximumWaitMs (a save takes milliseconds); one that keeps the lock longer, such as a
   process stopped in the middle of a save, leaves the lock not held, and the change must then fail. The lock
   ends with the object or its process. When the lock is not held, getRefusal says why, naming the folder. */
class BankFolderLock
{
public:
    static constexpr int maximumWaitMs = 2000;

    explicit BankFolderLock(const File& banksFolder);
    ~BankFolderLock();

    BankFolderLock(const BankFolderLock&) = delete;
    BankFolderLock& operator=(const BankFolderLock&) = delete;

    bool isHeld() const noexcept { return folderHandle != -1; }
    /** Why the lock is not held: the path is not a folder, the folder cannot be opened (the system's reason),
        or another holder kept it past the wait. Empty while it is held. */
    const String& getRefusal() const noexcept { return refusal; }

private:
    int folderHandle = -1;
    String refusal;
};

} // namespace Pyravin
