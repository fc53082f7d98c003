#pragma once

#include "pyravin_components/parameters/ParametricComponent.h"
#include "pyravin_core/services/Result.h"

#include <cstdint>

namespace Pyravin
{

class Program;
class ProgramBank;

/** Brings presets written by older versions of the product up to date while they are read. The base is
    neutral: it changes nothing and ignores entries a stored program has but the reading program lacks. */
class ProgramBackwardCompatibilityHandler
{
public:
    explicit ProgramBackwardCompatibilityHandler(int32_t latestVersionToUse)
        : latestVersion(latestVersionToUse)
    {
    }
    virtual ~ProgramBackwardCompatibilityHandler() = default;

    int32_t getLatestVersion() const noexcept { return latestVersion; }

    virtual Result updateProgramToLatestVersion(Program&) { return Result(true, "OK", 0); }

    /** Brings every program of an older bank up to date (read-only banks too; a program still in its stored
        form when it is built) and stamps the bank and its programs with the latest version. A bank at the
        latest version, or written by a newer version, is left as it is. */
    virtual Result updateProgramBankToLatestVersion(ProgramBank& bank);

    /** A stored program names a parameter the program being read does not have. */
    virtual void onParameterMissing(Program&, const ParametricComponent::Parameter&) {}

    /** A stored program has a metadata key the program being read does not have. */
    virtual void onMetadataMissing(Program&, const ParametricComponent::Metadata&) {}

protected:
    int32_t latestVersion;
};

} // namespace Pyravin
