#pragma once

#include "pyravin_core/files/File.h"
#include "pyravin_core/services/Result.h"
#include "pyravin_core/streams/OutputStream.h"

#include <cstdint>
#include <functional>

namespace Pyravin
{

/** The one way the program replaces a file of the player's whole: the content goes through a
    FileOutputStream into a temporary file beside the target ("<target name>.saving-XXXXXX"), which is
    checked, synced and renamed over the target only when every write succeeded, so that a failed save
    (a full disk, a refused permission) leaves the old file as it was. */
class WholeFileWriter
{
public:
    struct Outcome
    {
        /** Success; or the system's reason ("No space left on device"), empty when the content's own writer
            gave up without one. */
        Result result{true, "OK", 0};
        /** False when the temporary file could not even be made ready: nothing was written. */
        bool started = true;

        bool succeeded() const noexcept { return result.success; }
    };

    /** The temporary file's mode: the target's (0644 for a new file), or readable by the user only, in which
        case a link at the target's name is replaced rather than written through. */
    enum class Access
    {
        asTarget,
        userOnly
    };

    /** Replaces the file with what write puts into the stream (write says whether it could). */
    static Outcome replace(const File& file, const std::function<bool(OutputStream&)>& write,
                           int64_t bufferSize = 16384, Access access = Access::asTarget);
    /** Replaces the file with the bytes. */
    static Outcome replace(const File& file, const void* data, int64_t size,
                           Access access = Access::asTarget);
};

} // namespace Pyravin
