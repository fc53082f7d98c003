#pragma once

#include "pyravin_components/banks/ProgramBank.h"
#include "pyravin_core/files/File.h"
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

/** Bank files as the bank's JSON form on one line. Only a regular file within BankFiles::maximumFileBytes is
    read (RegularFileReader); anything else fails with the reader's reason. A save replaces the file only when
   everything was written: after a failure the old file is left as it was and the failure is reported. */
class JSONProgramBankPersistenceManager : public ProgramBankPersistenceManager
{
public:
    Result loadFromFile(const File& file, ProgramBank& bank,
                        ProgramBackwardCompatibilityHandler* handler) override;
    Result saveToFile(const File& file, const ProgramBank& bank) override;

    static constexpr int64_t bufferSize = 16384;
};

} // namespace Pyravin
