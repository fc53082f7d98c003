#pragma once

#include <optional>
#include <string>

/** The program's single-instance lock, one per user: an advisory lock (flock) on a file in the user's
    runtime folder ($XDG_RUNTIME_DIR, when it is a folder of the user's own) or else in the given per-user
    data folder, readable by the user only. Another user's instance never holds it; a stale file of a
    crashed instance holds nothing, for the lock ends with its process. */
class UserInstanceLock
{
public:
    /** Tries to take the lock in the folder chosen as above; fallbackFolder is created when needed. */
    UserInstanceLock(const std::string& fallbackFolder, const std::string& fileName);
    ~UserInstanceLock();

    UserInstanceLock(const UserInstanceLock&) = delete;
    UserInstanceLock& operator=(const UserInstanceLock&) = delete;

    bool isHeld() const noexcept { return mFd != -1; }
    /** Where the lock lies. */
    const std::string& getPath() const noexcept { return mPath; }
    /** Why the lock is not held, in words for the user; empty while it is held. */
    const std::string& getRefusal() const noexcept { return mRefusal; }

    /** The folder of the lock: the runtime folder when it is usable, else the fallback. */
    static std::string chooseFolder(const std::string& fallbackFolder);

private:
    std::string mPath;
    std::string mRefusal;
    int mFd = -1;
};
