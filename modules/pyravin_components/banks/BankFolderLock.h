#pragma once

#include "pyravin_core/files/File.h"

namespace Pyravin
{

/** The lock every change of the bank files of a folder holds, from reading a bank file to renaming its
    replacement over it: an advisory lock (flock) on the banks folder itself, so that running instances change
    the folder's files one after another. A change then always starts from what the one before it stored, and
    never brings back what that one replaced. The folder is created when it is missing. Another holder is
   waited for up to maximumWaitMs (a save takes milliseconds); one that keeps the lock longer, such as a
   process stopped in the middle of a save, leaves the lock not held, and the change must then fail. The lock
   ends with the object or its process. */
class BankFolderLock
{
public:
    static constexpr int maximumWaitMs = 2000;

    explicit BankFolderLock(const File& banksFolder);
    ~BankFolderLock();

    BankFolderLock(const BankFolderLock&) = delete;
    BankFolderLock& operator=(const BankFolderLock&) = delete;

    bool isHeld() const noexcept { return folderHandle != -1; }

private:
    int folderHandle = -1;
};

} // namespace Pyravin
