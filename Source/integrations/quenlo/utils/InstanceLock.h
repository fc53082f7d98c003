#pragma once

#include "pyravin_core/files/FileLock.h"

#include <string>

/** The program's single-instance lock, one per user's data folder: a user-file lock (Pyravin::FileLock) on a
    file in the per-user data folder, readable by the user only; the folder is created when needed. The
    folder follows from the home and configuration folders alone, never from the session's runtime folder, so
    that instances started from a desktop session and from a shell without one exclude each other as they
    share the same files. Another user's instance never holds it; a stale file of a crashed instance holds
    nothing, for the lock ends with its process. */
namespace InstanceLock
{
/** Why the lock is not held, in words for the user; empty while it is held. */
std::string refusal(const Pyravin::FileLock& lock);
} // namespace InstanceLock
