#pragma once

#include "pyravin_components/banks/ProgramBank.h"
#include "pyravin_core/files/File.h"
#include "pyravin_core/files/StoredFile.h"
#include "pyravin_core/services/Result.h"

namespace Pyravin
{

class ProgramBackwardCompatibilityHandler;

/** Reads and writes banks in files. */
class ProgramBankPersistenceManager
{
public:
    virtual ~ProgramBankPersistenceManager() = default;

    /** Brings an old file up to the current file format before it is loaded; the base changes nothing. */
    virtual Result updateFileFormatToLatestVersion(const File& file, const Program& prototype,
                                                   ProgramBackwardCompatibilityHandler* handler);
    virtual Result loadFromFile(const File& file, ProgramBank& bank,
                                ProgramBackwardCompatibilityHandler* handler) = 0;
    virtual Result saveToFile(const File& file, const ProgramBank& bank) = 0;
};

/** Bank files as the bank's JSON form on one line, read, kept aside and saved through the StoredFile the
    application gives for its bank files: only a regular file within its cap is read; anything else fails with
    the reader's reason. A save replaces the file only when everything was written: after a failure the old
    file is left as it was and the failure is reported. */
class JSONProgramBankPersistenceManager : public ProgramBankPersistenceManager
{
public:
    explicit JSONProgramBankPersistenceManager(const StoredFile& bankFiles) : bankFiles(bankFiles) {}

    Result loadFromFile(const File& file, ProgramBank& bank,
                        ProgramBackwardCompatibilityHandler* handler) override;
    Result saveToFile(const File& file, const ProgramBank& bank) override;

    /** Reads the existing bank file into the bank, as loadFromFile without a compatibility handler. A file
        whose text is not this program's bank is kept aside instead (StoredFile::keepAside), the bank left as
        it was, and notice tells where it went: success, and the file is gone. Failure, the file left as it
        was, when it cannot be read, or kept aside (then unreadable, when given, is set). */
    Result loadOrKeepAside(const File& file, ProgramBank& bank, String& notice, bool* unreadable = nullptr);

    static constexpr int64_t bufferSize = 16384;

private:
    const StoredFile& bankFiles;
};

} // namespace Pyravin
