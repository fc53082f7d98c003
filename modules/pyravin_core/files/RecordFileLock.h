#pragma once

#include "pyravin_core/files/FileLock.h"

#include <string>

namespace Pyravin
{

/** The usage database's lock between processes: a POSIX record lock (fcntl F_SETLK, F_WRLCK over the whole
    file) on a file readable by the user only, held from construction until the object or its process ends,
    which the holder removes when it releases it; its folder is not created. Record locks belong to the
    process, so this lock excludes other processes only.

    Another holder is waited for up to waitMs, trying again every retryMs whatever kept it from the lock, save
    a file that cannot be opened; waitMs 0 tries once. The lock says why it is not held (getRefusal). */
class RecordFileLock : public LockOutcome
{
public:
    using Refusal = LockRefusal;

    explicit RecordFileLock(const std::string& path, int waitMs = 0, int retryMs = 5);
    ~RecordFileLock();

    RecordFileLock(const RecordFileLock&) = delete;
    RecordFileLock& operator=(const RecordFileLock&) = delete;

private:
    /** One try: true when held; otherwise refusal and reason say why. */
    bool tryOnce();
};

} // namespace Pyravin
