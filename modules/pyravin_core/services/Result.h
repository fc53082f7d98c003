#pragma once

#include "pyravin_core/text/String.h"

#include <cstdint>

namespace Pyravin
{

/** The status that fallible operations return instead of throwing: a success flag, a numeric code and a
    message ("OK", a fixed English message of the operation or the operating system's error text). */
class Result
{
public:
    static const Result OK;
    static const Result KO;

    Result(bool success, const String& message, int32_t code) : success(success), code(code), message(message)
    {
    }

    /** Failure with the system's text for the current errno. */
    static Result getResultForErrno();
    /** Whether a failure's reason is the system refusing permission (the texts of EACCES, EPERM and EROFS):
        only then is the player asked to check their permissions. */
    static bool isPermissionRefusal(const String& reason);

    bool isSuccess() const noexcept { return success; }
    bool failed() const noexcept { return !success; }
    int32_t getCode() const noexcept { return code; }
    const String& getMessage() const noexcept { return message; }

    bool success;
    int32_t code;
    String message;
};

} // namespace Pyravin
