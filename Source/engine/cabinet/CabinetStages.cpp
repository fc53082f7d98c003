#include "engine/cabinet/CabinetStages.h"

#include <filesystem>
#include <system_error>

const Pyravin::String PassThroughImpulseResponseCabinet::pathKey = "IRPath0";

PassThroughImpulseResponseCabinet::PassThroughImpulseResponseCabinet(const Pyravin::String& name,
                                                                     float sampleRate)
    : PassThroughCabinet(name, sampleRate, numParameters)
{
    registerMetadata(pathKey, Pyravin::Variant());
}

Pyravin::Result
PassThroughImpulseResponseCabinet::onMetadataValueChangeRequested(const Pyravin::String& key,
                                                                  const Pyravin::Variant& value) const
{
    if (!key.startsWith("IRPath", 0))
        return Pyravin::Result(false, Pyravin::String("Unknown Metadata key: ") + key, 0);
    if (value.isNull() || (value.isString() && value.stringValue().isNullOrEmpty()))
        return Pyravin::Result(true, "OK", 0);
    if (!value.isString())
        return Pyravin::Result(false, Pyravin::String("Metadata ") + key + " must be a path or null", 0);

    // A path from a preset or a saved state is outside input: only a regular file of bounded size is read.
    const Pyravin::String& path = value.stringValue();
    const std::filesystem::path file(path.toStdString());
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return Pyravin::Result(false, Pyravin::String("File: ") + path + " does not exist", 0);
    if (!std::filesystem::is_regular_file(file, error))
        return Pyravin::Result(false, Pyravin::String("File: ") + path + " is not a regular file", 0);
    const auto bytes = std::filesystem::file_size(file, error);
    if (error || bytes == 0)
        return Pyravin::Result(false, Pyravin::String("File: ") + path + " is empty", 0);
    if (bytes > static_cast<uintmax_t>(maximumFileBytes))
        return Pyravin::Result(false, Pyravin::String("File: ") + path + " is too large", 0);
    return Pyravin::Result(true, "OK", 0);
}

Pyravin::SpeakerReactiveLoad KavaroCabinetLibrary::getSpeakerLoad(int) const
{
    return getDefaultSpeakerLoad();
}
