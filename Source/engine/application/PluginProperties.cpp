#include "engine/application/PluginProperties.h"

using Pyravin::File;
using Pyravin::String;

namespace
{
String below(File::SpecialLocation::Value base, const char* path)
{
    return File::getSpecialLocation(base).getFullPath() + path;
}
} // namespace

PluginProperties::PluginProperties()
{
    PluginProperties::setId(('Q' << 24) | ('V' << 16) | ('N' << 8) | 'M');
    setName("QVN Veloria - Marrowind");
    setDescription("QVN Veloria - Marrowind");
    setVendor("Quorvane");
    setVersionFromString("1.2.2");
    setInternalId("5");
    setInternalVersion("1.2.2");
    setNumInputChannels(2);
    setNumOutputChannels(2);
    setDoublePrecision(false);
    setNumParameters(193);
}

const File& PluginProperties::getProgramBanksFolder() const
{
    static const File folder(below(File::SpecialLocation::documents, "/QVN/Veloria/Marrowind/Banks"));
    return folder;
}

std::vector<File> PluginProperties::getApplicationManualLocations()
{
    return {File(below(File::SpecialLocation::documents,
                       "/QVN/Veloria/Marrowind/Manual/QVN Veloria - Marrowind - User Manual.pdf")),
            File(below(File::SpecialLocation::commonApplicationData,
                       "/doc/marrowind/QVN Veloria - Marrowind - User Manual.pdf"))};
}

File PluginProperties::getApplicationManualFile() const
{
    const std::vector<File> locations = getApplicationManualLocations();
    for (const File& location : locations)
        if (location.existsAsFile())
            return location;
    return locations.front();
}

const File& PluginProperties::getCabinetFolder() const
{
    static const File folder(
        below(File::SpecialLocation::commonApplicationData, "/QVN/Veloria/Marrowind/Resources/Cabinet"));
    return folder;
}

const File& PluginProperties::getBinaryResourcesFolder() const
{
    static const File folder(
        below(File::SpecialLocation::commonApplicationData, "/QVN/Veloria/Marrowind/Resources"));
    return folder;
}

const File& PluginProperties::getGlobalMidiBindingsFile() const
{
    static const File file(
        below(File::SpecialLocation::documents, "/QVN/Veloria/Marrowind/GlobalMidiBindings.kvmb"));
    return file;
}
