#pragma once

#include "pyravin_audio/application/AudioApplication.h"
#include "pyravin_components/banks/ProgramBank.h"
#include "pyravin_core/files/File.h"
#include "pyravin_core/files/FileLock.h"

#include <optional>

/**
 * The presets and banks of an application as the preset menu's commands change them: in the bank files of
 * the banks folder first, and in the application's live banks only after the files did. Each command reads
 * the bank file anew and replaces it whole (BankFileRewrite), so that presets another running instance
 * stored there meanwhile stay, and a preset name such an instance took is refused. Every command holds the
 * banks folder's lock (Pyravin::BankFiles::lockFolder) while it reads and writes files, and fails when it
 * cannot. A new bank name must name one file directly inside the banks folder that does not exist yet; a bank
 * read from a file keeps working on that file whatever name it holds. The list of banks stays ordered by
 * name.
 *
 * A command is given the bank (and preset) it was asked for by identity, and changes nothing when that one is
 * no longer where it was. What it came to is a Result; a failure carries the error text the user is shown.
 *
 * Message thread only.
 */
class BankStore
{
public:
    struct Result
    {
        enum Outcome
        {
            done,                // the files and the live banks hold the change
            nothingToDo,         // the bank or preset asked about is gone, or the change would change nothing
            nameStoredElsewhere, // another instance stored a preset of that name in the bank file meanwhile
            failed               // a file could not be read, written or removed, or the name is refused
        };
        Outcome outcome;
        /** For nameStoredElsewhere and failed, the error as the user reads it; for done, what was done and
            what the player is told besides (an unreadable bank file kept aside), or empty. */
        Pyravin::String message;

        bool succeeded() const noexcept { return outcome == done; }
    };

    BankStore(Pyravin::AudioApplication& application, const Pyravin::File& banksFolder);

    Pyravin::ProgramBankAggregator& banks() const noexcept { return application.getProgramBanks(); }
    /** Whether the list has a current bank with a current preset. */
    bool hasUsableCurrentPreset() const;
    /** The index of the bank object in the list; -1 when it is no longer there. */
    int indexOf(const Pyravin::ProgramBank* bank) const;
    /** The index of the preset object in the bank; -1 when it is no longer there. */
    static int indexOf(const Pyravin::ProgramBank& bank, const Pyravin::Program* preset);

    /** Stores the current preset into its bank's file; it then no longer counts as modified or temporary. */
    Result savePreset();
    /** Adds the current preset under the name to the bank, which must still be the current one, replacing a
        preset of that name; the preset that was current drops its unsaved changes. */
    Result addPreset(const Pyravin::ProgramBank* bank, const Pyravin::String& name);
    /** Renames the preset of the bank; a preset the bank holds under the new name goes. */
    Result renamePreset(const Pyravin::ProgramBank* bank, const Pyravin::Program* preset,
                        const Pyravin::String& name);
    /** Removes the preset, which must still be the current one at position, from the current bank; the
        preset before it (or the next one, for the first) becomes current. */
    Result removePreset(const Pyravin::ProgramBank* bank, const Pyravin::Program* preset, int position);

    /** A new bank of the name holding a copy of the source bank's current preset; a temporary preset moves
        into it. The new bank is current. */
    Result addBank(const Pyravin::ProgramBank* source, const Pyravin::String& name);
    /** Renames the bank, moving it to the file of its new name; the bank keeps its current preset. */
    Result renameBank(const Pyravin::ProgramBank* bank, const Pyravin::String& name);
    /** Removes the bank and its own file; the list always keeps one bank. */
    Result removeBank(const Pyravin::ProgramBank* bank);
    /** Writes a bank never stored (the one the start makes when the banks folder yields none) to the file of
        its name, which it keeps from then on. A file lying there already (one the start could not read) is
        left for the bank's first save, which keeps it aside: nothingToDo. */
    Result storeNewBank(const Pyravin::ProgramBank* bank);
    /** Stores the current preset under the name into the target bank, which then becomes current with the
        new preset loaded; the preset that was current drops its unsaved changes. */
    Result savePresetIntoBank(const Pyravin::ProgramBank* target, const Pyravin::String& name);

    /** For the preset-sharing service: stores a downloaded preset in the bank of that name, under the banks
        folder's lock. An existing bank's file is read anew and the preset is added to it (nameStoredElsewhere
        when the file or the bank holds a preset of that name); the live bank then holds it as its current
        preset. A bank of a new name is made of the preset alone, written to its file and added to the list
        (a temporary current preset of the current bank goes first). failed carries the reason alone: the
        lock's refusal, the name's or the system's. */
    static Result storeDownloadedPreset(Pyravin::ProgramBankAggregator& banks,
                                        Pyravin::ProgramBackwardCompatibilityHandler& handler,
                                        const Pyravin::File& banksFolder, const Pyravin::String& bankName,
                                        const Pyravin::Program& preset);

    /** The error about a preset name another instance stored in the bank file meanwhile. */
    static Pyravin::String presetNameStoredElsewhere(const Pyravin::String& name);
    /** Whether a failure's reason is the system refusing permission (Pyravin::Result::isPermissionRefusal):
        only then does the error ask the player to check their permissions for the bank folder. */
    static bool isPermissionRefusal(const Pyravin::String& reason);

private:
    /** Success (done) when the banks folder's lock is held and a new bank may take the name; file is then its
        bank file. */
    Result checkNewBankName(const Pyravin::FileLock& folderLock, const Pyravin::String& name,
                            Pyravin::File& file) const;
    /** Adds a preset of the name, built from source, to the live bank's file, replacing one of that name the
        live bank holds. The preset for the live bank to add, or nothing with the reason in refusal. */
    std::optional<Pyravin::Program> addToFile(Pyravin::ProgramBank& live, const Pyravin::String& name,
                                              const Pyravin::Program& source, Result& refusal,
                                              Pyravin::String& notice);
    /** The error text of a failed change of the banks folder: the system's reason, what failed, a request
        to check the permissions when the system refused them, and the banks folder. */
    Result failure(const char* what, const Pyravin::Result& reason) const;

    Pyravin::AudioApplication& application;
    Pyravin::File banksFolder;
};
