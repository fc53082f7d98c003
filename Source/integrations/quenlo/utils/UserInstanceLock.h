#pragma once

#include <optional>
#include <string>

/** The program's single-instance lock, one per user's data folder: an advisory lock (flock) on a file in the
    given per-user data folder, readable by the user only. The folder follows from the home and configuration
    folders alone, never from the session's runtime folder, so that instances started from a desktop session
    and from a shell without one exclude each other as they share the same files. Another user's instance
    never holds it; a stale file of a crashed instance holds nothing, for the lock ends with its process. */
class UserInstanceLock
{
public:
    /** Tries to take the lock on the file of that name in the folder, which is created when needed. */
    UserInstanceLock(const std::string& folder, const std::string& fileName);
    ~UserInstanceLock();

    UserInstanceLock(const UserInstanceLock&) = delete;
    UserInstanceLock& operator=(const UserInstanceLock&) = delete;

    bool isHeld() const noexcept { return mFd != -1; }
    /** Where the lock lies. */
    const std::string& getPath() const noexcept { return mPath; }
    /** Why the lock is not held, in words for the user; empty while it is held. */
    const std::string& getRefusal() const noexcept { return mRefusal; }
    /** Whether another instance holds it (rather than the file not being there to lock). */
    bool isHeldByAnother() const noexcept { return mHeldByAnother; }

private:
    std::string mPath;
    std::string mRefusal;
    int mFd = -1;
    bool mHeldByAnother = false;
};
