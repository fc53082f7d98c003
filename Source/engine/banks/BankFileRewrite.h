#pragma once

#include "pyravin_audio/application/AudioApplication.h"
#include "pyravin_components/banks/ProgramBank.h"
#include "pyravin_components/banks/ProgramBankPersistenceManager.h"
#include "pyravin_core/files/File.h"
#include "pyravin_core/files/FileLock.h"

/**
 * How a bank's file changes: the file is read anew (so presets another running instance stored there
 * meanwhile stay), a copy of the bank is changed and written whole, and the bank in memory is changed only
 * after the write succeeded. The write goes to a temporary file beside the bank file, which replaces the bank
 * file only once everything was written and synced: a failed write leaves the old file as it was.
 *
 * The bank file is the file the bank was read from (Pyravin::ProgramBank::getFile), whatever name it holds.
 * A bank never stored goes to its name followed by ".bank", directly inside the banks folder, and keeps that
 * file from the first write on; a name that cannot be such a file name (Pyravin::BankFiles::checkName) makes
 * the writes of such a bank fail. A bank file that is not a regular file within the size cap is not read and
 * not written over, nor is one the user may not write. A bank file whose text cannot be read as this
 * program's bank (cut short, another application's file) is never written over nor removed: it is kept
 * aside as the list's policy for bank files says (renamed aside, Pyravin::UnreadableFiles) and the bank is
 * written anew in its place; notice then tells where it went.
 *
 * The object holds the banks folder's lock (Pyravin::BankFiles::lockFolder) from the read to its end, so
 * another instance's change of the file comes wholly before the read or wholly after the write; when the lock
 * cannot be had, the write fails.
 */
class BankFileRewrite
{
public:
    /** Reads the file of the live bank into a copy of it (fileCopy) and prepares the copy to change
        (workCopy: the file's current preset, current version). A missing file, or one kept aside as
        unreadable, is first written from the live bank, which is brought to the current version. */
    BankFileRewrite(Pyravin::AudioApplication& application, Pyravin::ProgramBank& live,
                    const Pyravin::File& banksFolder);

    /** Writes workCopy whole; success when the bank file now holds it (the live bank then keeps that file),
        otherwise the reason. */
    Pyravin::Result write();

    /** The file a new bank of that name goes to; false when the name cannot be a bank file name. */
    static bool fileOf(const Pyravin::File& banksFolder, const Pyravin::String& bankName,
                       Pyravin::File& file);
    /** The bank's own file, or for a bank never stored the file of its name (false when there is none). */
    static bool fileOf(const Pyravin::File& banksFolder, const Pyravin::ProgramBank& bank,
                       Pyravin::File& file);

    /** The bank files as the player's list keeps them (PlayerFiles::banks): the bank commands read, keep
        aside and write every bank file through this (the start reads them through the application's own, on
        the same store). */
    static Pyravin::JSONProgramBankPersistenceManager& bankFiles();

    Pyravin::ProgramBank fileCopy;
    Pyravin::ProgramBank workCopy;
    /** Where an unreadable bank file was kept, for the player; empty when none was. */
    Pyravin::String notice;

private:
    Pyravin::FileLock folderLock;
    Pyravin::File file;
    Pyravin::ProgramBank* liveBank;
    /** Why the bank file cannot be written, when it cannot. */
    Pyravin::Result unusable{true, "OK", 0};
};
