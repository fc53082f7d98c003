/*
 * Words a file lock's refusal for the user, naming the lock file and, unless another instance
 * holds it, the reason.
 */
#include "InstanceLock.h"

namespace InstanceLock
{
std::string refusal(const Pyravin::FileLock& lock)
{
    using Refusal = Pyravin::FileLock::Refusal;
    switch (lock.getRefusal())
    {
    case Refusal::none:
        return {};
    case Refusal::heldElsewhere:
        return "Another instance is already running for this user (lock file " + lock.getPath() + ").";
    case Refusal::cannotLock:
        return "The lock file " + lock.getPath() + " cannot be locked: " + lock.getReason();
    // These three share the text after the switch, which also ends the function when no case has
    // returned.
    case Refusal::noPath:
    case Refusal::notAFolder:
    case Refusal::cannotOpen:
        break;
    }
    return "The lock file " + lock.getPath() + " cannot be opened: " + lock.getReason();
}
} // namespace InstanceLock
