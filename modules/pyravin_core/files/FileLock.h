#pragma once

#include <string>

namespace Pyravin
{

/** An advisory lock between processes on a path, held from construction until the object or its process
    ends. Every lock the program takes on the player's files is one of these kinds:

    - folder: flock on a folder itself, which is created when missing. Running instances that change the
      files of the folder under it do so one after another.
    - userFile: flock on a file readable by the user only, created when missing and never through a link
      planted at its name; the file stays when the lock ends (removing it would let a third holder lock a new
      file while a second still waits on the old one). Its folder is created when missing.
    - recordFile: a POSIX record lock (fcntl F_SETLK, F_WRLCK over the whole file) on a file readable by the
      user only, which the holder removes when it releases it; its folder is not created. Record locks belong
      to the process, so this kind excludes other processes only.

    Another holder is waited for up to waitMs, trying again every retryMs; waitMs 0 tries once. A holder that
    keeps the lock longer, such as a process stopped in the middle of a save, leaves it not held. The lock
   says why it is not held (getRefusal, with the system's error); its users word that for the player. */
class FileLock
{
public:
    enum class Kind
    {
        folder,
        userFile,
        recordFile
    };

    enum class Refusal
    {
        none,          // the lock is held
        noPath,        // the path is empty
        notAFolder,    // a folder lock's path is not a folder
        cannotOpen,    // the folder or file cannot be opened or created
        heldElsewhere, // another holder kept it past the wait
        cannotLock     // the system refused the lock for another reason
    };

    FileLock(Kind kind, const std::string& path, int waitMs = 0, int retryMs = 5);
    ~FileLock();

    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool isHeld() const noexcept { return handle != -1; }
    bool isHeldByAnother() const noexcept { return refusal == Refusal::heldElsewhere; }
    Refusal getRefusal() const noexcept { return refusal; }
    /** The system's reason for a refusal (strerror of the failed call); empty while the lock is held. */
    const std::string& getReason() const noexcept { return reason; }
    const std::string& getPath() const noexcept { return path; }

private:
    /** One try: true when held; otherwise refusal, reason and errno say why. */
    bool tryOnce();
    void refuse(Refusal why, int error);

    Kind kind;
    std::string path;
    int handle = -1;
    Refusal refusal = Refusal::none;
    std::string reason;
};

} // namespace Pyravin
