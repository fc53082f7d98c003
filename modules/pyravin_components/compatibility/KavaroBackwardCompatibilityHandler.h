#pragma once

#include "pyravin_components/programs/ProgramBackwardCompatibilityHandler.h"
#include "pyravin_core/containers/Array.h"
#include "pyravin_core/containers/HashMap.h"
#include "pyravin_core/text/String.h"
#include "pyravin_core/variant/Variant.h"

namespace Pyravin
{

/** The application's upgrade of old presets: models of the old catalogue get their current names inside the
    slot programs, and cabinet names are tidied. Programs of the current version are left alone, and so are
    programs written by a newer version: they are never stamped down to this version.

    Stored metadata keys this version does not know are kept in the program, so that a preset written by a
    newer version keeps them when this version saves it again. */
class KavaroBackwardCompatibilityHandler : public ProgramBackwardCompatibilityHandler
{
public:
    explicit KavaroBackwardCompatibilityHandler(int32_t latestVersion);

    Result updateProgramToLatestVersion(Program& program) override;
    void onMetadataMissing(Program& program, const ParametricComponent::Metadata& metadata) override;

    /** "cabinet - microphone" with the blanks around the first separator normalised and both parts renamed
        through the cabinet tables; any other value is returned unchanged. */
    Variant convertCabinetMetadata(const Variant& value) const;

    /** The current name of a model of the old catalogue, or the name itself. */
    String getCurrentModelName(const String& model) const;

    static constexpr int32_t lastVersionWithOldModelNames = 499;

private:
    Array<String> slotKeys;
    HashMap<String, String> modelRenames{16, 0.75f};
    HashMap<String, String> cabinetRenames{16, 0.75f};
    HashMap<String, String> microphoneRenames{16, 0.75f};
};

} // namespace Pyravin
