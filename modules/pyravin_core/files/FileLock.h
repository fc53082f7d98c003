#pragma once

#include <string>

namespace Pyravin
{

/** Why a lock between processes is not held (FileLock, RecordFileLock). */
enum class LockRefusal
{
    none,          // the lock is held
    noPath,        // the path is empty
    notAFolder,    // a folder lock's path is not a folder
    cannotOpen,    // the folder or file cannot be opened or created
    heldElsewhere, // another holder kept it past the wait
    cannotLock     // the system refused the lock for another reason
};

/** What a lock between processes on a path says about itself: held or why not (with the system's error). */
class LockOutcome
{
public:
    bool isHeld() const noexcept { return handle != -1; }
    bool isHeldByAnother() const noexcept { return refusal == LockRefusal::heldElsewhere; }
    LockRefusal getRefusal() const noexcept { return refusal; }
    /** The system's reason for a refusal (strerror of the failed call); empty while the lock is held. */
    const std::string& getReason() const noexcept { return reason; }
    const std::string& getPath() const noexcept { return path; }

protected:
    explicit LockOutcome(const std::string& pathToLock) : path(pathToLock) {}

    /** Held on fd from now on. */
    void hold(int fd);
    /** Not held, for why; errno is left at error. */
    void refuse(LockRefusal why, int error);

    std::string path;
    int handle = -1;
    LockRefusal refusal = LockRefusal::none;
    std::string reason;
};

/** An advisory lock between processes (flock) on a path, held from construction until the object or its
    process ends. Every lock the program takes on the player's files is one of these kinds:

    - folder: on a folder itself, which is created when missing. Running instances that change the files of
      the folder under it do so one after another.
    - userFile: on a file readable by the user only, created when missing and never through a link planted at
      its name; the file stays when the lock ends (removing it would let a third holder lock a new file while
   a second still waits on the old one). Its folder is created when missing.

    Another holder is waited for up to waitMs, trying again every retryMs; waitMs 0 tries once. A holder that
    keeps the lock longer, such as a process stopped in the middle of a save, leaves it not held. The lock
    says why it is not held (getRefusal, with the system's error); its users word that for the player. The
    usage database's lock is a record lock instead (RecordFileLock). */
class FileLock : public LockOutcome
{
public:
    enum class Kind
    {
        folder,
        userFile
    };

    using Refusal = LockRefusal;

    FileLock(Kind kind, const std::string& path, int waitMs = 0, int retryMs = 5);
    ~FileLock();

    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    /** One try: true when held; otherwise refusal, reason and errno say why. */
    bool tryOnce();

    Kind kind;
};

} // namespace Pyravin
