/*
 * Fills in the product's descriptor once, in the constructor, and derives its folders and files on
 * request. The banks and bindings paths come from PlayerFiles, so they match where those files are
 * saved; the others are assembled here.
 */
#include "engine/application/PluginProperties.h"

#include "Product.h"
#include "engine/application/PlayerFiles.h"

using Pyravin::File;
using Pyravin::String;

namespace
{
/** The path below the base folder: "/" and the product's folder, then the rest ("/Banks"). */
String belowProductFolder(File::SpecialLocation::Value base, const String& rest)
{
    // Nothing is put between the product's folder and rest, so rest must begin with a slash.
    return File::getSpecialLocation(base).getFullPath() + "/" + Product::folder + rest;
}

/** The manual's file name. */
String manualName()
{
    return String(Product::name) + " - User Manual.pdf";
}
} // namespace

PluginProperties::PluginProperties()
{
    // Packs four characters into one integer, first character highest: 0x51, 0x56, 0x4E, 0x4D give
    // 0x51564E4D.
    PluginProperties::setId(('Q' << 24) | ('V' << 16) | ('N' << 8) | 'M');
    setName(Product::name);
    setDescription(Product::name);
    setVendor("Quorvane");
    setVersionFromString(Product::version);
    setInternalId("5");
    setInternalVersion(Product::version);
    setNumInputChannels(2);
    setNumOutputChannels(2);
    setDoublePrecision(false);
    // Must equal KavaroProgramLayout::numHostParameters.
    setNumParameters(193);
}

const File& PluginProperties::getProgramBanksFolder() const
{
    // Built at the first call and kept, so the returned reference stays valid and later changes to
    // the base folder are not seen.
    static const File folder(PlayerFiles::pathOf(PlayerFiles::banks));
    return folder;
}

std::vector<File> PluginProperties::getApplicationManualLocations()
{
    return {File(belowProductFolder(File::SpecialLocation::documents, String("/Manual/") + manualName())),
            File(File::getSpecialLocation(File::SpecialLocation::commonApplicationData).getFullPath() +
                 "/doc/marrowind/" + manualName())};
}

File PluginProperties::getApplicationManualFile() const
{
    const std::vector<File> locations = getApplicationManualLocations();
    for (const File& location : locations)
        if (location.existsAsFile())
            return location;
    // The list always has two entries, so front() is valid even when neither file exists.
    return locations.front();
}

const File& PluginProperties::getCabinetFolder() const
{
    static const File folder(
        belowProductFolder(File::SpecialLocation::commonApplicationData, "/Resources/Cabinet"));
    return folder;
}

const File& PluginProperties::getBinaryResourcesFolder() const
{
    static const File folder(belowProductFolder(File::SpecialLocation::commonApplicationData, "/Resources"));
    return folder;
}

const File& PluginProperties::getGlobalMidiBindingsFile() const
{
    static const File file(PlayerFiles::pathOf(PlayerFiles::globalMidiBindings));
    return file;
}
