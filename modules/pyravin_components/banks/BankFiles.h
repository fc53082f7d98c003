#pragma once

#include "pyravin_core/files/File.h"
#include "pyravin_core/files/FileLock.h"
#include "pyravin_core/services/Result.h"
#include "pyravin_core/text/String.h"

#include <cstdint>

namespace Pyravin
{

/** Bank files are named after their bank: the bank name followed by ".bank", directly inside the banks
    folder. A bank name comes from the user or from a downloaded file, so it is checked before it becomes a
    file name: it must name exactly one file inside the banks folder. */
class BankFiles
{
public:
    static constexpr const char* extension = ".bank";
    /** Characters of a bank name. */
    static constexpr int maximumNameLength = 200;
    /** Bytes of a bank name's UTF-8: with ".bank" and the suffix of the temporary file written during a save
        (".saving-" and six characters) the file name stays within the 255 bytes a file name may have. */
    static constexpr int maximumNameBytes = 255 - 5 - 14;
    /** Bytes of a bank file that is read: a bank of a thousand presets takes a few megabytes; a larger file
        is not read (a huge or sparse file would otherwise be allocated whole). */
    static constexpr int64_t maximumFileBytes = 64ll * 1024 * 1024;

    /** Success when the name can be a bank file name; otherwise a failure whose message says why (and, for a
        name too long, what it counts: characters, or the bytes of the file name). */
    static Result checkName(const String& bankName);

    /** The file of the bank inside banksFolder, after checkName; file is left unchanged on failure. */
    static Result getFile(const File& banksFolder, const String& bankName, File& file);

    /** How long a change of a folder's bank files waits for another holder of the folder's lock: a save takes
        milliseconds, so a holder that keeps it longer is stuck (a process stopped in the middle of a save).
     */
    static constexpr int lockWaitMs = 2000;
    /** The lock every change of the bank files of a folder holds, from reading a bank file to renaming its
        replacement over it: a folder lock (FileLock) on the banks folder itself, which is created when
        missing, so that running instances change the folder's files one after another. A change then always
        starts from what the one before it stored, and never brings back what that one replaced. */
    static FileLock lockFolder(const File& banksFolder);
    /** Why the lock of the banks folder is not held, naming the folder: it is not a folder, it cannot be
        opened (the system's reason), or another holder kept it past the wait. */
    static String lockRefusal(const FileLock& lock);
};

} // namespace Pyravin
