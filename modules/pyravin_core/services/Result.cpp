/*
 * Ties results to the system's error texts: a failure stores strerror's text, and a permission
 * refusal is recognised by finding such a text within the reason.
 */
#include "pyravin_core/services/Result.h"

#include <cerrno>
#include <cstring>

namespace Pyravin
{

const Result Result::OK(true, "OK", 0);
const Result Result::KO(false, "KO", 0);

Result Result::getResultForErrno()
{
    return Result(false, String(std::strerror(errno)), 0);
}

bool Result::isPermissionRefusal(const String& reason)
{
    for (const int code : {EACCES, EPERM, EROFS})
        if (reason.contains(String(std::strerror(code))))
            return true;
    return false;
}

} // namespace Pyravin
