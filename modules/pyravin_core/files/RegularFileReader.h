#pragma once

#include "pyravin_core/files/File.h"
#include "pyravin_core/services/Result.h"
#include "pyravin_core/text/String.h"

#include <cstdint>
#include <string>

namespace Pyravin
{

/**
 * Reads a file named by a path only when it is a regular file no larger than a cap fit for its kind. The file
 * is opened without blocking and examined through the open descriptor before a byte is read, so a FIFO, a
 * device or a folder never blocks the caller, and a huge (or sparse) file is refused before anything is
 * allocated for it. A file that grows past the cap while it is read is refused too. Symbolic links are
 * followed: what counts is the file they lead to.
 *
 * The failures name the path: "<path> does not exist", "<path> is not a regular file", "<path> is larger than
 * N bytes", or "<path> cannot be read: " with the system's reason.
 */
class RegularFileReader
{
public:
    /** Whether the path names a regular file of at most maximumBytes; nothing is read. */
    static Result check(const String& path, int64_t maximumBytes);
    static Result check(const File& file, int64_t maximumBytes)
    {
        return check(file.getFullPath(), maximumBytes);
    }

    /** The whole file into bytes (left empty on failure). */
    static Result read(const String& path, int64_t maximumBytes, std::string& bytes);

    /** The whole file as text up to its first zero byte, as the streams read it (text unchanged on failure).
     */
    static Result readText(const File& file, int64_t maximumBytes, String& text);
};

} // namespace Pyravin
