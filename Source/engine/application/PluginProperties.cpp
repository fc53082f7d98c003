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
    : Pyravin::ApplicationDescriptor(
          "QVN Veloria - Marrowind", String(), "Quorvane", "1.2.2", 193,
          File(below(File::SpecialLocation::documents, "/QVN/Veloria/Marrowind/Banks")))
{
}

String PluginProperties::getProductIdentifier() const
{
    return (String("com.") + getVendor() + "." + getProductName()).replaceAll(" ", "").toLowerCase();
}

const File& PluginProperties::getProgramBanksFolder() const
{
    return getBanksFolder();
}

const File& PluginProperties::getApplicationManualFile() const
{
    static const File file(below(File::SpecialLocation::documents,
                                 "/QVN/Veloria/Marrowind/Manual/QVN Veloria - Marrowind - User Manual.pdf"));
    return file;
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
